// Routines spread over frames and delayed calls.

#include "probe.hpp"
#include "test_world.hpp"

#include <gmock/gmock.h>

namespace zoq::testing {
namespace {

using ::testing::ElementsAre;

// Starts small coroutines on a Probe component and checks in which frame each kind of wait lets
// them go on, and what ends them early: an inactive or destroyed owner, an exception or a stop
// call. The routines write into marks, and the tests step the world with run(n) and compare what
// was written. marks is handed over by reference, so it must still exist whenever a routine
// resumes.
class Routines : public TestWorld {
protected:
  Routines() {
    // The journal is shared by the tests of the process, so entries left by an earlier one go
    // first.
    Probe::journal().clear();
    owner = world().createGameObject("Owner", &testScene())->addComponent<Probe>();
    // Adding the probe journals its own hooks; clearing again leaves just what the test itself
    // causes.
    Probe::journal().clear();
  }
  std::int64_t frame() { return world().time().frameCount; }
  std::vector<std::string> marks;
  Probe* owner = nullptr;
};

// The reference parameters live in the coroutine frame as references, and the mark lambda captures
// them there, so both still work after a wait. A waitKind outside 0 to 2 does not wait and writes
// both marks at once.
Routine recordFrames(std::vector<std::string>& marks, World& world, int waitKind) {
  auto mark = [&](const char* what) { marks.push_back(std::string(what) + "@" + std::to_string(world.time().frameCount)); };
  mark("begin");
  switch (waitKind) {
  case 0: co_await NextFrame{}; break;
  case 1: co_await WaitSeconds{0.05}; break; // 3.6 frames at 72 Hz: resumes in frame 4
  case 2: co_await EndOfFrame{}; break;
  default: break;
  }
  mark("after");
}

TEST_F(Routines, EachWaitResumesInItsFrame) {
  struct Case {
    int waitKind;
    const char* expected;
  };
  // The number after '@' counts frames from the start of the routine. The text for kind 2 is not
  // read below, because that case is checked on its own.
  const Case cases[] = {{0, "after@1"}, {1, "after@4"}, {2, "after@0"}};
  for (const Case& c : cases) {
    marks.clear();
    const std::int64_t start = frame();
    owner->startRoutine(recordFrames(marks, world(), c.waitKind));
    // The routine runs at once up to its first wait.
    ASSERT_EQ(marks.size(), 1u);
    if (c.waitKind == 2) {
      // An end-of-frame wait resumes at the end of the frame it was made in.
      run(1);
      // The start lies between two frames, so the frame that ends next is the following one:
      // started at count 5, the mark reads after@6.
      EXPECT_EQ(marks.back(), "after@" + std::to_string(start + 1)) << "wait kind " << c.waitKind;
      continue;
    }
    // Stops at the second mark. The limit of ten frames turns a wait that never ends into a failed
    // comparison with the "begin" mark rather than a hang.
    for (int i = 0; i < 10 && marks.size() < 2; ++i) run(1);
    const std::string expected(c.expected);
    const std::int64_t offset = std::stoll(expected.substr(expected.find('@') + 1));
    EXPECT_EQ(marks.back(), "after@" + std::to_string(start + offset)) << "wait kind " << c.waitKind;
  }
}

TEST_F(Routines, WaitSecondsUsesGameTimeSoAZeroTimeScaleFreezesIt) {
  owner->startRoutine(recordFrames(marks, world(), 1));
  world().setTimeScale(0.0f);
  // Twenty frames are about 0.28 s at 72 Hz, well past the 0.05 s wait, yet game time has not
  // moved.
  run(20);
  EXPECT_EQ(marks.size(), 1u);
  world().setTimeScale(1.0f);
  // Three frames give 0.042 s, the fourth 0.056 s, which passes the 0.05 s wait.
  run(4);
  EXPECT_EQ(marks.size(), 2u);
}

TEST_F(Routines, WaitUntilResumesFromTheFrameItsConditionHolds) {
  bool flag = false;
  // The lambda object is gone once this statement ends, while the coroutine lives on. State
  // therefore comes in as parameters, which the frame keeps; captures would dangle after the first
  // wait.
  owner->startRoutine([](bool& f, std::vector<std::string>& m) -> Routine {
    co_await WaitUntil{[&f] { return f; }};
    m.push_back("flag");
  }(flag, marks));
  run(3);
  EXPECT_TRUE(marks.empty());
  flag = true;
  run(1);
  EXPECT_THAT(marks, ElementsAre("flag"));
}

TEST_F(Routines, DeactivatingOrDestroyingTheOwnerStopsItsRoutines) {
  for (bool destroy : {false, true}) {
    marks.clear();
    GameObject* object = world().createGameObject("Host", &testScene());
    auto* host = object->addComponent<Probe>();
    host->startRoutine([](std::vector<std::string>& m) -> Routine {
      for (;;) {
        co_await NextFrame{};
        m.push_back("tick");
      }
    }(marks));
    // The start runs up to the first wait without a tick, so two frames give two ticks.
    run(2);
    EXPECT_EQ(marks.size(), 2u);
    if (destroy) {
      world().destroyImmediate(object);
    } else {
      object->setActive(false);
    }
    run(3);
    EXPECT_EQ(marks.size(), 2u) << (destroy ? "destroyed" : "deactivated");
    if (!destroy) {
      // Reactivating does not bring a stopped routine back.
      object->setActive(true);
      run(2);
      EXPECT_EQ(marks.size(), 2u);
    }
  }
}

TEST_F(Routines, StartingOnAnInactiveObjectIsRefusedWithAnError) {
  owner->gameObject().setActive(false);
  const RoutineId id = owner->startRoutine(recordFrames(marks, world(), 0));
  EXPECT_FALSE(id);
  // Not even "begin" was written: calling the coroutine function does not run its body, and the
  // refused start never did.
  EXPECT_TRUE(marks.empty());
  EXPECT_THAT(messages(LogLevel::Error),
              ElementsAre("Routine couldn't be started because the game object 'Owner' is inactive!"));
}

TEST_F(Routines, ExceptionEndsOnlyThatRoutineAndIsLogged) {
  owner->startRoutine([](std::vector<std::string>& m) -> Routine {
    co_await NextFrame{};
    m.push_back("failing");
    // Thrown after a wait, so it surfaces inside run() and is logged there; startRoutine has long
    // returned.
    throw Error("routine broke");
  }(marks));
  owner->startRoutine([](std::vector<std::string>& m) -> Routine {
    for (int i = 0; i < 3; ++i) {
      co_await NextFrame{};
      m.push_back("healthy");
    }
  }(marks));
  run(3);
  EXPECT_THAT(marks, ElementsAre("failing", "healthy", "healthy", "healthy"));
  EXPECT_THAT(messages(LogLevel::Error), ElementsAre("routine broke"));
  // The healthy routine ends right after its third push, without another wait, so three frames
  // finish both.
  EXPECT_EQ(world().routineCount(), 0u);
}

TEST_F(Routines, StopRoutineByIdAndARoutineStoppingItself) {
  const RoutineId id = owner->startRoutine([](std::vector<std::string>& m) -> Routine {
    for (;;) {
      co_await NextFrame{};
      m.push_back("a");
    }
  }(marks));
  owner->startRoutine([](Probe& self, std::vector<std::string>& m) -> Routine {
    co_await NextFrame{};
    m.push_back("b");
    self.stopAllRoutines(); // stops itself too, once it has suspended
    co_await NextFrame{};
    m.push_back("never");
  }(*owner, marks));
  run(1);
  EXPECT_THAT(marks, ElementsAre("a", "b"));
  owner->stopRoutine(id);
  run(3);
  EXPECT_THAT(marks, ElementsAre("a", "b"));
}

TEST_F(Routines, DelayedCallsFireOnceAfterTheirDelayUnlessTheOwnerIsGone) {
  owner->invokeAfter(0.1, [this] { marks.push_back("owner@" + std::to_string(frame())); });
  owner->invoke("Ping", 0.0);
  GameObject* doomed = world().createGameObject("Doomed", &testScene());
  doomed->addComponent<Probe>()->invokeAfter(0.0, [this] { marks.push_back("doomed"); });
  // Destroyed before any frame has run, so even a call with no delay is dropped together with its
  // owner.
  world().destroyImmediate(doomed);
  // Goes two frames past the expected call in frame 8, so that a second firing would show.
  run(10);
  // 0.1 s at 72 Hz is 7.2 frames: first reached in frame 8.
  EXPECT_THAT(marks, ElementsAre("owner@8"));
  EXPECT_THAT(journalOf({"Ping"}), ElementsAre("Owner.Ping"));
}

} // namespace
} // namespace zoq::testing
