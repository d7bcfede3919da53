// Developer tools: the keyboard shortcut tables, the grip timer, the key-toggled group, and the
// read-outs (frame rate, mixer channels, loaded scenes, episode and step, the scene stepper and the
// benchmark overlay).

#include "test_world.hpp"

#include "zoq/engine/audio/audio.hpp"
#include "zoq/engine/engine.hpp"
#include "zoq/engine/ui/overlay.hpp"
#include "zoq/engine/ui/ui.hpp"
#include "zoq/game/devtools/debug_gestures.hpp"
#include "zoq/game/devtools/debug_keyboard.hpp"
#include "zoq/game/devtools/debug_left_oculus_controller.hpp"
#include "zoq/game/devtools/debug_readouts.hpp"
#include "zoq/game/devtools/debug_tools.hpp"
#include "zoq/game/story/chapter_manager.hpp"
#include "zoq/game/vr/camera_vr.hpp"

#include <gmock/gmock.h>

#include <algorithm>
#include <string>
#include <vector>

namespace zoq::game {
namespace {

using ::testing::ElementsAre;

// Shared by the tests below: helpers to make objects and texts in the test scene, count log lines
// and tap keys.
class DevtoolsTest : public zoq::testing::TestWorld {
protected:
  // The world owns the object; the reference lasts as long as the object does. Without a parent it
  // is a root of the test scene.
  GameObject& object(const std::string& name, GameObject* parent = nullptr) {
    GameObject* made = world().createGameObject(name, &testScene());
    if (parent != nullptr) made->transform().setParent(&parent->transform());
    return *made;
  }

  Text& text(const std::string& name) { return *object(name).addComponent<Text>(); }

  // Matches whole messages, not parts of them, among those logged since the last clearLog().
  int count(const std::string& message) const {
    const std::vector<std::string> all = messages();
    return static_cast<int>(std::count(all.begin(), all.end(), message));
  }

  /// Presses a key before the next frame and lets it go before the one after, running both.
  void tap(const std::string& key) {
    world().input().pressKey(key);
    run();
    // The release needs a frame of its own, so that keys acting on release have done so before the
    // caller measures.
    world().input().releaseKey(key);
    run();
  }
};

// What each key does is read off its effect on the world: the recentre count, the chapter manager's
// log lines (no chapter is launched, so each control is logged as ignored), the restart's
// "MUSIC_Loop not found", the launch timeline it plays, the quit request and the panels' flags.
enum class Effect { Recenter, PlayPause, RestartIntro, Quit, Episode1, Episode2, Episode3, ToggleUI, ToggleSound, Next, FastForward };

// One row of the shortcut tables. Both controllers are tested against the same row, each with its
// own expectation, so a key that one of them must ignore is checked too.
struct KeyCase {
  const char* key;
  bool control;
  Effect effect;
  bool quillfen;  // QuillfenController reacts
  bool keyboard;  // DebugModeKeyboard reacts
};

// Runs each row against a world with a chapter manager, two debug panels and three launch
// timelines, none of them yet affected by a key.
class KeyTableTest : public DevtoolsTest, public ::testing::WithParamInterface<KeyCase> {
protected:
  void SetUp() override {
    manager_ = object("Manager").addComponent<ChapterManager>();
    ui_ = &object("DebugUI");
    sound_ = &object("DebugSound");
    auto* launch = static_cast<TimelineAsset*>(world().assets().add("timelines/Launch.json", std::make_unique<TimelineAsset>()));
    // Long enough for a launched timeline to be still playing when it is measured, a frame after
    // the key went up.
    launch->fixedDuration = 10.0;
    // Neither the manager nor the controllers are handed these players, so the object names
    // matter. The order matters as well: measure() reads episode 1 from index 0.
    for (const char* name : {"TL_LAUNCH_EP01", "TL_LAUNCH_EP02", "TL_LAUNCH_EP03"}) {
      auto* player = object(name).addComponent<TimelinePlayer>();
      // A player that started by itself would already measure 1 before the key, and the launch
      // would not show as a change.
      player->playOnAwake = false;
      player->playableAsset = launch;
      launches_.push_back(player);
    }
    // Lets the new components start, then drops what they logged, so start-up messages do not
    // enter the counts.
    run();
    clearLog();
  }

  /// The effect's measure: how often it happened.
  int measure(Effect effect) {
    // Some effects are running counts and others a 0 or 1 state, so the tests compare the value
    // before and after the tap. The panels begin active, and hiding one takes its measure from 0
    // to 1.
    switch (effect) {
    case Effect::Recenter: return world().headset().recenterCount();
    case Effect::PlayPause: return count("CHAPTER MANAGER : PlayPause ignored: no chapter is launched");
    case Effect::RestartIntro: return count("MUSIC_Loop not found");
    case Effect::Quit: return world().quitRequested() ? 1 : 0;
    case Effect::Episode1: return launches_[0]->state() == PlayState::Playing ? 1 : 0;
    case Effect::Episode2: return launches_[1]->state() == PlayState::Playing ? 1 : 0;
    case Effect::Episode3: return launches_[2]->state() == PlayState::Playing ? 1 : 0;
    case Effect::ToggleUI: return ui_->activeSelf() ? 0 : 1;
    case Effect::ToggleSound: return sound_->activeSelf() ? 0 : 1;
    case Effect::Next: return count("CHAPTER MANAGER : GoToNextStepOfCurrentChapter");
    case Effect::FastForward: return count("CHAPTER MANAGER : FastForward ignored: no chapter is launched");
    }
    // Each listed effect returns above; this line serves values outside the enum.
    return 0;
  }

  // These objects belong to the world; the fixture just points at them.
  ChapterManager* manager_ = nullptr;
  GameObject* ui_ = nullptr;
  GameObject* sound_ = nullptr;
  std::vector<TimelinePlayer*> launches_;
};

TEST_P(KeyTableTest, QuillfenControllerNeedsControlForTheDebugKeys) {
  const KeyCase& c = GetParam();
  auto* controller = object("Quillfen").addComponent<QuillfenController>();
  controller->chapterManager = manager_;
  controller->DebugUIGameObject = ui_;
  controller->DebugSoundGameObject = sound_;
  // The controller gets a frame to start before the baseline is taken.
  run();
  const int before = measure(c.effect);
  // Control goes down before the tap and stays down through both of its frames, so it is held
  // whether the key acts on press or on release. It is also still down when isControlPressed is
  // checked.
  if (c.control) world().input().pressKey("right ctrl");
  tap(c.key);
  // A row the controller must ignore expects a difference of 0: "a" alone changes nothing here,
  // while "a" with Control hides the panel.
  EXPECT_EQ(measure(c.effect) - before, c.quillfen ? 1 : 0) << c.key << (c.control ? " with Control" : "");
  EXPECT_EQ(controller->isControlPressed, c.control);
}

TEST_P(KeyTableTest, DebugModeKeyboardIgnoresControl) {
  const KeyCase& c = GetParam();
  // This component is given no sound panel, and the rows for "e" expect no effect from it with or
  // without Control.
  auto* keyboard = object("Keyboard").addComponent<DebugModeKeyboard>();
  keyboard->chapterManager = manager_;
  keyboard->DebugUIGameObject = ui_;
  run();
  const int before = measure(c.effect);
  // The left Control key here, the right one in the test above.
  if (c.control) world().input().pressKey("left ctrl");
  tap(c.key);
  EXPECT_EQ(measure(c.effect) - before, c.keyboard ? 1 : 0) << c.key << (c.control ? " with Control" : "");
}

// "Held" keys act on the frame they go down too, so one tap (down one frame, up the next) counts
// once for them as for released keys.
INSTANTIATE_TEST_SUITE_P(Keys, KeyTableTest,
                         ::testing::Values(KeyCase{"c", false, Effect::Recenter, true, true},
                                           KeyCase{"p", false, Effect::PlayPause, true, true},
                                           KeyCase{"r", false, Effect::RestartIntro, true, true},
                                           KeyCase{"return", false, Effect::RestartIntro, true, true},
                                           KeyCase{"escape", false, Effect::Quit, true, true},
                                           KeyCase{"1", false, Effect::Episode1, true, false},
                                           KeyCase{"keypad 2", false, Effect::Episode2, true, false},
                                           KeyCase{"3", false, Effect::Episode3, true, false},
                                           KeyCase{"a", false, Effect::ToggleUI, false, true},
                                           KeyCase{"a", true, Effect::ToggleUI, true, true},
                                           KeyCase{"e", false, Effect::ToggleSound, false, false},
                                           KeyCase{"e", true, Effect::ToggleSound, true, false},
                                           KeyCase{"n", false, Effect::Next, false, true},
                                           KeyCase{"n", true, Effect::Next, true, true},
                                           KeyCase{"m", false, Effect::FastForward, false, true},
                                           KeyCase{"m", true, Effect::FastForward, true, true}));

TEST_F(DevtoolsTest, HeldKeysRepeatEveryFrameAndTwoPPressesPauseThenPlay) {
  auto* manager = object("Manager").addComponent<ChapterManager>();
  bool played = false;
  bool paused = false;
  // The play and pause events are observed directly. They fire even though no chapter is launched,
  // the case in which the manager logs that it ignores PlayPause.
  manager->EventOnPlay.addListener([&] { played = true; });
  manager->EventOnPause.addListener([&] { paused = true; });
  auto* controller = object("Quillfen").addComponent<QuillfenController>();
  controller->chapterManager = manager;
  run();
  clearLog();

  world().input().pressKey("r");
  run(3);
  world().input().releaseKey("r");
  // The frame after the release must add no fourth restart.
  run();
  EXPECT_EQ(count("MUSIC_Loop not found"), 3) << "R held for three frames restarts three times";

  // The first press pauses, as the controller begins in the playing state. The play event is
  // checked as still unseen, so the second press must be what raises it.
  tap("p");
  EXPECT_FALSE(controller->isPlay);
  EXPECT_TRUE(paused);
  EXPECT_FALSE(played);
  tap("p");
  EXPECT_TRUE(controller->isPlay);
  EXPECT_TRUE(played);
}

TEST_F(DevtoolsTest, TheGripMustBeHeldPastTheHoldTimeWithoutLettingGo) {
  // With steps of a tenth of a second, frame counts read directly as hold times.
  world().setFixedDeltaTime(0.1);
  GameObject& target = object("Debug");
  target.setActive(false);
  auto* mode = object("Grip").addComponent<ActiveDebugMode>();
  mode->objectToActive = &target;

  world().headset().setAxis("PrimaryHandTrigger", Controller::Left, 0.96f);
  // Close to the hold time on purpose: if letting go did not reset the timer, the other hand would
  // pass three seconds within its first few frames.
  run(29); // 2.9 s
  EXPECT_FALSE(target.activeSelf());
  world().headset().setAxis("PrimaryHandTrigger", Controller::Left, 0.95f); // not above 0.95: let go
  run();
  EXPECT_FLOAT_EQ(mode->timerPull, 0.0f);
  // The left trigger stays at 0.95, which does not count as held, so the right hand alone drives
  // the timer.
  world().headset().setAxis("PrimaryHandTrigger", Controller::Right, 0.96f); // the other hand, from 0
  run(30);
  EXPECT_FALSE(target.activeSelf()) << "3.0 s is not past the hold time";
  run(1);
  EXPECT_TRUE(target.activeSelf()) << "3.1 s is";
  EXPECT_FLOAT_EQ(mode->f2, 0.96f);
}

TEST_F(DevtoolsTest, TheLeftControllersSecondFaceButtonRecentresTheRig) {
  world().headset().setRuntimeName("OpenVR");
  GameObject& rig = object("Rig");
  auto* camera = rig.addComponent<CameraVR>();
  auto* debug = object("Debug").addComponent<DebugLeftOculusController>();
  debug->camvr = camera;
  run();
  const int before = world().headset().recenterCount();
  // Moves the rig away from where a recentre puts it, so the height checked at the end must come
  // from the recentre.
  rig.transform().setLocalPosition({1.0f, 1.0f, 1.0f});
  // The hands press in turn and the total must be one, which shows that just one of the two
  // buttons is wired.
  for (Controller hand : {Controller::Right, Controller::Left}) {
    world().headset().pressButton("Two", hand);
    run();
    world().headset().releaseButton("Two", hand);
    run();
  }
  EXPECT_EQ(world().headset().recenterCount() - before, 1) << "the right controller's button does nothing";
  EXPECT_FLOAT_EQ(rig.transform().localPosition().y, -camera->heightY);
}

TEST_F(DevtoolsTest, ChildrenStartHiddenAndTheFirstPressShowsThem) {
  GameObject& group = object("Group");
  GameObject& a = object("A", &group);
  GameObject& b = object("B", &group);
  // Hiding A makes this object inactive in the scene but leaves its own flag set, and activeSelf
  // reads that flag.
  GameObject& grandchild = object("C", &a);
  auto* toggle = group.addComponent<ActiveChildrenOnKey>();
  toggle->key = "h";
  // The first frame hides the children without any key being pressed.
  run();
  EXPECT_FALSE(a.activeSelf());
  EXPECT_FALSE(b.activeSelf());
  EXPECT_TRUE(grandchild.activeSelf()) << "only direct children are switched";
  tap("h");
  EXPECT_TRUE(a.activeSelf() && b.activeSelf());
  tap("h");
  EXPECT_FALSE(a.activeSelf() || b.activeSelf());
}

TEST_F(DevtoolsTest, TheFrameRateRefreshesAtMostFourTimesASecond) {
  // At 72 frames a second, a quarter of a second is 0.25 * 72 = 18 frames, the smallest gap
  // accepted below.
  world().setFixedDeltaTime(1.0 / 72.0);
  auto* ui = object("DebugUI").addComponent<DebugUI>();
  Text& rate = text("Rate");
  ui->framerateText = &rate;
  std::vector<int> changes;
  std::string last;
  for (int frame = 1; frame <= 72; ++frame) {
    run();
    // A refresh that writes the same text again leaves no trace here, so the gaps are those
    // between visible changes.
    if (rate.text != last) {
      changes.push_back(frame);
      last = rate.text;
    }
  }
  EXPECT_EQ(last, "FPS : 72");
  // Without a recorded change the loop below would have nothing to compare and would pass.
  ASSERT_FALSE(changes.empty());
  for (std::size_t i = 1; i < changes.size(); ++i) EXPECT_GE(changes[i] - changes[i - 1], 18) << "0.25 s at 72 Hz";
}

TEST_F(DevtoolsTest, SoundPanelShowsEachChannelAnd99ForAMissingOne) {
  auto* mixer = static_cast<AudioMixer*>(world().assets().add("audio/Mixer.json", std::make_unique<AudioMixer>()));
  // Three of the seven channels exist. The values also check the number format: whole numbers
  // without decimals, fractions without trailing zeros.
  mixer->parameters = {{"ADD_Volume", -80.0f}, {"MUS_Volume", 0.5f}, {"VO_Volume", -12.25f}};
  auto* sound = object("Sound").addComponent<DebugSound>();
  sound->audioMixer = mixer;
  std::vector<Text*> texts;
  for (int i = 1; i <= 7; ++i) texts.push_back(&text("T" + std::to_string(i)));
  // The panel's fields count from 01 and the vector from 0, so text01 takes the first entry.
  sound->text01 = texts[0];
  sound->text02 = texts[1];
  sound->text03 = texts[2];
  sound->text04 = texts[3];
  sound->text05 = texts[4];
  sound->text06 = texts[5];
  sound->text07 = texts[6];
  run();
  std::vector<std::string> shown;
  for (const Text* t : texts) shown.push_back(t->text);
  EXPECT_THAT(shown, ElementsAre("ADD_Volume : -80", "AMB_Volume : 99", "FOL_Volume : 99", "FOO_Volume : 99",
                                 "MUS_Volume : 0.5", "SFX_Volume : 99", "VO_Volume : -12.25"));
}

/// Scenes with nothing in them.
class EmptyScenes final : public SceneSource {
public:
  // Building nothing lets loads and unloads run without scene files.
  void buildScene(const BuildScene&, Scene&, World&) override {}
};

TEST_F(DevtoolsTest, TheSceneListFollowsLoadsAndUnloadsOneCopyAtATime) {
  EmptyScenes source;
  // The world keeps a pointer to this local source, so it has to be cleared before the test
  // returns.
  world().scenes().setSource(&source);
  world().scenes().setBuildList({{"Test", "Test.json"}, {"Garden", "Garden.json"}});
  GameObject& indicator = object("Indicator");
  Text& shown = *object("Label", &indicator).addComponent<Text>();
  auto* list = indicator.addComponent<SceneIndicatorOnScreen>();
  run();
  // The list was not given a text; it picked up the one on its child object.
  EXPECT_EQ(list->txt_Indicator.get(), &shown);
  // The same scene is loaded twice, to show that the list keeps one line per loaded copy.
  world().scenes().loadSceneAsync("Garden", LoadSceneMode::Additive);
  world().scenes().loadSceneAsync("Garden", LoadSceneMode::Additive);
  // Asynchronous loads need some frames to finish before the list can be read.
  run(6);
  EXPECT_EQ(shown.text, "\nGarden\nGarden");
  // Unloading by name takes away one copy, so one of the two lines must remain.
  world().scenes().unloadSceneAsync("Garden");
  run(3);
  EXPECT_EQ(shown.text, "\nGarden");
  world().scenes().setSource(nullptr);
}

TEST_F(DevtoolsTest, ResolveBindingsBeforeAnyRegistrationNamesNone) {
  auto* assistant = object("Assistant").addComponent<DebugChapterAssistant>();
  run();
  // Drops anything logged while the assistant started, so the one message checked comes from the
  // direct call.
  clearLog();
  assistant->ResolveBindings();
  EXPECT_THAT(messages(), ElementsAre("Resolve Binding of : none"));
}

TEST_F(DevtoolsTest, ThreeBenchmarkClicksMakeThreeClonesToTheLeft) {
  // The mouse position below is in pixels, so the screen size is fixed first.
  Screen::of(world()).setSize(1440, 1600);
  GameObject& cube = object("Cube");
  cube.transform().setPosition({1.0f, 2.0f, 3.0f});
  auto* bench = object("Bench").addComponent<Benchmark>();
  bench->objects = {Handle<GameObject>(&cube)};
  run();
  for (int click = 0; click < 3; ++click) {
    // Mouse y counts up from the bottom edge: 1590 on a screen 1600 high is 10 pixels below the
    // top, where the overlay begins.
    world().input().setMousePosition({10.0f, 1600.0f - 10.0f}); // inside the first button
    world().input().pressMouseButton(0);
    run();
    world().input().releaseMouseButton(0);
    run();
  }
  // One more frame lets the overlay draw its label with the final count.
  run();
  ASSERT_EQ(bench->compteurs.size(), 1u);
  // The count includes the original cube: 1 + 3 clicks = 4.
  EXPECT_EQ(bench->compteurs[0], 4);
  const auto items = Overlay::of(world()).items();
  ASSERT_FALSE(items.empty());
  EXPECT_EQ(items[0].text, "Add Cube(4)");
  std::vector<float> xs;
  // The clones are roots of the same scene and share the original's name, so this gathers all four
  // cubes.
  for (GameObject* root : testScene().roots())
    if (root->name() == "Cube") xs.push_back(root->transform().position().x);
  // Sorting makes the check independent of the order of the roots. Each clone lies a further 0.25
  // to the left of the original at x = 1, so the third is at 0.25.
  std::sort(xs.begin(), xs.end());
  ASSERT_EQ(xs.size(), 4u);
  EXPECT_FLOAT_EQ(xs[0], 0.25f);
  EXPECT_FLOAT_EQ(xs[1], 0.5f);
  EXPECT_FLOAT_EQ(xs[2], 0.75f);
  EXPECT_FLOAT_EQ(xs[3], 1.0f);
}

} // namespace
} // namespace zoq::game
