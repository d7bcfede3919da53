// The loader scene (splash and main scene load), the start-up to the introduction's chapter, and
// the scene housekeeping components.

#include "story_fixture.hpp"

#include "zoq/engine/input/system_info.hpp"
#include "zoq/game/story/chapter_launcher.hpp"
#include "zoq/game/story/chapter_manager.hpp"
#include "zoq/game/story/fast_launch.hpp"
#include "zoq/game/story/load_main.hpp"
#include "zoq/game/story/loading_splash.hpp"
#include "zoq/game/story/scene_housekeeping.hpp"

#include <gmock/gmock.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace zoq::game::story_test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Drives a LoadingSplash and a LoadMain built by hand in a test world. The splash and loader
// helpers create the objects, run() moves the clock, and the tests read the active panel, the
// fade's alpha and the scenes that the source built.
class SplashTest : public StoryTest {
protected:
  SplashTest() {
    // Skip is static and a splash that ends sets it, so it is cleared both here and in the
    // destructor; otherwise the splash of a later test would end in its first frame.
    LoadingSplash::Skip = false;
    addLevels({"main"});
  }
  ~SplashTest() override { LoadingSplash::Skip = false; }

  /// Starts over in a new world with the same build list.
  void freshWorld() {
    // The old world is destroyed before the new one is made. The scene source and build list
    // belong to the fixture and are handed to the new world, whose log has to be told to capture
    // again.
    world_.reset();
    world_ = std::make_unique<World>();
    world().log().setCapture(true);
    world().scenes().setSource(&source_);
    world().scenes().setBuildList(buildList_);
    source_.builds.clear();
    // These pointers refer to objects of the world that was just destroyed.
    panels_.clear();
    fade_ = nullptr;
  }

  /// A splash on object "Splash" with `panels` panels and a fade image.
  LoadingSplash& splash(int panels, float seconds) {
    GameObject* object = world().createGameObject("Splash", &testScene());
    fade_ = world().createGameObject("Fade", &testScene())->addComponent<Image>();
    // Three different colour values, so that a test can see that the fade changes alpha alone.
    fade_->color = Color{0.2f, 0.3f, 0.4f, 1.0f};
    std::vector<Handle<GameObject>> list;
    for (int i = 0; i < panels; ++i) {
      GameObject* panel = world().createGameObject("Panel" + std::to_string(i), &testScene());
      panels_.push_back(panel);
      list.emplace_back(panel);
    }
    // Added inactive and then activated, as a scene load does: the fields are set before awake.
    object->setActive(false);
    auto* s = object->addComponent<LoadingSplash>();
    s->SplashPanels = std::move(list);
    s->SecondsPerSplash = seconds;
    s->fade = fade_;
    object->setActive(true);
    return *s;
  }

  // Pass a null `wait` for a loader with no splash. The fields are set after the component is
  // added, so the tests look at their effect only once a frame has run.
  LoadMain& loadMain(LoadingSplash* wait, bool withText) {
    GameObject* object = world().createGameObject("Loader", &testScene());
    auto* loader = object->addComponent<LoadMain>();
    loader->splash = wait;
    if (withText) loader->text = world().createGameObject("Info", &testScene())->addComponent<Text>();
    return *loader;
  }

  /// Index of the one active panel; -1 for none, -2 for more than one.
  int activePanel() const {
    // Reads each panel's own active flag, so every pointer in panels_ must still be alive; a test
    // that destroys a panel also has to erase it from the list.
    int found = -1;
    for (std::size_t i = 0; i < panels_.size(); ++i) {
      if (!panels_[i]->activeSelf()) continue;
      if (found != -1) return -2;
      found = static_cast<int>(i);
    }
    return found;
  }

  std::vector<GameObject*> panels_;
  Image* fade_ = nullptr;
};

TEST_F(SplashTest, SplashPanelsAndFadeFollowTheClock) {
  // A step of 0.1 s, which binary fractions do not hold exactly: the boundaries at 2, 4 and 6 s
  // must still fall on their frames.
  world().setFixedDeltaTime(0.1);
  LoadingSplash& s = splash(3, 2.0f);
  // No frame has run yet: the panels are hidden on activation, and the first one appears in the
  // first frame.
  EXPECT_EQ(activePanel(), -1) << "hidden when loaded";

  struct Sample {
    double at; // seconds since the first frame
    int panel;
    float alpha;
    bool ready;
  };
  // With 2 s per panel, alpha falls from 1 to 0 over the first 0.4 s and rises again over the last
  // 0.4 s: at 1.9 s it is three quarters of the way up, 0.75. The last panel does not fade out, so
  // 5.9 s still gives 0, and the splash is ready at 3 * 2 = 6 s.
  const Sample samples[] = {
      {0.0, 0, 1.0f, false},  {0.2, 0, 0.5f, false},  {0.4, 0, 0.0f, false}, {1.0, 0, 0.0f, false},
      {1.8, 0, 0.5f, false},  {1.9, 0, 0.75f, false}, {2.0, 1, 1.0f, false}, {2.2, 1, 0.5f, false},
      {3.9, 1, 0.75f, false}, {4.0, 2, 1.0f, false},  {4.4, 2, 0.0f, false}, {5.0, 2, 0.0f, false},
      {5.9, 2, 0.0f, false},  {6.0, 2, 0.0f, true},   {7.5, 2, 0.0f, true},
  };
  int frame = 0;
  for (const Sample& sample : samples) {
    SCOPED_TRACE(sample.at);
    // The first frame is time 0, so a sample at 2.0 s is frame 21. Rounding is needed because a
    // product such as 1.9 * 10 may fall just short of the whole number and would be cut to the
    // frame before.
    const int target = static_cast<int>(std::lround(sample.at * 10.0)) + 1;
    while (frame < target) {
      run();
      ++frame;
    }
    EXPECT_EQ(activePanel(), sample.panel);
    EXPECT_NEAR(fade_->color.a, sample.alpha, 1e-5f);
    EXPECT_EQ(s.Ready(), sample.ready);
    // Skip goes up in the same frame as Ready() and not earlier.
    EXPECT_EQ(LoadingSplash::Skip, sample.ready);
  }
  EXPECT_EQ(fade_->color.r, 0.2f);
  EXPECT_EQ(fade_->color.g, 0.3f);
  EXPECT_EQ(fade_->color.b, 0.4f);
}

TEST_F(SplashTest, PanelsSwitchInTheFrameTheirTimeFallsOn) {
  // 0.3 s is no binary fraction in single precision either.
  world().setFixedDeltaTime(0.1);
  // As a float, 0.3 is slightly more than the double 0.3, so a plain comparison with the clock
  // could switch one frame late. The panel must change in the fourth frame (0.3 s) and the splash
  // be ready in the seventh (0.6 s).
  LoadingSplash& s = splash(2, 0.3f);
  std::vector<std::pair<int, bool>> frames;
  for (int i = 0; i < 8; ++i) {
    run();
    frames.emplace_back(activePanel(), s.Ready());
  }
  EXPECT_THAT(frames, ElementsAre(std::pair(0, false), std::pair(0, false), std::pair(0, false), std::pair(1, false),
                                  std::pair(1, false), std::pair(1, false), std::pair(1, true), std::pair(1, true)));
}

TEST_F(SplashTest, FadeAlpha) {
  // Here t counts panels, not seconds: 1.0 is the start of the second panel, whatever the time per
  // panel.
  struct Case {
    double t;
    int panels;
    float alpha;
  };
  // Within a panel alpha drops to 0 by 0.2 and climbs from 0.8 on, so 0.1 and 0.9 both give 0.5.
  // For the last panel the climb is left out: 2.9 of 3 gives 0, where 0.9 of 3 gives 0.5.
  const Case cases[] = {
      {0.0, 3, 1.0f}, {0.1, 3, 0.5f},  {0.2, 3, 0.0f}, {0.5, 3, 0.0f}, {0.8, 3, 0.0f}, {0.9, 3, 0.5f},
      {1.0, 3, 1.0f}, {2.45, 3, 0.0f}, {2.5, 3, 0.0f}, {2.9, 3, 0.0f}, {0.0, 1, 1.0f}, {0.5, 1, 0.0f},
  };
  for (const Case& c : cases) EXPECT_NEAR(LoadingSplash::FadeAlpha(c.t, c.panels), c.alpha, 1e-6f) << c.t;
}

TEST_F(SplashTest, ALaterLoaderSceneIsReadyInItsFirstFrameOnTheLastPanel) {
  LoadingSplash::Skip = true; // an earlier splash of the process ended
  LoadingSplash& s = splash(3, 2.0f);
  run();
  EXPECT_TRUE(s.Ready());
  EXPECT_EQ(activePanel(), 2);
  EXPECT_EQ(fade_->color.a, 0.0f);
  // Skipping works by moving the start back by the whole length, 3 panels * 2 s, so that the usual
  // clock arithmetic finds the splash already over.
  EXPECT_DOUBLE_EQ(s.StartTime(), world().time().time - 6.0);
}

TEST_F(SplashTest, TheMainSceneIsRequestedOnceATenthOfASecondAfterTheSplashIsReady) {
  // Keeps the loader running for 30 frames after its request, long enough for a second request to
  // show up in the built names if there were one.
  world().scenes().setLoadFrames(30); // the loader scene stays a while after the request
  // Both go with the loader scene when the main scene replaces it.
  const Handle<LoadingSplash> s(&splash(2, 0.5f));
  const Handle<LoadMain> loader(&loadMain(s.get(), false));
  std::optional<double> readyAt;
  std::optional<double> requestedAt;
  for (int i = 0; i < 200 && world().scenes().sceneByName("main") == nullptr; ++i) {
    run();
    // Must come before the uses of s and loader below, since both are destroyed in the same scene
    // change.
    if (!loader) break;
    const double now = world().time().time;
    if (!readyAt && s->Ready()) readyAt = now;
    if (!requestedAt && world().scenes().busy()) requestedAt = now;
    // Holds in every frame, so the loader has to notice the splash in the very frame it becomes
    // ready, not one later.
    EXPECT_EQ(loader->loading, readyAt.has_value()) << "set in the frame the splash is ready";
  }
  ASSERT_TRUE(readyAt && requestedAt);
  // The clock already reads one step in the first frame, where the splash starts, so that step is
  // taken off before comparing with 2 * 0.5 s.
  EXPECT_NEAR(*readyAt - world().fixedDeltaTime(), 1.0, 1e-9) << "two panels of 0.5 s from the first frame";
  // The first frame at or after ready + 0.1 s.
  EXPECT_GE(*requestedAt - *readyAt, 0.1 - 1e-9);
  // Together with the lower bound this leaves room for one frame only: the request may not slip to
  // the next.
  EXPECT_LT(*requestedAt - *readyAt, 0.1 + world().fixedDeltaTime());
  EXPECT_THAT(source_.builtNames(), ElementsAre("main")) << "requested once, by the build list's name";
  EXPECT_THAT(loadedScenes(), ElementsAre("main")) << "in single mode: the loader scene went";
}

TEST_F(SplashTest, DeviceInformationIsLoggedAndShownWhenThereIsAText) {
  for (const bool withText : {true, false}) {
    SCOPED_TRACE(withText);
    freshWorld();
    // The device values belong to the world, so they are filled in after freshWorld() and before
    // the frame in which the loader reads them.
    SystemInfo& info = SystemInfo::of(world());
    info.graphicsDeviceType = "Vulkan";
    info.graphicsMemorySize = 2048;
    info.processorCount = 8;
    info.processorFrequency = 2400;
    info.systemMemorySize = 6144;
    // The splash is then ready in its first frame, so a single run() reaches the point where the
    // loader reports the device.
    LoadingSplash::Skip = true;
    LoadingSplash& s = splash(1, 1.0f);
    LoadMain& loader = loadMain(&s, withText);
    run();
    ASSERT_TRUE(loader.loading);
    const std::vector<std::string> lines = linesStartingWith({"SystemInfo."});
    // The log lines depend on the text field too: without one, nothing is logged at all.
    if (withText) {
      EXPECT_THAT(lines, ElementsAre("SystemInfo.graphicsDeviceType : Vulkan", "SystemInfo.graphicsMemorySize : 2048",
                                     "SystemInfo.processorCount : 8", "SystemInfo.processorFrequency : 2400",
                                     "SystemInfo.systemMemorySize : 6144"));
      EXPECT_EQ(loader.text->text, "Graphics Device : Vulkan\nGPU Memory : 2048\nProcessor count :  : 8\n"
                                   "Processor Frequency  : 2400\nRAM : 6144\nLoading...");
    } else {
      EXPECT_THAT(lines, IsEmpty());
    }
    // Enough frames for the 0.1 s delay and the load after it.
    run(12);
    EXPECT_THAT(source_.builtNames(), ElementsAre("main")) << "the load happens either way";
  }
}

TEST_F(SplashTest, TheHeadlessDeviceDescribesItselfTheSameEverywhere) {
  LoadingSplash::Skip = true;
  LoadingSplash& s = splash(1, 1.0f);
  loadMain(&s, true);
  run();
  // Nothing was filled in, so these are the default values: one processor and zero for the other
  // figures, not those of the machine running the test.
  EXPECT_THAT(linesStartingWith({"SystemInfo."}),
              ElementsAre("SystemInfo.graphicsDeviceType : Null", "SystemInfo.graphicsMemorySize : 0",
                          "SystemInfo.processorCount : 1", "SystemInfo.processorFrequency : 0",
                          "SystemInfo.systemMemorySize : 0"));
}

TEST_F(SplashTest, LoadMainStartsAFreshLevelManager) {
  LevelManager& before = levels();
  // Leaves a load under way, so that there is something for the loader to stop.
  before.LoadLevel("main", LoadSceneMode::Additive);
  const std::uint64_t generation = before.Generation();
  // Ten seconds, so the splash is far from over after one frame: the level manager is reset when
  // the loader starts, not when the main scene is requested.
  LoadingSplash& s = splash(1, 10.0f);
  loadMain(&s, false);
  run();
  EXPECT_FALSE(before.IsInitialized());
  EXPECT_FALSE(before.IsLoading()) << "the load of the previous run stopped";
  // The generation goes up by exactly one, the mark of a single restart of the same manager.
  EXPECT_EQ(before.Generation(), generation + 1);

  // Without a manager, the start-up makes one that outlives the loader scene.
  world_.reset();
  world_ = std::make_unique<World>();
  world().log().setCapture(true);
  GameObject* object = world().createGameObject("Loader", &testScene());
  // The right side is evaluated first, so the splash is added before the loader. It has no panels
  // and therefore ends at once, which does not matter for what is checked here.
  object->addComponent<LoadMain>()->splash = object->addComponent<LoadingSplash>();
  run();
  LevelManager* created = world().findObjectOfType<LevelManager>();
  ASSERT_NE(created, nullptr);
  // Being in the kept-alive scene is what lets the manager survive the main scene's load in single
  // mode.
  EXPECT_EQ(created->gameObject().scene(), &world().scenes().keptAliveScene());
}

TEST_F(SplashTest, AnUnusableSplashEndsAtOnceAndTheStartUpGoesOn) {
  struct Case {
    const char* name;
    int panels;
    float seconds;
  };
  // NaN has its own case because every ordering comparison with it is false: a check for zero or
  // less would let it pass, so the value has to be required to be positive.
  const Case cases[] = {
      {"no panel", 0, 1.0f},
      {"no time per panel", 2, 0.0f},
      {"negative time", 2, -1.0f},
      {"not a number", 2, std::numeric_limits<float>::quiet_NaN()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    freshWorld();
    // The splash of the case before may have set Skip, and a skipped splash is ready in its first
    // frame too; without this the case could pass for the wrong reason.
    LoadingSplash::Skip = false;
    LoadingSplash& s = splash(c.panels, c.seconds);
    LoadMain& loader = loadMain(&s, false);
    run();
    EXPECT_TRUE(s.Ready());
    EXPECT_TRUE(loader.loading);
    // Exactly one error is expected, which names the object that carries the splash.
    EXPECT_THAT(messages(LogLevel::Error),
                ElementsAre("LoadingSplash Splash: needs at least one panel and a positive SecondsPerSplash; the "
                            "splash ends at once"));
    // None of the panels is shown, not even when two exist and only the time is unusable.
    EXPECT_EQ(activePanel(), -1);
  }
}

TEST_F(SplashTest, WithoutASplashTheMainSceneLoadsAtOnce) {
  LoadMain& loader = loadMain(nullptr, false);
  run();
  // The loader does not wait for a splash it was never given: loading is already set in the first
  // frame, and the missing splash is only a warning.
  EXPECT_TRUE(loader.loading);
  EXPECT_THAT(messages(LogLevel::Warning),
              ElementsAre("LoadMain Loader: no splash to wait for, the main scene loads at once"));
  run(12);
  EXPECT_THAT(loadedScenes(), ElementsAre("main"));
}

TEST_F(SplashTest, MissingPanelsAreSkipped) {
  LoadingSplash& s = splash(2, 1.0f);
  // The splash still holds a handle for this panel. The empty handle keeps its place, so nothing
  // is shown for the first second and the other panel does not move up.
  world().destroyImmediate(panels_[0]);
  // Keeps activePanel() off the destroyed object; the second panel now has index 0.
  panels_.erase(panels_.begin());
  run();
  EXPECT_EQ(activePanel(), -1);
  // Passes the first second but stays within the second one, the remaining panel's time.
  run(72);
  EXPECT_EQ(activePanel(), 0) << "the second panel";
  run(80);
  EXPECT_TRUE(s.Ready());
}

// --- From the loader scene to the story ------------------------------------------------------

class StartUpTest : public zoq::testing::TestWorld {
protected:
  StartUpTest() {
    LoadingSplash::Skip = false;
    project_ = Project::open(std::filesystem::path(ZOQ_FIXTURES_DIR) / "story" / "startup");
    // The project is installed in the world before it is started; no frame runs in the
    // constructor, so each test sees the start-up from its first frame.
    project_->install(world());
    project_->start(world());
  }
  ~StartUpTest() override {
    LoadingSplash::Skip = false;
    // Both events are static and outlive the world, so handlers added during a test have to be
    // removed here or they would still be called in the next one.
    Chapter::OnStepStartedEvent.clear();
    Chapter::OnStepFinishedEvent.clear();
  }

  bool runUntil(const std::function<bool()>& done, int limit = 500) {
    // The condition is tested before each frame, so nothing runs if it already holds. At the limit
    // it is asked once more, and a false result tells the caller that the wait ran out.
    for (int i = 0; i < limit && !done(); ++i) run();
    return done();
  }
  std::vector<std::string> loadedScenes() {
    std::vector<std::string> out;
    for (Scene* scene : world().scenes().loadedScenes()) out.push_back(scene->sceneName());
    return out;
  }
  template <class T>
  T* on(const char* path) {
    // Gives null both for a missing object and for a missing component. Inactive objects are not
    // found either, and tests below use that to check what is switched off.
    GameObject* object = world().find(path);
    return object != nullptr ? object->getComponent<T>() : nullptr;
  }
  std::vector<std::string> storyLines() const {
    std::vector<std::string> out;
    // Keeps only the lines that trace launches and steps, in the order they were logged, so that
    // messages from other components do not disturb the comparisons.
    for (const std::string& line : messages())
      if (line.starts_with("ChapterManager") || line.starts_with("launchChapter") ||
          line.starts_with("[Chapter] StartChapter") || line.starts_with("-- currenty") ||
          line.starts_with("Chapter complete"))
        out.push_back(line);
    return out;
  }

  std::unique_ptr<Project> project_;
};

TEST_F(StartUpTest, TheStartUpLaunchesTheIntroductionAndAFastLaunchTheEpisode) {
  ASSERT_TRUE(runUntil([&] { return world().scenes().sceneByName("main") != nullptr; }));
  EXPECT_THAT(loadedScenes(), ElementsAre("main"));
  // 2 * 0.5 s of splash plus the 0.1 s delay give 1.1 s as the earliest possible time.
  EXPECT_GE(world().time().time, 1.1) << "two panels of 0.5 s and the 0.1 s delay";
  auto* intro = on<Chapter>("/Story/INTRO");
  ASSERT_NE(intro, nullptr);
  // Running but not playing means that the chapter has stopped at a step that waits, here the one
  // for a game event. The forest is awaited separately, as it loads over several frames.
  ASSERT_TRUE(runUntil([&] {
    return intro->isChapterRunning() && !intro->isPlaying() && world().scenes().sceneByName("Forest") != nullptr;
  }));
  EXPECT_THAT(loadedScenes(), ElementsAre("main", "Forest"));
  // The table's introduction entry replaces the editor's EP_01; the ambience launches itself.
  const std::vector<std::string> lines = storyLines();
  EXPECT_THAT(lines, ::testing::Contains("launchChapter INTRO"));
  EXPECT_THAT(lines, ::testing::Not(::testing::Contains("launchChapter EP_01")));
  EXPECT_THAT(lines, ::testing::Contains("-- currenty chapter step type: WAIT_GAME_EVENT"));
  EXPECT_EQ(world().headset().recenterCount(), 2) << "the introduction and the ambience";
  EXPECT_EQ(on<ChapterManager>("/Story")->currentChapter.get(), on<ChapterLauncher>("/Story/INTRO"));

  // From here on the captured lines belong to the fast launch alone, which lets the comparison
  // below ask for the exact list.
  world().log().clearCaptured();
  on<FastLaunch>("/Story")->LaunchEp1();
  EXPECT_FALSE(world().find("BuildVersionInfo") != nullptr) << "deactivated";
  EXPECT_TRUE(on<AudioSource>("/MUSIC_Loop")->mute);
  // The button only starts this timeline. The episode itself begins when the timeline reaches its
  // cue, hence the wait that follows.
  EXPECT_EQ(on<TimelinePlayer>("/TL_LAUNCH_EP01")->state(), PlayState::Playing);
  // The launch timeline's cue launches the episode from its beginning, whatever its bounds; the
  // forest the restart unloaded loads again.
  auto* episode = on<Chapter>("/Story/EP_01");
  ASSERT_TRUE(runUntil([&] { return episode->isChapterRunning() && !episode->isPlaying(); }));
  EXPECT_THAT(storyLines(),
              ElementsAre("launchChapterFromBeginning EP_01", "[Chapter] StartChapter : step 0",
                          "-- currenty chapter step type: RESUME", "-- currenty chapter step type: LOAD_LEVELS",
                          "-- currenty chapter step type: PAUSE"));
  EXPECT_THAT(loadedScenes(), ElementsAre("main", "Forest"));
  // The scene file gives this launcher a stepBegin of 1; launching from the beginning sets it to
  // 0.
  EXPECT_EQ(on<ChapterLauncher>("/Story/EP_01")->stepBegin, 0);
  EXPECT_EQ(on<ChapterManager>("/Story")->currentChapter.get(), on<ChapterLauncher>("/Story/EP_01"));
}

TEST_F(StartUpTest, ALaunchHonoursTheLaunchersAuthoredBounds) {
  ASSERT_TRUE(runUntil([&] { return on<ChapterManager>("/Story") != nullptr; }));
  // One more frame, then a clear, so that what the start-up itself logs stays out of the lines
  // compared below.
  run();
  world().log().clearCaptured();
  auto* launcher = on<ChapterLauncher>("/Story/EP_01");
  EXPECT_FALSE(launcher->launchesOnStart());
  EXPECT_TRUE(on<ChapterLauncher>("/Story/Ambience")->launchesOnStart());
  on<ChapterManager>("/Story")->launchChapter(launcher); // stepBegin 1, stepEnd 1 in the scene file
  // No frame runs between the launch and this check, so the first step starts inside the call. It
  // is step 1, the launcher's own bound, and not step 0.
  EXPECT_THAT(storyLines(), ElementsAre("launchChapter EP_01", "[Chapter] StartChapter : step 1",
                                        "-- currenty chapter step type: LOAD_LEVELS"));
}

TEST_F(StartUpTest, ARestartThroughTheLoaderSceneSkipsTheSplash) {
  ASSERT_TRUE(runUntil([&] { return world().scenes().sceneByName("main") != nullptr; }));
  const std::int64_t firstStart = world().time().frameCount;
  // The first splash has ended and left Skip set; it is static, so it lasts through the scene
  // change, and the new splash is over in its first frame.
  world().scenes().loadScene("mainLoader", LoadSceneMode::Single); // the build list ignores case
  ASSERT_TRUE(runUntil([&] { return world().scenes().sceneByName("MainLoader") != nullptr; }));
  auto* splash = on<LoadingSplash>("/Splash");
  ASSERT_NE(splash, nullptr);
  run();
  EXPECT_TRUE(splash->Ready());
  // The panel is found only while it is active, so finding it shows that the skipped splash stands
  // on its last panel.
  EXPECT_TRUE(world().find("/Splash/Title") != nullptr) << "the last panel";
  const std::int64_t reloaded = world().time().frameCount;
  ASSERT_TRUE(runUntil([&] { return world().scenes().sceneByName("main") != nullptr; }));
  // Playing the two panels again would take a full second, many more frames than this limit
  // allows.
  EXPECT_LT(world().time().frameCount - reloaded, 15) << "0.1 s and the load, no splash";
  EXPECT_GT(reloaded, firstStart);
}

// --- Housekeeping ---------------------------------------------------------------------------

class HousekeepingTest : public StoryTest {
protected:
  // All levels the tests load are entered in the build list first; a test then decides what each
  // one contains.
  HousekeepingTest() { addLevels({"main", "A", "B"}); }

  /// Loads a level additively whose one root object "Probe" carries `type`; returns the scene once
  /// it is there.
  Scene* loadWithProbe(const std::string& level, const TypeInfo& type) {
    // The builder stays in source_ after this function returns and holds the type by reference, so
    // the type must outlive it; callers pass a staticType(). Loading the same level again replaces
    // the builder.
    source_.builders[level] = [&type](Scene& scene, World& w) {
      w.createDetached("Probe", &scene, false)->addComponent(type);
    };
    world().scenes().loadSceneAsync(level, LoadSceneMode::Additive);
    // Waits at most ten frames; if the level has not appeared by then the result is null, which
    // the callers assert on.
    for (int i = 0; i < 10 && world().scenes().sceneByName(level) == nullptr; ++i) run();
    return world().scenes().sceneByName(level);
  }
  // Null once the probe is destroyed, because it was the scene's only root object.
  static GameObject* probe(const Scene& scene) { return scene.roots().empty() ? nullptr : scene.roots()[0]; }
};

TEST_F(HousekeepingTest, ObjectsSwitchedOffOrRemovedAsTheyLoad) {
  // For a type that destroys its object, `active` is not looked at, since there is no object left
  // to ask.
  struct Case {
    const TypeInfo* type;
    bool alive;
    bool active;
  };
  const Case cases[] = {
      {&DisabledAtStart::staticType(), true, false},
      {&DisabledOnBuild::staticType(), true, false},
      {&DisabledAtStartIfNotActiveScene::staticType(), true, false}, // loaded beside the active scene
      {&DestroyOnPlay::staticType(), false, false},
      {&DontOverrideLighting::staticType(), true, true},
      {&DisactiveInFrontOfMask::staticType(), true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type->name());
    Scene* scene = loadWithProbe("A", *c.type);
    ASSERT_NE(scene, nullptr);
    // One frame more, for components that act in their first frame rather than while loading.
    run();
    GameObject* object = probe(*scene);
    EXPECT_EQ(object != nullptr, c.alive);
    if (object != nullptr) {
      EXPECT_EQ(object->activeSelf(), c.active);
    }
    // The level has to be gone before the next case, which loads it under the same name with
    // another type.
    world().scenes().unloadSceneAsync("A");
    run();
  }
}

TEST_F(HousekeepingTest, DisabledAtStartIfNotActiveSceneStaysInTheActiveScene) {
  // The counterpart of the case in the table above: here the object is in the active scene itself
  // and stays on.
  GameObject* object = world().createGameObject("Probe", &testScene());
  object->addComponent<DisabledAtStartIfNotActiveScene>();
  EXPECT_TRUE(object->activeSelf());
}

TEST_F(HousekeepingTest, ActiveSceneMakesItsSceneTheActiveOne) {
  ASSERT_EQ(world().scenes().activeScene(), &testScene());
  Scene* scene = loadWithProbe("A", ActiveScene::staticType());
  ASSERT_NE(scene, nullptr);
  EXPECT_EQ(world().scenes().activeScene(), scene);
  // Hands the active role back to the test scene, so that the last check can only pass if enabling
  // the probe again takes it once more.
  world().scenes().setActiveScene(&testScene());
  probe(*scene)->setActive(false);
  probe(*scene)->setActive(true);
  EXPECT_EQ(world().scenes().activeScene(), scene) << "again when enabled again";
}

TEST_F(HousekeepingTest, SceneUnloadAtStartKeepsOnlyMain) {
  world().scenes().loadSceneAsync("main", LoadSceneMode::Additive);
  world().scenes().loadSceneAsync("B", LoadSceneMode::Additive);
  run(5);
  // A is loaded through the level manager and B directly, so the clean-up is tried on both kinds,
  // and the manager's own record can be checked at the end.
  levels().LoadLevel("A", LoadSceneMode::Additive);
  ASSERT_TRUE(runUntil([&] { return levels().IsLevelLoaded("A"); }));
  ASSERT_THAT(loadedScenes(), ElementsAre("Test", "main", "B", "A"));
  // The cleaner sits in main, the one scene that stays. Even the test scene, which was there
  // first, has to go.
  world().createGameObject("Cleaner", world().scenes().sceneByName("main"))->addComponent<SceneUnloadAtStart>();
  run(2);
  EXPECT_THAT(loadedScenes(), ElementsAre("main"));
  // The manager must also forget the level, not just lose its scene; otherwise it would go on
  // reporting A as loaded.
  EXPECT_FALSE(levels().IsLevelLoaded("A"));
}

} // namespace
} // namespace zoq::game::story_test
