// The small generic components authored content uses to act by itself.

#include "probe.hpp"
#include "test_world.hpp"

#include <gmock/gmock.h>

#include <glm/geometric.hpp>

namespace zoq::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// A quarter-second step keeps every time exact in binary, so frame numbers are plain arithmetic.
constexpr double kStep = 0.25;

// Runs small components in a live world and checks what they leave behind: log records, scene
// contents, a quit request, a rotation. The constructor sets the step and makes a holder object
// whose LogMessage turns a fired event into a log record; delayedLog wires a timer to it, run
// advances frames, and framesOf reads back the frames in which a text appeared. Other operations
// are called by name through invokeMethod, with the method given as a string as in an EventCall. A
// timer added between frames starts in the next one, so its fields can still be set after
// addComponent.
class UtilityComponents : public TestWorld {
protected:
  UtilityComponents() {
    world().setFixedDeltaTime(kStep);
    holder = world().createGameObject("Holder", &testScene());
    // The calls made by delayedLog name a LogMessage on this object; without it no text would
    // reach the log and framesOf would return nothing.
    holder->addComponent<LogMessage>();
  }

  /// A delayed event on `holder` that logs `text` through the holder's LogMessage.
  DelayedEvent* delayedLog(float delay, bool repeat, const std::string& text) {
    auto* event = holder->addComponent<DelayedEvent>();
    event->delay = delay;
    event->repeat = repeat;
    EventCall call;
    call.target = holder;
    call.component = "LogMessage";
    call.method = "Info";
    call.arg = text;
    event->onElapsed.calls.push_back(call);
    return event;
  }

  /// Frames in which `text` was logged.
  std::vector<std::int64_t> framesOf(const std::string& text) const {
    // Matches the whole text, and a text logged twice in one frame puts that frame in twice, so
    // the ElementsAre checks also catch double firing.
    std::vector<std::int64_t> frames;
    for (const LogRecord& r : world_->log().captured())
      if (r.message == text) frames.push_back(r.frame);
    return frames;
  }

  GameObject* holder = nullptr;
};

TEST_F(UtilityComponents, ADelayedEventFiresOnceItsDelayHasPassedSinceStart) {
  DelayedEvent* event = delayedLog(0.5f, false, "fired");
  // Ten frames reach 2.5 s, far enough for further firings in frames 5, 7 and 9 to show if repeat
  // were ignored.
  run(10);
  // start() in frame 1 (t = 0.25); due at 0.75, which is frame 3.
  EXPECT_THAT(framesOf("fired"), ElementsAre(3));
  EXPECT_EQ(event->firedCount(), 1);
}

TEST_F(UtilityComponents, ARepeatingDelayedEventFiresEveryDelay) {
  delayedLog(0.5f, true, "tick");
  // The start at 0.25 s plus multiples of 0.5 s gives 0.75, 1.25, 1.75 and 2.25 s; the last is the
  // ninth frame, so the run ends on a firing.
  run(9);
  EXPECT_THAT(framesOf("tick"), ElementsAre(3, 5, 7, 9));
}

TEST_F(UtilityComponents, ARepeatingDelayedEventDoesNotDriftWhenItsDelayIsNotAWholeNumberOfFrames) {
  // Due at 0.625, 1.0, 1.375, 1.75, 2.125 and 2.5 s after a start at 0.25 s; counting each delay
  // from the previous firing instead would fire every other frame (3, 5, 7, 9).
  delayedLog(0.375f, true, "tick");
  // Each due time takes the first frame at or after it: 0.625 s waits for frame 3 at 0.75 s, 1.0 s
  // is frame 4 itself, 1.375 s waits for frame 6 at 1.5 s.
  run(10);
  EXPECT_THAT(framesOf("tick"), ElementsAre(3, 4, 6, 7, 9, 10));
}

// With no delay the timer is due again at once, so firing has to be limited to one a frame. The
// start takes frame 1, which leaves frames 2 to 5 and a count of 4.
TEST_F(UtilityComponents, ARepeatingDelayedEventWithoutDelayFiresOncePerFrame) {
  DelayedEvent* event = delayedLog(0.0f, true, "every frame");
  run(5);
  EXPECT_THAT(framesOf("every frame"), ElementsAre(2, 3, 4, 5));
  EXPECT_EQ(event->firedCount(), 4);
}

TEST_F(UtilityComponents, TheCountStopsWhileDisabledAndStartsOverWhenEnabledAgain) {
  struct Case {
    const char* what;
    void (*turnOff)(DelayedEvent&);
    void (*turnOn)(DelayedEvent&);
  };
  const Case cases[] = {
      {"component", [](DelayedEvent& e) { e.setEnabled(false); }, [](DelayedEvent& e) { e.setEnabled(true); }},
      {"object", [](DelayedEvent& e) { e.gameObject().setActive(false); },
       [](DelayedEvent& e) { e.gameObject().setActive(true); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GameObject* object = world().createGameObject(std::string("Timer ") + c.what, &testScene());
    auto* event = object->addComponent<DelayedEvent>();
    event->delay = 1.0f;
    std::vector<std::int64_t> frames;
    event->onElapsed.addListener([&] { frames.push_back(world().time().frameCount); });
    const std::int64_t first = world().time().frameCount + 1; // start() runs in the next frame
    run(2);
    c.turnOff(*event);
    run(4); // it would have fired 4 frames after start
    EXPECT_THAT(frames, IsEmpty());
    c.turnOn(*event); // between frames, after frame first + 5: the new count starts from its time
    run(6);
    // In the first pass the timer starts in frame 1, goes off after frame 2 and on after frame 6
    // at 1.5 s, so one second later is frame 10, or 1 + 5 + 4. Resuming the old count would fire a
    // frame earlier.
    EXPECT_THAT(frames, ElementsAre(first + 5 + 4));
    // Ends the timer while frames, which its listener holds by reference, still exists.
    world().destroyImmediate(object);
  }
}

TEST_F(UtilityComponents, LogMessageWritesAtTheOperationsLevel) {
  LogMessage* log = holder->getComponent<LogMessage>();
  invokeMethod(*log, "Info", EventArg{std::string("an info")});
  invokeMethod(*log, "Warning", EventArg{std::string("a warning")});
  invokeMethod(*log, "Error", EventArg{std::string("an error")});
  EXPECT_THAT(messages(LogLevel::Info), ElementsAre("an info"));
  EXPECT_THAT(messages(LogLevel::Warning), ElementsAre("a warning"));
  EXPECT_THAT(messages(LogLevel::Error), ElementsAre("an error"));
}

TEST_F(UtilityComponents, QuitApplicationAsksTheWorldToQuit) {
  auto* quit = holder->addComponent<QuitApplication>();
  EXPECT_FALSE(world().quitRequested());
  invokeMethod(*quit, "Quit", EventArg{});
  EXPECT_TRUE(world().quitRequested());
}

TEST_F(UtilityComponents, SpawnerClonesItsTemplateUnderItsParentOrAtTheSceneRoot) {
  GameObject* original = world().createDetached("Visitor", nullptr, true);
  original->addComponent<LogMessage>();
  GameObject* place = world().createGameObject("Place", &testScene());
  auto* spawner = holder->addComponent<Spawner>();

  // Without a template spawn returns null and logs one error. This goes first, while
  // templateObject is still empty.
  EXPECT_EQ(spawner->spawn(), nullptr);
  EXPECT_THAT(messages(LogLevel::Error), ElementsAre(HasSubstr("no template")));

  spawner->templateObject = original;
  spawner->parent = &place->transform();
  GameObject* underParent = spawner->spawn();
  ASSERT_NE(underParent, nullptr);
  EXPECT_EQ(underParent->transform().parent(), &place->transform());
  EXPECT_TRUE(underParent->activeInHierarchy());
  EXPECT_NE(underParent->getComponent<LogMessage>(), nullptr);
  EXPECT_FALSE(underParent->isTemplate());

  spawner->parent = nullptr;
  // The clone is not handed back here, so it is looked for among the scene's roots. The first
  // clone bears the same name but sits under Place, so exactly one match means the second landed
  // at the root.
  invokeMethod(*spawner, "Spawn", EventArg{});
  const auto roots = testScene().roots();
  EXPECT_EQ(std::count_if(roots.begin(), roots.end(), [&](GameObject* r) { return r->name() == underParent->name(); }),
            1);
}

TEST_F(UtilityComponents, SceneSwitcherLoadsAndUnloadsByName) {
  FunctionSceneSource source;
  source.builders["Extra"] = [](Scene& scene, World& w) { w.createDetached("ExtraThing", &scene, false); };
  source.builders["Other"] = [](Scene& scene, World& w) { w.createDetached("OtherThing", &scene, false); };
  world().scenes().setBuildList({{"Extra", "scenes/Extra.json"}, {"Other", "scenes/Other.json"}});
  world().scenes().setSource(&source);
  auto* switcher = holder->addComponent<SceneSwitcher>();
  auto loaded = [&] {
    std::vector<std::string> names;
    for (Scene* s : world().scenes().loadedScenes()) names.push_back(s->name());
    return names;
  };

  // The build list says Extra, so a lower-case name that loads it shows that the lookup ignores
  // case.
  invokeMethod(*switcher, "LoadAdditive", EventArg{std::string("extra")});
  run(5);
  EXPECT_THAT(loaded(), ElementsAre("Test", "Extra"));
  invokeMethod(*switcher, "Unload", EventArg{std::string("Extra")});
  run(5);
  EXPECT_THAT(loaded(), ElementsAre("Test"));
  // A single load replaces Test, the scene that holds holder and switcher, so neither is used
  // after this.
  invokeMethod(*switcher, "LoadSingle", EventArg{std::string("Other")});
  run(5);
  EXPECT_THAT(loaded(), ElementsAre("Other"));
  // source is a local, so the world must let go of it before it goes out of scope.
  world().scenes().setSource(nullptr);
}

TEST_F(UtilityComponents, LookAtTurnsTheForwardDirectionOntoTheTargetWithoutRoll) {
  struct Case {
    const char* name;
    Vector3 target;
  };
  // The last target lies straight under the holder, where the view is parallel to world up and
  // crossing the two gives no right axis; a plain look-at would yield NaN there and fail the
  // comparisons.
  const Case cases[] = {
      {"ahead", {0.0f, 1.0f, 5.0f}},           {"behind", {0.0f, 1.0f, -5.0f}},
      {"left and below", {-2.0f, -0.5f, 3.0f}}, {"right and above", {4.0f, 3.0f, 1.0f}},
      {"straight below", {0.0f, -4.0f, 0.0f}},
  };
  holder->transform().setPosition({0.0f, 1.0f, 0.0f});
  auto* look = holder->addComponent<LookAt>();
  GameObject* target = world().createGameObject("Target", &testScene());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    target->transform().setPosition(c.target);
    invokeMethod(*look, "LookAtObject", EventArg{Handle<Object>(target)});
    // For the target (4, 3, 1) the offset from (0, 1, 0) is (4, 2, 1), of length about 4.58, so
    // forward should be about (0.87, 0.44, 0.22).
    const Vector3 expected = glm::normalize(c.target - holder->transform().position());
    const Vector3 forward = holder->transform().forward();
    EXPECT_NEAR(forward.x, expected.x, 1e-5f);
    EXPECT_NEAR(forward.y, expected.y, 1e-5f);
    EXPECT_NEAR(forward.z, expected.z, 1e-5f);
    EXPECT_NEAR(holder->transform().right().y, 0.0f, 1e-5f) << "the view does not roll";
  }
}

TEST_F(UtilityComponents, LookAtLeavesTheRotationAloneWithoutAPlaceToFace) {
  auto* look = holder->addComponent<LookAt>();
  holder->transform().setEulerAngles({10.0f, 20.0f, 0.0f});
  const Quaternion before = holder->transform().rotation();
  GameObject* here = world().createGameObject("Here", &testScene());
  // A target at the holder's own position gives a zero offset, which cannot be normalised.
  here->transform().setPosition(holder->transform().position());

  invokeMethod(*look, "LookAtObject", EventArg{});
  invokeMethod(*look, "LookAtObject", EventArg{Handle<Object>(here)});
  const Quaternion after = holder->transform().rotation();
  // Compared exactly, so even a rewrite with a rounding difference shows. Starting from a turned
  // holder also makes a reset to identity show.
  EXPECT_EQ(after.w, before.w);
  EXPECT_EQ(after.x, before.x);
  EXPECT_EQ(after.y, before.y);
  EXPECT_EQ(after.z, before.z);
}

} // namespace
} // namespace zoq::testing
