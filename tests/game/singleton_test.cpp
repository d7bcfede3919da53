/*
 * Checks how a singleton type hands out its instance: created on demand and kept across a scene
 * load, picked up from a loaded scene, or refused once the type is closed. The tests call
 * Instance() and then check some of the returned pointer, the log text and the objects left in the
 * world. The fixture places components, loads scenes and probes the lock from a second thread,
 * which shows whether a read waits for it and whether a throwing read gives it back. Logs are
 * cleared between steps, so that an empty or single-line log belongs to the latest read alone.
 */
#include "test_world.hpp"

#include "zoq/game/core/singleton.hpp"

#include <chrono>
#include <future>
#include <stdexcept>
#include <string>
#include <vector>

// The class-wide state of a singleton lives for the whole process, so every test uses a type of its
// own: a type closed by one test stays closed for the next.
namespace zoq::game::singleton_test {

// Gives the tests access to the base's static lock and closed flag. Both are qualified with
// Singleton<T> because unqualified names are not looked up in a base that depends on T.
template <class T>
class Probe : public Singleton<T> {
public:
  static std::recursive_mutex& lock() { return Singleton<T>::_lock; }
  static bool closed() { return Singleton<T>::applicationIsQuitting; }
};

// The registered string reappears in expected log lines and object names: Created gives
// "zoq::game::singleton_test::Created". Renaming a type or moving the namespace means changing
// those expectations too.
#define ZOQ_TEST_SINGLETON(Name)                                                                                       \
  class Name final : public Probe<Name> {                                                                              \
    ZOQ_OBJECT(Name, Probe<Name>)                                                                                      \
  };                                                                                                                   \
  ZOQ_DEFINE_TYPE(Name, "zoq::game::singleton_test::" #Name) {}

ZOQ_TEST_SINGLETON(Created)
ZOQ_TEST_SINGLETON(Placed)
ZOQ_TEST_SINGLETON(Doubled)
ZOQ_TEST_SINGLETON(Closing)
ZOQ_TEST_SINGLETON(Inactive)
ZOQ_TEST_SINGLETON(Throwing)
ZOQ_TEST_SINGLETON(ThrowingOnCreate)

/// Replaces the base destroy handler, as the level manager does.
class Reopening final : public Probe<Reopening> {
  ZOQ_OBJECT(Reopening, Probe<Reopening>)
public:
  // Does not call the base handler, which is why closed() stays false after a destroy. The counter
  // is static so that it can be read once the instance is gone.
  void onDestroy() override { ++destroyed; }
  static inline int destroyed = 0;
};
ZOQ_DEFINE_TYPE(Reopening, "zoq::game::singleton_test::Reopening") {}

/// Reads its own Instance while it is being created.
class SelfReading final : public Probe<SelfReading> {
  ZOQ_OBJECT(SelfReading, Probe<SelfReading>)
public:
  // Runs inside the outer Instance() call, so the same thread enters the lookup twice.
  void awake() override { seenInAwake = Instance(); }
  SelfReading* seenInAwake = nullptr;
};
ZOQ_DEFINE_TYPE(SelfReading, "zoq::game::singleton_test::SelfReading") {}

/// Builds every scene empty.
class EmptySource final : public SceneSource {
public:
  void buildScene(const BuildScene&, Scene&, World&) override {}
};

class SingletonTest : public zoq::testing::TestWorld {
protected:
  template <class T>
  T* place(const std::string& name, Scene& scene) {
    GameObject* object = world().createGameObject(name, &scene);
    return object->addComponent<T>();
  }

  // A failed ASSERT here returns from this helper only; the calling test goes on. Loading is
  // asynchronous, so frames are run until the operation is done, with a limit of 20 to keep a
  // stalled load from looping forever.
  void loadSingle(const std::string& name) {
    world().scenes().setBuildList({BuildScene{name, name + ".json"}});
    world().scenes().setSource(&source_);
    const auto operation = world().scenes().loadSceneAsync(name, LoadSceneMode::Single);
    ASSERT_NE(operation, nullptr);
    for (int frame = 0; frame < 20 && !operation->isDone(); ++frame) run();
    ASSERT_TRUE(operation->isDone());
  }

  /// Runs `read` on another thread while this one holds the type's lock; true when it finished.
  template <class T>
  bool finishesWhileLocked() {
    // Declared outside the locked block on purpose. The destructor of a future from std::async
    // waits for its task, so inside the block it would wait while the lock was still held, and a
    // blocked reader would never end.
    std::future<T*> reading;
    bool finished = false;
    {
      const std::lock_guard<std::recursive_mutex> held(T::lock());
      reading = std::async(std::launch::async, [] { return T::Instance(); });
      // A reader blocked on the lock shows up as a timeout after five seconds, giving false
      // instead of a hang.
      finished = reading.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    }
    reading.wait(); // a reader stuck on the lock goes on once it is released
    return finished;
  }

  template <class T>
  static bool lockIsFree() {
    // The attempt has to come from another thread: the mutex is recursive, so a thread that still
    // held it could lock it again and the check would prove nothing. The thread that locks is also
    // the one that unlocks.
    auto probe = std::async(std::launch::async, [] {
      if (!T::lock().try_lock()) return false;
      T::lock().unlock();
      return true;
    });
    return probe.get();
  }

  // A member because setSource receives its address and the load goes on over later frames.
  EmptySource source_;
};

TEST_F(SingletonTest, CreatesAKeptAliveInstanceThatSurvivesASingleLoad) {
  testScene();
  Created* created = Created::Instance();
  ASSERT_NE(created, nullptr);

  GameObject& object = created->gameObject();
  EXPECT_EQ(object.name(), "(singleton) zoq::game::singleton_test::Created");
  EXPECT_EQ(object.scene(), &world().scenes().keptAliveScene());
  EXPECT_EQ(messages(LogLevel::Info),
            std::vector<std::string>{"[Singleton] An instance of zoq::game::singleton_test::Created is needed in the "
                                     "scene, so '(singleton) zoq::game::singleton_test::Created (zoq::GameObject)' "
                                     "was created with DontDestroyOnLoad."});

  // The handle tells whether the instance outlived the load, which a raw pointer cannot show.
  const Handle<Created> handle(created);
  loadSingle("Next");
  EXPECT_EQ(world().scenes().sceneByName("Test"), nullptr);
  ASSERT_TRUE(handle);
  clearLog();
  EXPECT_EQ(Created::Instance(), created);
  EXPECT_TRUE(messages().empty());
}

TEST_F(SingletonTest, UsesTheOneLoadedInstanceWithoutKeepingItAlive) {
  Placed* placed = place<Placed>("Manager", testScene());
  EXPECT_EQ(Placed::Instance(), placed);
  EXPECT_EQ(messages(), std::vector<std::string>{"[Singleton] Using instance already created: Manager"});
  EXPECT_EQ(placed->gameObject().scene(), &testScene());

  clearLog();
  EXPECT_EQ(Placed::Instance(), placed);
  EXPECT_TRUE(messages().empty());
}

TEST_F(SingletonTest, TwoLoadedInstancesLogTheErrorOnceAndKeepTheSearchResult) {
  place<Doubled>("First", testScene());
  place<Doubled>("Second", testScene());
  // The world's own search sets the expectation, so the test does not depend on which of the two
  // is found first.
  Doubled* searched = world().findObjectOfType<Doubled>();

  EXPECT_EQ(Doubled::Instance(), searched);
  EXPECT_EQ(messages(),
            std::vector<std::string>{"[Singleton] Something went really wrong  - there should never be more than 1 "
                                     "singleton! Reopening the scene might fix it."});
  EXPECT_EQ(messages(LogLevel::Error).size(), 1u);

  clearLog();
  EXPECT_EQ(Doubled::Instance(), searched);
  EXPECT_TRUE(messages().empty());
  std::vector<Doubled*> all;
  world().findObjectsOfType(all);
  EXPECT_EQ(all.size(), 2u); // nothing is destroyed
}

TEST_F(SingletonTest, DestroyingAnInstanceClosesTheTypeForGood) {
  testScene();
  Closing* first = Closing::Instance();
  ASSERT_NE(first, nullptr);
  world().destroy(&first->gameObject());
  // The destroy handler's effect is checked only after a frame has run.
  run();
  EXPECT_TRUE(Closing::closed());

  const std::string warning = "[Singleton] Instance 'zoq::game::singleton_test::Closing' already destroyed on "
                              "application quit. Won't create again - returning null.";
  clearLog();
  EXPECT_EQ(Closing::Instance(), nullptr);
  EXPECT_EQ(messages(LogLevel::Warning), std::vector<std::string>{warning});

  // A new one placed in a scene is not handed out either, and none is created.
  place<Closing>("Late", testScene());
  clearLog();
  EXPECT_EQ(Closing::Instance(), nullptr);
  EXPECT_EQ(messages(), std::vector<std::string>{warning});
  std::vector<Closing*> all;
  world().findObjectsOfType(all);
  // The one left is "Late": the first is gone and the refused reads added none.
  EXPECT_EQ(all.size(), 1u);

  // A closed type answers without taking the lock.
  EXPECT_TRUE(finishesWhileLocked<Closing>());
}

TEST_F(SingletonTest, ReplacedDestroyHandlerKeepsTheTypeOpen) {
  testScene();
  Reopening* first = Reopening::Instance();
  ASSERT_NE(first, nullptr);
  const Handle<Reopening> firstHandle(first);
  world().destroy(&first->gameObject());
  run();
  EXPECT_EQ(Reopening::destroyed, 1);
  EXPECT_FALSE(Reopening::closed());
  ASSERT_FALSE(firstHandle);

  // The bound instance is gone, so the next read looks it up again and creates a new one.
  clearLog();
  Reopening* second = Reopening::Instance();
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->gameObject().name(), "(singleton) zoq::game::singleton_test::Reopening");
  ASSERT_EQ(messages(LogLevel::Info).size(), 1u);
  EXPECT_TRUE(messages(LogLevel::Info)[0].starts_with("[Singleton] An instance of "));
}

TEST_F(SingletonTest, InactiveLoadedInstanceIsNotUsed) {
  Inactive* asleep = place<Inactive>("Asleep", testScene());
  // Switched off before the first read, so the lookup meets only an inactive candidate and has to
  // create another instance.
  asleep->gameObject().setActive(false);

  Inactive* instance = Inactive::Instance();
  ASSERT_NE(instance, nullptr);
  EXPECT_NE(instance, asleep);
  EXPECT_EQ(instance->gameObject().scene(), &world().scenes().keptAliveScene());
}

TEST_F(SingletonTest, InstanceReadDuringItsOwnCreationDoesNotDeadlock) {
  testScene();
  SelfReading* instance = SelfReading::Instance();
  ASSERT_NE(instance, nullptr);
  // The nested read must return the very object under construction; a second one would also show
  // in the count below.
  EXPECT_EQ(instance->seenInAwake, instance);
  std::vector<SelfReading*> all;
  world().findObjectsOfType(all);
  EXPECT_EQ(all.size(), 1u);
}

TEST_F(SingletonTest, ExceptionDuringTheLookupReleasesTheLock) {
  Throwing* placed = place<Throwing>("Manager", testScene());
  // Throws from inside the logging call that Instance() makes, which puts the exception in the
  // middle of the lookup. The prefix keeps other records from throwing.
  const int sink = world().log().addSink([](const LogRecord& record) {
    if (record.message.starts_with("[Singleton] Using instance")) throw std::runtime_error("log sink failed");
  });
  EXPECT_THROW(Throwing::Instance(), std::runtime_error);
  EXPECT_TRUE(lockIsFree<Throwing>());
  world().log().removeSink(sink);

  // The instance was bound before the failure.
  clearLog();
  EXPECT_EQ(Throwing::Instance(), placed);
  EXPECT_TRUE(messages().empty());
}

TEST_F(SingletonTest, ExceptionDuringTheCreationReleasesTheLock) {
  testScene();
  // The same failure on the creation path, triggered by the message that announces the new object.
  const int sink = world().log().addSink([](const LogRecord& record) {
    if (record.message.starts_with("[Singleton] An instance of")) throw std::runtime_error("log sink failed");
  });
  EXPECT_THROW(ThrowingOnCreate::Instance(), std::runtime_error);
  EXPECT_TRUE(lockIsFree<ThrowingOnCreate>());
  world().log().removeSink(sink);
  // Only a non-null result is required; whether it is the object from the failed call is left
  // open.
  EXPECT_NE(ThrowingOnCreate::Instance(), nullptr);
}

} // namespace zoq::game::singleton_test
