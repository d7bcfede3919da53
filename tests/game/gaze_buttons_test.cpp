// Gaze buttons and the gaze ray, the controller laser, and the two event-firing components.

#include "test_world.hpp"

#include "zoq/engine/engine.hpp"
#include "zoq/engine/physics/physics.hpp"
#include "zoq/engine/render/renderers.hpp"
#include "zoq/engine/ui/ui.hpp"
#include "zoq/engine/ui/ui_events.hpp"
#include "zoq/game/story/chapter_static_manager.hpp"
#include "zoq/game/story/pause.hpp"
#include "zoq/game/vr/event_on_active.hpp"
#include "zoq/game/vr/event_on_trigger.hpp"
#include "zoq/game/vr/ui_vr_button.hpp"
#include "zoq/game/vr/ui_vr_cam.hpp"
#include "zoq/game/vr/vr_laser_pointer.hpp"

#include <gmock/gmock.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace zoq::game {
namespace {

using ::testing::ElementsAre;
using ::testing::FloatNear;
using ::testing::IsEmpty;
using ::testing::Pointwise;

// Builds small scenes in a test world, advances them frame by frame with run(), and checks gaze
// buttons, the gaze ray, the controller laser and the components that fire events. The button
// fixture records activations twice, through a listener that fills fired_ and through a log line
// that activations() counts. The ray and laser fixtures derive from it and add an eye or a hand
// with its targets. Input and pointing are set before run(), and results are read after it. Frames
// last 0.125 s unless a test sets another step, so a dwell of one second takes eight frames.
constexpr int kUiLayer = 5;
// Used for the tabled fill values, which include a case whose quotient or step need not be exact.
// Elsewhere counters in steps of 0.125 are compared with plain equality.
constexpr float kTolerance = 1e-5f;

// Buttons, pointer objects and listeners are set up here, but a button starts counting only when a
// test sets isUpdate, calls OnCursorUpdate or lets a ray hit it.
class GazeTest : public zoq::testing::TestWorld {
protected:
  GazeTest() { world().setFixedDeltaTime(0.125); } // exact in binary: counters add up exactly

  /// A button with a fill image, a pointer object and a box collider, facing the origin from `at`.
  UIVRButton& button(const std::string& name, Vector3 at = {0.0f, 0.0f, 5.0f}, int layer = kUiLayer) {
    GameObject* object = world().createGameObject(name, &testScene());
    object->setLayer(layer);
    object->transform().setPosition(at);
    object->setActive(false); // fields are in place before the button is enabled, as in a loaded scene
    auto* fill = object->addComponent<Image>();
    // Starts half full so that the reset on enabling can be seen: a fill of 0 afterwards cannot be
    // left over from the setup.
    fill->setFillAmount(0.5f);
    // At 0.8 wide, buttons whose centres are 2 apart leave a gap of 1.2, so a ray aimed at one
    // centre cannot touch its neighbour.
    object->addComponent<BoxCollider>()->size = {0.8f, 0.8f, 0.1f};
    auto* b = object->addComponent<UIVRButton>();
    b->image = fill;
    b->rayCastPointerObject = world().createGameObject(name + "Pointer", &testScene());
    // The name is captured by value because the listener outlives this call; fired_ is reached
    // through the fixture and keeps the order of activations across buttons.
    b->OnActivate.addListener([this, name] { fired_.push_back(name); });
    object->setActive(true);
    return *b;
  }

  static float fill(const UIVRButton& b) { return b.image->fillAmount(); }

  // Matches the logged text exactly, so rewording that message breaks the count. The total covers
  // all buttons, and a test that repeats cases calls clearLog() first.
  int activations() const {
    int n = 0;
    for (const std::string& line : messages())
      if (line == "active me !") ++n;
    return n;
  }

  std::vector<std::string> fired_;
};

// The expected fill is the counter divided by timeActivate. Five pointed frames of 0.125 s give
// 0.625, two frames away bring it down to 0.375, and five more reach 1.0 on frame 12. With a dwell
// of 0.5 s each frame adds 0.25, so frame 4 activates.
TEST_F(GazeTest, DwellFillsDrainsWhenLookingAwayAndActivatesOnce) {
  struct Case {
    const char* name;
    double step;
    float timeActivate;
    const char* pattern; // one character per frame: P pointed at, . not
    int activatesAt;     // 1-based frame, 0 for never
    std::vector<float> fills;
  };
  // clang-format off
  const std::vector<Case> cases{
      {"continuous pointing", 0.125, 1.0f, "PPPPPPPPPP...", 8,
       {0.125f, 0.25f, 0.375f, 0.5f, 0.625f, 0.75f, 0.875f, 1, 1, 1, 1, 1, 1}},
      {"a glance away costs the time away", 0.125, 1.0f, "PPPPP..PPPPP", 12,
       {0.125f, 0.25f, 0.375f, 0.5f, 0.625f, 0.5f, 0.375f, 0.5f, 0.625f, 0.75f, 0.875f, 1}},
      {"the drain stops at empty", 0.125, 1.0f, "PP....PPPPPPPP", 14,
       {0.125f, 0.25f, 0.125f, 0, 0, 0, 0.125f, 0.25f, 0.375f, 0.5f, 0.625f, 0.75f, 0.875f, 1}},
      // 0.6 s on, 0.2 s away (the counter falls to 0.4), then 0.6 s more.
      {"0.6 s, 0.2 s away, 0.6 s", 0.1, 1.0f, "PPPPPP..PPPPPP", 14, {}},
      {"half a second", 0.125, 0.5f, "PPPPP", 4, {0.25f, 0.5f, 0.75f, 1, 1}},
      {"no dwell time activates at once", 0.125, 0.0f, "..PP", 3, {0, 0, 1, 1}},
      {"a negative dwell time too", 0.125, -1.0f, "P", 1, {1}},
      {"never pointed at", 0.125, 1.0f, "....", 0, {0, 0, 0, 0}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Replaces the fixture's 0.125 s, since one case runs in steps of 0.1 s.
    world().setFixedDeltaTime(c.step);
    clearLog();
    fired_.clear();
    UIVRButton& b = button("Resume");
    b.timeActivate = c.timeActivate;
    EXPECT_EQ(fill(b), 0.0f) << "enabling empties the fill";
    std::vector<float> fills;
    int activatedAt = 0;
    // Frames count from 1 to match activatesAt, hence the index frame - 1; the string's
    // terminating zero ends the case.
    for (int frame = 1; c.pattern[frame - 1] != '\0'; ++frame) {
      b.isUpdate = c.pattern[frame - 1] == 'P';
      run();
      fills.push_back(fill(b));
      // Keeps the first frame only, as hasBeenActivated stays set while the remaining frames run.
      if (activatedAt == 0 && b.hasBeenActivated) activatedAt = frame;
    }
    EXPECT_EQ(activatedAt, c.activatesAt);
    EXPECT_EQ(activations(), c.activatesAt > 0 ? 1 : 0) << "activates once however long it is pointed at";
    EXPECT_EQ(fired_.size(), c.activatesAt > 0 ? 1u : 0u);
    // The pointer object doubles as a sign of activation: it stays active in the case that never
    // activates and is inactive in the others.
    EXPECT_EQ(b.rayCastPointerObject->activeSelf(), c.activatesAt == 0);
    // An empty list means that fills are not compared, as in the 0.1 s case, where only the
    // activating frame and the counts are checked.
    if (!c.fills.empty()) {
      EXPECT_THAT(fills, Pointwise(FloatNear(kTolerance), c.fills));
    }
    // Removes the button before the next case creates another with the same name and position.
    world().destroyImmediate(&b.gameObject());
  }
}

// A step of 1/72 s has no exact binary form, so the sum may miss 1.0 slightly after 72 frames. The
// test therefore brackets the activation by the counter before and after that frame instead of
// naming a frame number.
TEST_F(GazeTest, At72FramesASecondTheActivatingFrameIsTheFirstWhoseCounterReachesTheDwellTime) {
  world().setFixedDeltaTime(1.0 / 72.0);
  UIVRButton& b = button("Resume");
  b.isUpdate = true;
  float before = 0.0f;
  // The bound of 80 leaves a few frames beyond the nominal 72 and still ends the loop if the
  // button does not activate.
  for (int frame = 1; frame <= 80 && !b.hasBeenActivated; ++frame) {
    before = b.updateCounter;
    run();
  }
  ASSERT_TRUE(b.hasBeenActivated);
  EXPECT_LT(before, 1.0f);
  EXPECT_GE(b.updateCounter, 1.0f);
  run(5);
  EXPECT_EQ(fill(b), 1.0f);
  EXPECT_EQ(activations(), 1);
}

TEST_F(GazeTest, AGroupIsSpentByItsFirstActivationButShortcutsStillWork) {
  UIVRButton& a = button("A");
  UIVRButton& b = button("B", {2.0f, 0.0f, 5.0f});
  UIVRButton& c = button("C", {4.0f, 0.0f, 5.0f});
  // Each button lists the other two, so whichever activates first can mark the rest as spent.
  a.OtherButtons = {&b, &c};
  b.OtherButtons = {&a, &c};
  c.OtherButtons = {&a, &b};
  a.shortcutKey = "a";
  b.shortcutKey = "b";

  // B fills slowly beside A (pointed at through its cursor operations) until A activates.
  b.timeActivate = 10.0f;
  // With a dwell of 10 s, B gains 0.0125 of its fill per frame. It is visibly above zero after
  // seven frames, yet nowhere near activating when A completes.
  b.OnCursorUpdate();
  a.OnCursorUpdate();
  run(7);
  EXPECT_GT(fill(b), 0.0f);
  // The eighth frame brings A from 0.875 to 1.0 and spends B and C.
  run();
  ASSERT_THAT(fired_, ElementsAre("A"));
  EXPECT_TRUE(b.otherButtonHasBeenActivated);
  EXPECT_TRUE(c.otherButtonHasBeenActivated);
  EXPECT_EQ(fill(a), 1.0f);
  EXPECT_EQ(fill(b), 0.0f) << "partly filled before, empty once spent, in the same frame";
  EXPECT_EQ(fill(c), 0.0f);

  a.OnCursorExit();
  b.timeActivate = 1.0f;
  // B is still pointed at and now needs only one second. Twenty frames are 2.5 s, so being spent
  // is what keeps it from firing.
  run(20);
  EXPECT_THAT(fired_, ElementsAre("A")) << "a spent button no longer activates by dwell";
  EXPECT_EQ(fill(b), 0.0f);

  // Shortcut keys act on release, on a spent button and on the one that already activated.
  world().input().pressKey("b");
  run();
  EXPECT_THAT(fired_, ElementsAre("A"));
  // The frame with the key held fired nothing; the release is what triggers B.
  world().input().releaseKey("b");
  run();
  EXPECT_THAT(fired_, ElementsAre("A", "B"));
  EXPECT_FALSE(b.rayCastPointerObject->activeSelf());
  run();
  EXPECT_EQ(fill(b), 0.0f) << "pointed at past the full mark, the fill is left as it was";
  b.OnCursorExit();
  // Once B is no longer pointed at, this frame writes its fill again, and it shows full.
  run();
  EXPECT_EQ(fill(b), 1.0f);
  world().input().pressKey("a");
  run();
  world().input().releaseKey("a");
  run();
  EXPECT_THAT(fired_, ElementsAre("A", "B", "A"));

  // Shown again, the group is fresh.
  for (UIVRButton* each : {&a, &b, &c}) each->gameObject().setActive(false);
  // The whole group is hidden before any member is shown. Enabling clears both flags, the counter
  // and the fill, which the loop below checks for each button.
  for (UIVRButton* each : {&a, &b, &c}) each->gameObject().setActive(true);
  for (UIVRButton* each : {&a, &b, &c}) {
    EXPECT_FALSE(each->hasBeenActivated);
    EXPECT_FALSE(each->otherButtonHasBeenActivated);
    EXPECT_EQ(each->updateCounter, 0.0f);
    EXPECT_EQ(fill(*each), 0.0f);
  }
  b.OnCursorExit();
  c.OnCursorUpdate();
  // C was spent by A's first activation and has not fired yet. Eight frames from zero now activate
  // it, which shows that its dwell works again.
  run(8);
  EXPECT_THAT(fired_, ElementsAre("A", "B", "A", "C"));
}

TEST_F(GazeTest, WithoutHeadsetInputFocusEverythingStandsStill) {
  UIVRButton& a = button("A");
  UIVRButton& b = button("B", {2.0f, 0.0f, 5.0f});
  a.OtherButtons = {&b};
  b.shortcutKey = "b";
  // The focus flag counts only with a headset present, so presence is set before focus is taken
  // away.
  world().headset().setPresent(true);
  a.isUpdate = true;
  run(3);

  world().headset().setInputFocus(false);
  // Twenty frames would be 2.5 s of dwell, far past the one second needed; the counter must stay
  // at the 0.375 reached before.
  run(20);
  EXPECT_EQ(a.updateCounter, 0.375f);
  EXPECT_EQ(fill(a), 0.375f);
  a.isUpdate = false;
  run(5);
  EXPECT_EQ(a.updateCounter, 0.375f) << "no drain either";
  world().input().pressKey("b");
  run();
  world().input().releaseKey("b");
  run();
  EXPECT_THAT(fired_, IsEmpty()) << "the shortcut key is ignored too";

  world().headset().setInputFocus(true);
  a.isUpdate = true;
  // Five frames add 0.625 to the kept 0.375 and reach 1.0 exactly. Had the counter restarted,
  // 0.625 would not activate.
  run(5);
  EXPECT_THAT(fired_, ElementsAre("A")) << "goes on from where it stood";

  // Without a headset the focus flag is not looked at.
  world().headset().setPresent(false);
  world().headset().setInputFocus(false);
  world().input().pressKey("b");
  run();
  world().input().releaseKey("b");
  run();
  // A's activation has already spent B through OtherButtons, so this also shows the shortcut
  // working on a spent button.
  EXPECT_THAT(fired_, ElementsAre("A", "B"));
}

// The button is not handed to RestartProject, so finding it inactive afterwards shows that the
// restart located it in the world by itself.
TEST_F(GazeTest, TheEpisodeRestartFindsTheGazeButtonsByTheirTypeName) {
  UIVRButton& a = button("A");
  ChapterStaticManager::RestartProject(ChapterStaticManager::Episode::INTRO);
  EXPECT_FALSE(a.gameObject().activeSelf());
}

// --- The gaze ray ----------------------------------------------------------------------------

class GazeRayTest : public GazeTest {
protected:
  // Also stores the eye's transform for lookFrom, so cam() must come first: eye_ is null until
  // then, and a second call redirects lookFrom to the newer eye.
  UIVRCam& cam() {
    GameObject* eye = world().createGameObject("Eye", &testScene());
    eye_ = &eye->transform();
    return *eye->addComponent<UIVRCam>();
  }
  // Moves the eye sideways without turning it, so the ray stays parallel to z and hits whatever
  // stands at the same x.
  void lookFrom(float x) { eye_->setPosition({x, 0.0f, 0.0f}); }
  // Has the same collider size as a button but no UIVRButton, which gives the ray something to hit
  // that cannot be pointed at.
  GameObject& wall(const std::string& name, Vector3 at, int layer) {
    GameObject* object = world().createGameObject(name, &testScene());
    object->setLayer(layer);
    object->transform().setPosition(at);
    object->addComponent<BoxCollider>()->size = {0.8f, 0.8f, 0.1f};
    return *object;
  }
  Transform* eye_ = nullptr;
};

TEST_F(GazeRayTest, TheRayTestsTheUiLayerOrLayer31WhenThereIsNone) {
  struct Case {
    const char* name;
    int uiLayer; // -1: the project has no layer named "UI"
    std::uint32_t mask;
    std::vector<std::string> errors;
  };
  const std::vector<Case> cases{
      {"default layers", kUiLayer, 1u << 5, {}},
      {"UI moved to 8", 8, 1u << 8, {}},
      {"no UI layer", -1, 1u << 31, {"Le layer \"UI\" n'existe pas."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Layer names are indexed by layer number, 32 to match the bits of the mask. In the -1 case no
    // entry is "UI", and the expected mask is bit 31 alone.
    std::array<std::string, 32> names{};
    names[0] = "Default";
    if (c.uiLayer >= 0) names[static_cast<std::size_t>(c.uiLayer)] = "UI";
    // Set before the ray is created, so that it finds this case's names when it works out its
    // mask.
    world().setLayerNames(names);
    clearLog();
    UIVRCam& ray = cam();
    UIVRButton& onMask = button("OnMask", {0.0f, 0.0f, 5.0f}, c.uiLayer >= 0 ? c.uiLayer : 31);
    // Stands in front of the other button on a layer outside the mask: layer 0 when a UI layer
    // exists, layer 5 when the ray tests only layer 31. A ray that ignored its mask would pick
    // this one.
    UIVRButton& nearer = button("Nearer", {0.0f, 0.0f, 3.0f}, c.uiLayer >= 0 ? 0 : kUiLayer);
    run();
    EXPECT_EQ(ray.layerMask.value, c.mask);
    EXPECT_EQ(messages(LogLevel::Error), c.errors);
    EXPECT_EQ(ray.lastButton.get(), &onMask) << "a nearer collider on another layer is not seen";
    EXPECT_FALSE(nearer.isUpdate);
    for (GameObject* o : {&ray.gameObject(), &onMask.gameObject(), &nearer.gameObject()}) world().destroyImmediate(o);
  }
}

TEST_F(GazeRayTest, SlidingFromButtonToButtonHandsThePointingOverWithinTheFrame) {
  UIVRCam& ray = cam();
  UIVRButton& a = button("A", {0.0f, 0.0f, 5.0f});
  UIVRButton& b = button("B", {2.0f, 0.0f, 5.0f});
  wall("Frame", {4.0f, 0.0f, 5.0f}, kUiLayer);
  lookFrom(0.0f);
  run(3);
  ASSERT_TRUE(a.isUpdate);
  ASSERT_EQ(a.updateCounter, 0.375f) << "the ray runs before the buttons, so the first frame counts";

  lookFrom(2.0f);
  // A single frame must do both halves of the handover: A drops from 0.375 to 0.25 while B rises
  // from 0 to 0.125. If the buttons ran before the ray, A would gain once more.
  run();
  EXPECT_FALSE(a.isUpdate);
  EXPECT_TRUE(b.isUpdate);
  EXPECT_EQ(ray.lastButton.get(), &b);
  EXPECT_EQ(a.updateCounter, 0.25f) << "drained in the same frame";
  EXPECT_EQ(b.updateCounter, 0.125f) << "counted in the same frame";

  lookFrom(4.0f); // a collider of the UI layer without a button
  // Hitting a collider without a button leaves lastButton alone, so B gains two more frames, from
  // 0.125 to 0.375. Only a ray that hits nothing releases it, as the next step shows.
  run(2);
  EXPECT_TRUE(b.isUpdate) << "the button pointed at before goes on filling";
  EXPECT_EQ(ray.lastButton.get(), &b);
  EXPECT_EQ(b.updateCounter, 0.375f);

  lookFrom(10.0f); // nothing
  run();
  EXPECT_FALSE(b.isUpdate);
  EXPECT_FALSE(ray.lastButton);
}

TEST_F(GazeRayTest, TheRayHasItsLengthAndLetsGoWhenItStops) {
  UIVRCam& ray = cam();
  UIVRButton& a = button("A", {0.0f, 0.0f, 5.0f});
  // The button's box is 0.1 deep around z = 5, so its front face lies at 4.95: out of reach at
  // length 4, within reach at 6.
  ray.tailleRayon = 4.0f;
  run();
  EXPECT_FALSE(a.isUpdate) << "beyond the ray's length";
  ray.tailleRayon = 6.0f;
  run();
  EXPECT_TRUE(a.isUpdate);
  // No frame runs between this call and the checks, so the release has to happen inside the
  // disabling itself.
  ray.setEnabled(false);
  EXPECT_FALSE(a.isUpdate) << "a ray that stops casting points at nothing";
  EXPECT_FALSE(ray.lastButton);
}

// The pause menu's resume button, looked at through the menu camera's gaze ray.
TEST_F(GazeRayTest, ThePauseMenuResumesByGazeAndIsFreshWhenItOpensAgain) {
  GameObject* menu = world().createGameObject("PauseMenu", &testScene());
  GameObject* eye = world().createGameObject("MenuCamera", &testScene());
  eye->transform().setParent(&menu->transform());
  eye->addComponent<Camera>();
  eye->addComponent<UIVRCam>();
  UIVRButton& resume = button("Resume", {0.0f, 0.0f, 2.0f});
  resume.gameObject().transform().setParent(&menu->transform());
  // The menu starts closed, so its ray and button take part in frames only after Pause has opened
  // it.
  menu->setActive(false);

  auto* pause = world().createGameObject("Pause", &testScene())->addComponent<Pause>();
  pause->PauseMenu = menu;
  // The call is wired by target object, component name and method name, the form that a stored
  // event list uses, so renaming _UnPause would break it at run time and not at compile time.
  EventCall call;
  call.target = &pause->gameObject();
  call.component = "Pause";
  call.method = "_UnPause";
  resume.OnActivate.calls.push_back(call);
  auto* story = world().createGameObject("Story", &testScene())->addComponent<TimelinePlayer>();
  story->playableAsset = static_cast<TimelineAsset*>(world().assets().add("timelines/story.json", [] {
    auto asset = std::make_unique<TimelineAsset>();
    // Both rounds together play far less than 100 s, so the timeline cannot reach its end and
    // change state for a reason other than the pause.
    asset->fixedDuration = 100.0;
    return asset;
  }()));
  story->play();

  // The second round is the real check of freshness: without a reset on enabling, hasBeenActivated
  // would still be set from the first.
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE(round);
    world().input().pressKey("p");
    run();
    world().input().releaseKey("p");
    // The pause state is read with no frame run after the release, so pausing happens on the
    // press, unlike a button's shortcut key.
    ASSERT_TRUE(pause->Paused);
    ASSERT_TRUE(menu->activeSelf());
    EXPECT_FALSE(resume.hasBeenActivated);
    EXPECT_EQ(story->state(), PlayState::Paused);
    run(8); // the menu's parts start in the first of these frames; 8 × 0.125 s of dwell
    EXPECT_TRUE(resume.hasBeenActivated);
    EXPECT_FALSE(pause->Paused);
    EXPECT_FALSE(menu->activeSelf());
    EXPECT_EQ(story->state(), PlayState::Playing);
    EXPECT_FALSE(resume.isUpdate) << "the menu camera's ray let go as the menu closed";
  }
  EXPECT_EQ(activations(), 2);
  EXPECT_THAT(messages(LogLevel::Error), IsEmpty());
}

// --- The controller laser --------------------------------------------------------------------

class LaserTest : public GazeTest {
protected:
  // The wall is 0.2 deep around z = 5, which puts its near surface at 4.9. The tests expect the
  // dot 0.001 in front of that, at 4.899.
  LaserTest() {
    GameObject* hand = world().createGameObject("Hand", &testScene());
    laser_ = hand->addComponent<VRLaserPointer>();
    line_ = world().createGameObject("Line", &testScene())->addComponent<LineRenderer>();
    dot_ = &world().createGameObject("Dot", &testScene())->transform();
    laser_->laserStart = &hand->transform();
    laser_->line = line_;
    laser_->dot = dot_;
    wall_ = world().createGameObject("Wall", &testScene());
    wall_->transform().setPosition({0.0f, 0.0f, 5.0f});
    wall_->addComponent<BoxCollider>()->size = {4.0f, 4.0f, 0.2f};
  }
  // Runs one frame after changing the trigger, so callers can check line and dot directly.
  void hold(bool held) {
    if (held) {
      world().headset().pressButton("PrimaryIndexTrigger", Controller::Right);
    } else {
      world().headset().releaseButton("PrimaryIndexTrigger", Controller::Right);
    }
    run();
  }
  // The tolerance of 1e-4 is ten times smaller than the dot's 0.001 offset, so a dot lying right
  // on the surface would fail.
  static void expectNear(const Vector3& actual, const Vector3& expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-4f);
    EXPECT_NEAR(actual.y, expected.y, 1e-4f);
    EXPECT_NEAR(actual.z, expected.z, 1e-4f);
  }

  VRLaserPointer* laser_ = nullptr;
  LineRenderer* line_ = nullptr;
  Transform* dot_ = nullptr;
  GameObject* wall_ = nullptr;
};

TEST_F(LaserTest, WhileHeldTheLineRunsToTheDotJustOffTheSurface) {
  hold(true);
  EXPECT_TRUE(line_->enabled());
  ASSERT_EQ(line_->positionCount(), 2u);
  expectNear(line_->getPosition(0), {0.0f, 0.0f, 0.0f});
  expectNear(line_->getPosition(1), {0.0f, 0.0f, 4.899f});
  EXPECT_TRUE(dot_->gameObject().activeSelf());
  expectNear(dot_->position(), {0.0f, 0.0f, 4.899f});
  // The dot faces into the wall, opposite to the surface normal checked below.
  expectNear(dot_->forward(), {0.0f, 0.0f, 1.0f});
  expectNear(laser_->hit.normal, {0.0f, 0.0f, -1.0f});

  hold(false);
  EXPECT_FALSE(line_->enabled());
  EXPECT_FALSE(dot_->gameObject().activeSelf());
}

TEST_F(LaserTest, WithNothingInTheWayTheLineRunsItsFullLength) {
  // Three units end short of the wall's surface at 4.9, so there is no hit: the dot is hidden and
  // the line ends at maxDistance.
  laser_->maxDistance = 3.0f;
  hold(true);
  EXPECT_FALSE(dot_->gameObject().activeSelf());
  expectNear(line_->getPosition(1), {0.0f, 0.0f, 3.0f});

  laser_->maxDistance = 100.0f;
  laser_->hitLayers = LayerMask::ofLayer(kUiLayer); // the wall is on layer 0
  // The trigger is still held from the first half, so one frame is enough to apply the new length
  // and layers.
  run();
  EXPECT_FALSE(dot_->gameObject().activeSelf());
  expectNear(line_->getPosition(1), {0.0f, 0.0f, 100.0f});
}

TEST_F(LaserTest, TriggerVolumesDoNotStopTheLaser) {
  GameObject* volume = world().createGameObject("Volume", &testScene());
  volume->transform().setPosition({0.0f, 0.0f, 2.0f});
  auto* box = volume->addComponent<BoxCollider>();
  box->setIsTrigger(true);
  // Makes sure that queries in this world do report triggers. Otherwise the laser would pass
  // through the volume because of the world's setting, and the test would prove nothing about the
  // laser.
  ASSERT_TRUE(Physics::queriesHitTriggers(world()));
  hold(true);
  expectNear(dot_->position(), {0.0f, 0.0f, 4.899f});
}

TEST_F(LaserTest, TheDotFacesBackAlongANormalThatPointsUp) {
  wall_->transform().setPosition({0.0f, -2.0f, 0.0f}); // a floor below the hand
  // Turning the wall by 90 degrees about x makes its thin side vertical. Its top lies at -2 + 0.1
  // = -1.9, and the dot sits 0.001 above, at -1.899.
  wall_->transform().setEulerAngles({90.0f, 0.0f, 0.0f});
  laser_->laserStart->setEulerAngles({90.0f, 0.0f, 0.0f}); // pointing down
  hold(true);
  ASSERT_TRUE(dot_->gameObject().activeSelf());
  expectNear(laser_->hit.normal, {0.0f, 1.0f, 0.0f});
  expectNear(dot_->position(), {0.0f, -1.899f, 0.0f});
  // Forward is again the reversed normal. Here it is parallel to the up axis, which leaves the
  // roll around it open, so only the direction is compared.
  expectNear(dot_->forward(), {0.0f, -1.0f, 0.0f});
}

// --- Event firing on enable and on triggers ---------------------------------------------------

TEST_F(GazeTest, EventOnActiveFiresEveryEntryByKindEachTimeItIsEnabledAndIgnoresRealEvents) {
  GameObject* object = world().createGameObject("Intro", &testScene());
  // Inactive while the entries are filled in, since enabling is what fires them.
  object->setActive(false);
  auto* events = object->addComponent<EventOnActive>();
  std::vector<std::string> order;
  const std::vector<std::pair<EventTriggerType, std::string>> entries{
      {EventTriggerType::PointerClick, "click 1"}, {EventTriggerType::UpdateSelected, "update selected"},
      {EventTriggerType::Submit, "submit"},        {EventTriggerType::BeginDrag, "begin drag"},
      {EventTriggerType::PointerClick, "click 2"}, {EventTriggerType::Cancel, "cancel"},
      {EventTriggerType::PointerEnter, "enter"},   {EventTriggerType::Deselect, "deselect"}};
  events->triggers.resize(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    events->triggers[i].eventID = entries[i].first;
    // The label is copied into the callback because it runs later; order is captured by reference
    // so that all callbacks append to one list.
    events->triggers[i].callback.addListener([&order, label = entries[i].second] { order.push_back(label); });
  }
  object->setActive(true);
  // Entries fire grouped by kind in the alphabetical order of the kind names, BeginDrag first and
  // UpdateSelected last, not in list order. The two PointerClick entries keep their list order.
  const std::vector<std::string> expected{"begin drag", "cancel", "deselect", "click 1",
                                          "click 2",    "enter",  "submit",   "update selected"};
  EXPECT_EQ(order, expected);

  order.clear();
  auto* system = world().createGameObject("EventSystem", &testScene())->addComponent<EventSystem>();
  // Both kinds have entries on this object, so an empty order afterwards shows that events sent
  // through the EventSystem do not reach them.
  system->send(*object, EventTriggerType::PointerClick, PointerEventData{});
  system->send(*object, EventTriggerType::Submit, PointerEventData{});
  EXPECT_THAT(order, IsEmpty());

  object->setActive(false);
  object->setActive(true);
  EXPECT_EQ(order, expected);
}

TEST_F(GazeTest, EventOnTriggerFiresAsAnotherColliderEntersAndLeaves) {
  GameObject* zone = world().createGameObject("Zone", &testScene());
  zone->addComponent<BoxCollider>()->setIsTrigger(true);
  auto* events = zone->addComponent<EventOnTrigger>();
  std::vector<std::string> order;
  events->TriggerEnter.addListener([&order] { order.push_back("enter"); });
  events->TriggerExit.addListener([&order] { order.push_back("exit"); });
  GameObject* visitor = world().createGameObject("Visitor", &testScene());
  visitor->transform().setPosition({10.0f, 0.0f, 0.0f});
  visitor->addComponent<SphereCollider>();
  // A frame with the visitor 10 units away sets the starting state: no overlap, no event.
  run();
  EXPECT_THAT(order, IsEmpty());
  visitor->transform().setPosition({0.2f, 0.0f, 0.0f});
  // Three frames of overlap must give one "enter", so staying inside does not fire again.
  run(3);
  EXPECT_THAT(order, ElementsAre("enter"));
  visitor->transform().setPosition({10.0f, 0.0f, 0.0f});
  run();
  EXPECT_THAT(order, ElementsAre("enter", "exit"));
}

} // namespace
} // namespace zoq::game
