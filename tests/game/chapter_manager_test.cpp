// The chapter manager, the launchers and the episode restart.

#include "story_fixture.hpp"

#include "zoq/game/core/message_bus.hpp"
#include "zoq/game/story/chapter_launcher.hpp"
#include "zoq/game/story/chapter_manager.hpp"
#include "zoq/game/story/chapter_static_manager.hpp"
#include "zoq/game/story/fast_launch.hpp"
#include "zoq/game/vr/ui_vr_button.hpp"

#include <gmock/gmock.h>

#include <cctype>
#include <string>
#include <vector>

namespace zoq::game::story_test {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using Episode = ChapterStaticManager::Episode;

// Drives chapter managers, chapter launchers and the episode restart in a small story world, and
// judges them mainly by the log lines they write, the scenes loaded and the players playing. A
// launch goes from the manager to a launcher, whose Init readies the level manager, recentres the
// headset and starts its chapter between the launcher's step bounds. The manager's own start picks
// a launcher from its episode table, so a test fills the table before the next frame. RestartTest
// adds a main scene with timelines, music and buttons, because the restart acts on the whole world
// and not on one manager.
class ChapterManagerTest : public StoryTest {
protected:
  ChapterManagerTest() { addLevels({"A", "B"}); }
  // The episode is static and outlives the world, so a value left by one test would choose the
  // launcher in the next.
  ~ChapterManagerTest() override { ChapterStaticManager::episodeToLaunch = Episode::INTRO; }

  /// A launcher beside a chapter (not initialised) on a new object `name`.
  ChapterLauncher& launcher(const std::string& name, std::vector<ChapterStepConfig> steps) {
    // Left uninitialised, because initialising the chapter is part of what the launcher's Init is
    // tested for.
    Chapter& c = chapter(std::move(steps), name, false);
    auto* l = c.gameObject().addComponent<ChapterLauncher>();
    l->chapter = &c;
    return *l;
  }

  /// A manager on object "Manager"; its start (and so its Init) runs in the next frame.
  ChapterManager& manager() {
    GameObject* object = world().createGameObject("Manager", &testScene());
    return *object->addComponent<ChapterManager>();
  }

  /// The numbers of the steps the chapters executed: "[Chapter] ExecuteNextChapter - TYPEn/count"
  /// followed by the step's "-- currenty chapter step type" line (a step past the end bound gets
  /// the first line only).
  std::vector<std::string> stepsExecuted() const {
    std::vector<std::string> out;
    const std::vector<std::string> lines =
        linesStartingWith({"[Chapter] ExecuteNextChapter - ", "-- currenty chapter step type: "});
    // Only a line with a follower can make a pair, so the loop stops one short; written as i + 1,
    // the bound also holds for an empty log.
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
      if (!lines[i].starts_with("[Chapter]") || !lines[i + 1].starts_with("-- ")) continue;
      // For RESUME2/4 the walk goes back from the slash over the digits and yields 2. A step type
      // ending in a digit would run into the number.
      const std::size_t slash = lines[i].rfind('/');
      std::size_t digits = slash;
      while (digits > 0 && std::isdigit(static_cast<unsigned char>(lines[i][digits - 1])) != 0) --digits;
      out.push_back(lines[i].substr(digits, slash - digits));
    }
    return out;
  }

  // Chapters made of these steps run to their end inside the launch, without a frame, so the step
  // log is complete when it returns.
  static std::vector<ChapterStepConfig> resumes(int count) {
    return std::vector<ChapterStepConfig>(static_cast<std::size_t>(count), step(types::RESUME));
  }
};

TEST_F(ChapterManagerTest, InitLaunchesTheTablesLastEntryForTheEpisode) {
  struct Case {
    const char* name;
    // The index picks one of the three launchers made for the case, and several entries may name
    // the same episode.
    std::vector<std::pair<Episode, int>> table; // episode, launcher index
    int chapBuild;                              // -1: none
    Episode episodeToLaunch;
    int launched; // -1: none
  };
  const Case cases[] = {
      {"two entries for the introduction launch the second",
       {{Episode::INTRO, 0}, {Episode::INTRO, 1}},
       -1,
       Episode::INTRO,
       1},
      {"the entry replaces the editor's launcher", {{Episode::INTRO, 0}}, 2, Episode::INTRO, 0},
      {"without a match the editor's launcher stays", {{Episode::EP_01, 0}}, 2, Episode::INTRO, 2},
      {"another episode to launch",
       {{Episode::INTRO, 0}, {Episode::EP_02, 1}, {Episode::EP_03, 2}},
       -1,
       Episode::EP_02,
       1},
      {"nothing to launch", {{Episode::EP_01, 0}}, -1, Episode::INTRO, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clearLog();
    ChapterStaticManager::episodeToLaunch = c.episodeToLaunch;
    // A PAUSE step holds a started chapter open, so isChapterRunning still tells afterwards which
    // launcher was used.
    const std::vector<ChapterLauncher*> launchers{&launcher("L0", {step(types::PAUSE)}),
                                                  &launcher("L1", {step(types::PAUSE)}),
                                                  &launcher("L2", {step(types::PAUSE)})};
    ChapterManager& m = manager();
    // Filled after addComponent but before the frame in which the manager's Init reads it.
    for (const auto& [episode, index] : c.table)
      m.Chapters.push_back(TupleChapter{episode, launchers[std::size_t(index)]});
    if (c.chapBuild >= 0) m.chapBuild = launchers[std::size_t(c.chapBuild)];
    run();

    const std::vector<std::string> lines =
        linesStartingWith({"ChapterManager Init", "launchChapter", "CHAPTER MANAGER"});
    if (c.launched < 0) {
      EXPECT_THAT(lines, ElementsAre("ChapterManager Init",
                                     "CHAPTER MANAGER : launchChapter without a chapter launcher, nothing launched"));
      EXPECT_EQ(m.currentChapter.get(), nullptr);
    } else {
      const std::string name = "L" + std::to_string(c.launched);
      EXPECT_THAT(lines, ElementsAre("ChapterManager Init", "launchChapter " + name));
      EXPECT_EQ(m.currentChapter.get(), launchers[std::size_t(c.launched)]);
      // The launched entry is also written to chapBuild: in the second case index 0 replaces the
      // editor's index 2.
      EXPECT_EQ(m.chapBuild.get(), launchers[std::size_t(c.launched)]);
    }
    for (std::size_t i = 0; i < launchers.size(); ++i)
      EXPECT_EQ(launchers[i]->chapter->isChapterRunning(), static_cast<int>(i) == c.launched) << i;
  }
}

TEST_F(ChapterManagerTest, ALaunchReadiesTheLevelManagerRecentresAndStartsAtStepZero) {
  ChapterLauncher& l = launcher("Intro", {load({"A"}), step(types::PAUSE)});
  EXPECT_EQ(world().findObjectOfType<LevelManager>(), nullptr);
  // Taken as a base, so that only the recentring done by the launch is counted.
  const int recentred = world().headset().recenterCount();

  ChapterManager& m = manager();
  // Called before any frame, so the manager's own start has not run and adds nothing to the lines
  // checked below.
  m.launchChapter(&l);
  LevelManager* levels = world().findObjectOfType<LevelManager>();
  ASSERT_NE(levels, nullptr) << "created by the launch";
  EXPECT_TRUE(levels->IsInitialized());
  EXPECT_EQ(world().headset().recenterCount(), recentred + 1);
  EXPECT_THAT(linesStartingWith({"launchChapter", "[Chapter] StartChapter"}),
              ElementsAre("launchChapter Intro", "[Chapter] StartChapter : step 0"));
  // The load step needs frames. The chapter stops playing on reaching PAUSE, by which time A has
  // to be loaded.
  runUntil([&] { return !l.chapter->isPlaying(); });
  EXPECT_THAT(loadedScenes(), ElementsAre("Test", "A"));
}

// The launcher's step bounds are honoured: they exist to replay part of an episode, and the reset
// that launchChapterFromBeginning makes would mean nothing otherwise.
TEST_F(ChapterManagerTest, LaunchesRunTheLaunchersStepBounds) {
  struct Case {
    const char* name;
    int begin;
    int end;
    std::vector<std::string> steps;
  };
  // Bounds count from 0 and include the end, while the log counts from 1: bounds 1 and 2 run the
  // steps logged as 2 and 3. An end of 0 means no end, so bounds 2 and 0 run 3 and 4. Bounds
  // outside the list are cut to it, and a range that comes out empty runs nothing.
  const Case cases[] = {
      {"defaults: the whole chapter", 0, 0, {"1", "2", "3", "4"}},
      {"a range", 1, 2, {"2", "3"}},
      {"from a step to the end", 2, 0, {"3", "4"}},
      {"a start before the first step", -3, 1, {"1", "2"}},
      {"an end past the list", 0, 99, {"1", "2", "3", "4"}},
      {"a start past the list", 9, 0, {}},
      {"an end before the start", 2, 1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clearLog();
    ChapterLauncher& l = launcher(std::string("L_") + c.name, resumes(4));
    l.stepBegin = c.begin;
    l.stepEnd = c.end;
    l.Init();
    EXPECT_THAT(stepsExecuted(), ElementsAreArray(c.steps));
    // Holds for the empty ranges too: a chapter with nothing to run must not stay marked as
    // running.
    EXPECT_FALSE(l.chapter->isChapterRunning());
  }
}

TEST_F(ChapterManagerTest, LaunchFromTheBeginningResetsTheBounds) {
  ChapterLauncher& l = launcher("Episode", resumes(4));
  // These bounds alone would run just the third step, so four logged steps show that the reset
  // came before the start.
  l.stepBegin = 2;
  l.stepEnd = 2;
  ChapterManager& m = manager();
  m.launchChapterFromBeginning(&l);
  EXPECT_EQ(l.stepBegin, 0);
  EXPECT_EQ(l.stepEnd, 0);
  EXPECT_EQ(m.currentChapter.get(), &l);
  EXPECT_THAT(stepsExecuted(), ElementsAre("1", "2", "3", "4"));
  // The prefix also matches plain launchChapter lines, so this shows that launching from the
  // beginning does not log an ordinary launch as well.
  EXPECT_THAT(linesStartingWith({"launchChapter"}), ElementsAre("launchChapterFromBeginning Episode"));
}

TEST_F(ChapterManagerTest, ALauncherLaunchedAgainRestartsItsChapterWithoutASecondInit) {
  ChapterLauncher& l = launcher("Intro", {load({"A"}), step(types::PAUSE)});
  l.Init();
  ASSERT_EQ(l.chapter->runningCount, 1);
  // No frame has run, so the load step of the first launch is still waiting when the second launch
  // starts. That is why the running count goes from 1 to 2.
  l.Init();
  EXPECT_THAT(linesStartingWith({"[Chapter] StartChapter"}),
              ElementsAre("[Chapter] StartChapter : step 0", "[Chapter] StartChapter : step 0"));
  EXPECT_EQ(l.chapter->runningCount, 2) << "the first launch's load step goes on";
  // A second subscription would make the chapter handle each pause message twice.
  EXPECT_EQ(MessageBus::dispatcher<OnPauseChapterMessage>()->listenerReferences.size(), 1u) << "one Init";
  EXPECT_EQ(world().headset().recenterCount(), 2);
}

TEST_F(ChapterManagerTest, ALauncherWithoutAChapterStillReadiesTheLevelsAndTheHeadset) {
  GameObject* object = world().createGameObject("Empty", &testScene());
  auto* l = object->addComponent<ChapterLauncher>();
  // The missing chapter is reported as an error but does not stop the rest of the launch.
  l->Init();
  EXPECT_THAT(messages(LogLevel::Error), ElementsAre("ChapterLauncher Empty: no chapter to start"));
  EXPECT_TRUE(LevelManager::Instance()->IsInitialized());
  EXPECT_EQ(world().headset().recenterCount(), 1);
}

TEST_F(ChapterManagerTest, PlaybackControlsActOnTheCurrentChapter) {
  GameObject* sparks = world().createGameObject("Sparks", &testScene());
  auto* particles = sparks->addComponent<ParticleSystem>();
  TimelinePlayer& director = player("Director", 10.0);
  ChapterLauncher& l = launcher("Intro", {play(director), step(types::PAUSE)});
  ChapterLauncher& other = launcher("Other", {step(types::PAUSE)});
  ChapterManager& m = manager();
  m.Chapters.push_back(TupleChapter{Episode::INTRO, &l});
  // The table entry matches because episodeToLaunch is INTRO unless a test changes it.
  run(); // the manager's start launches the introduction
  ASSERT_EQ(m.currentChapter.get(), &l);
  other.Init(); // a chapter running beside it is not the current one
  ASSERT_TRUE(particles->isPlaying());

  std::vector<std::string> seen;
  // Reading the particle state inside the listener shows the order: on a pause the particles must
  // still be playing when the event arrives.
  m.EventOnPause.addListener([&] {
    seen.push_back(std::string("pause event, particles ") + (particles->isPlaying() ? "playing" : "paused"));
  });
  m.EventOnPlay.addListener(
      [&] { seen.push_back(std::string("play event, particles ") + (particles->isPlaying() ? "playing" : "paused")); });

  m.PlayPause(false);
  EXPECT_EQ(director.state(), PlayState::Paused);
  EXPECT_TRUE(particles->isPaused());
  m.PlayPause(true);
  EXPECT_TRUE(particles->isPlaying());
  EXPECT_THAT(seen, ElementsAre("pause event, particles playing", "play event, particles paused"))
      << "the events come first";

  director.setTime(5.0);
  m.Rewind();
  // Rewind goes back 0.3 s and its result is rounded to float, so it is compared with 4.7f widened
  // to double. The forward step then returns to 5 only within rounding, hence the tolerance.
  EXPECT_DOUBLE_EQ(director.time(), static_cast<double>(4.7f));
  m.FastForward();
  EXPECT_NEAR(director.time(), 5.0, 1e-6);
  m.RestartCurrentChapter();
  EXPECT_DOUBLE_EQ(director.time(), 0.0);

  clearLog();
  seen.clear();
  // Moving to the next step also presses play, which is why one more play event comes although
  // nothing was paused.
  m.GoToNextStepOfCurrentChapter();
  EXPECT_THAT(linesStartingWith({"CHAPTER MANAGER", "RestartCurrentChapter", "[Chapter] ExecuteNextChapter"}),
              ElementsAre("CHAPTER MANAGER : GoToNextStepOfCurrentChapter", "[Chapter] ExecuteNextChapter - PAUSE2/2"));
  EXPECT_THAT(seen, ElementsAre("play event, particles playing"));
  EXPECT_FALSE(l.chapter->isPlaying()) << "the introduction reached its PAUSE step";
  // This chapter was waiting at its own PAUSE step before the controls were used, so not playing
  // but still running is its unchanged state.
  EXPECT_FALSE(other.chapter->isPlaying());
  EXPECT_TRUE(other.chapter->isChapterRunning()) << "untouched";
}

TEST_F(ChapterManagerTest, ControlsWithoutALaunchedChapterOnlyWarn) {
  // No frame runs in this test, so the manager's start does not launch anything.
  ChapterManager& m = manager();
  int plays = 0;
  m.EventOnPlay.addListener([&] { ++plays; });
  m.PlayPause(true);
  m.PlayPause(false);
  m.RestartCurrentChapter();
  m.GoToNextStepOfCurrentChapter();
  m.GoToPreviousStepOfCurrentChapter();
  m.Rewind();
  m.FastForward();
  EXPECT_EQ(plays, 3) << "PlayPause(true), and the next and previous controls";
  const std::vector<std::string> warnings = messages(LogLevel::Warning);
  // Seven calls give nine warnings, since the next and previous controls also go through PlayPause
  // and warn twice each. Index 2 is therefore the restart, 3 to 6 belong to the two step controls,
  // 7 is the rewind and 8 the fast forward.
  ASSERT_EQ(warnings.size(), 9u);
  EXPECT_EQ(warnings[0], "CHAPTER MANAGER : PlayPause ignored: no chapter is launched");
  EXPECT_EQ(warnings[2], "CHAPTER MANAGER : RestartCurrentChapter ignored: no chapter is launched");
  EXPECT_EQ(warnings[8], "CHAPTER MANAGER : FastForward ignored: no chapter is launched");
}

// --- The episode restart --------------------------------------------------------------------

class RestartTest : public ChapterManagerTest {
protected:
  // main_ is a reference, so the scene has to be made here. What the constructor places in it
  // survives the restart, which unloads the other scenes.
  RestartTest() : main_(world().scenes().createLoadedScene("main")) {
    story_ = &player("Story", 10.0, WrapMode::Hold, true, &main_);
    ep01_ = &player("TL_LAUNCH_EP01", 5.0, WrapMode::Hold, false, &main_);
    // Three players share this name, made in the order inactive, active, active. The restart is
    // expected to take the first active one, so the order of creation matters.
    TimelinePlayer& hidden = player("TL_LAUNCH_EP02", 5.0, WrapMode::Hold, false, &main_);
    hidden.gameObject().setActive(false);
    hidden_ = &hidden;
    ep02_ = &player("TL_LAUNCH_EP02", 5.0, WrapMode::Hold, false, &main_);
    ep02Twin_ = &player("TL_LAUNCH_EP02", 5.0, WrapMode::Hold, false, &main_);
    GameObject* music = world().createGameObject("MUSIC_Loop", &main_);
    music_ = music->addComponent<AudioSource>();
    music_->loop = true;
    music_->play();
    version_ = world().createGameObject("BuildVersionInfo", &main_);
    for (const char* name : {"Resume", "Quit"}) {
      GameObject* object = world().createGameObject(name, &main_);
      object->addComponent<UIVRButton>();
      buttons_.push_back(object);
    }
    levels().LoadLevel("A", LoadSceneMode::Additive);
    levels().LoadLevel("B", LoadSceneMode::Additive);
    // Loading takes frames, so the constructor waits for the level asked for last. The lines
    // logged on the way are then dropped, so that each test sees only its own.
    EXPECT_TRUE(runUntil([&] { return levels().IsLevelLoaded("B"); }));
    clearLog();
  }

  /// The players that play, by object name.
  std::vector<std::string> playing() {
    // The twin gets a suffix in this list, since it has the same name as the player that should be
    // chosen before it.
    std::vector<std::string> out;
    for (TimelinePlayer* p : {story_, ep01_, hidden_, ep02_, ep02Twin_})
      if (p->state() == PlayState::Playing) out.push_back(p->gameObject().name() + (p == ep02Twin_ ? " twin" : ""));
    return out;
  }

  Scene& main_;
  TimelinePlayer* story_ = nullptr;
  TimelinePlayer* ep01_ = nullptr;
  TimelinePlayer* hidden_ = nullptr;
  TimelinePlayer* ep02_ = nullptr;
  TimelinePlayer* ep02Twin_ = nullptr;
  AudioSource* music_ = nullptr;
  GameObject* version_ = nullptr;
  std::vector<GameObject*> buttons_;
};

TEST_F(RestartTest, RestartKeepsOnlyMainStopsTheStoryAndPlaysTheEpisodesLaunchTimeline) {
  struct Case {
    Episode episode;
    std::vector<std::string> playing;
  };
  const Case cases[] = {
      {Episode::INTRO, {}},
      {Episode::EP_01, {"TL_LAUNCH_EP01"}},
      {Episode::EP_02, {"TL_LAUNCH_EP02"}}, // the first active one: not the inactive one, not its twin
      {Episode::EP_03, {}},                 // no such timeline
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.episode));
    // Each case starts from a story in full swing.
    if (loadedScenes().size() == 1) {
      levels().LoadLevel("A", LoadSceneMode::Additive);
      ASSERT_TRUE(runUntil([&] { return levels().IsLevelLoaded("A"); }));
    }
    // From here to the buttons, puts back what the previous case's restart changed, so that the
    // cases do not depend on their order.
    for (TimelinePlayer* p : {ep01_, ep02_, ep02Twin_}) p->stop();
    story_->play();
    music_->setEnabled(true);
    music_->mute = false;
    version_->setActive(true);
    for (GameObject* button : buttons_) button->setActive(true);

    // Timelines, buttons, version object and music change within this call, so they are checked
    // before a frame runs. The scenes are checked only after run, because their unloading needs a
    // frame.
    ChapterStaticManager::RestartProject(c.episode);
    for (GameObject* button : buttons_) EXPECT_FALSE(button->activeSelf()) << button->name();
    EXPECT_THAT(playing(), ElementsAreArray(c.playing));
    EXPECT_FALSE(version_->activeSelf());
    EXPECT_TRUE(music_->mute);
    EXPECT_FALSE(music_->enabled());
    run();
    EXPECT_THAT(loadedScenes(), ElementsAre("main"));
    EXPECT_FALSE(levels().IsLevelLoaded("A")) << "forgotten: a later load step loads it again";
  }
  // Neither the introduction nor EP_03 has a launch timeline here, and a restart that finds none
  // goes on without a warning.
  EXPECT_THAT(messages(LogLevel::Warning), IsEmpty());
}

TEST_F(RestartTest, TheManagersRestartGoesBackToTheIntroduction) {
  ChapterManager& m = manager();
  m.RestartProject();
  EXPECT_THAT(linesStartingWith({"RestartProject"}), ElementsAre("RestartProject"));
  // The story has been stopped and the introduction has no launch timeline, so nothing plays.
  EXPECT_THAT(playing(), IsEmpty());
  // The manager was placed in the Test scene, which is unloaded by the end of this frame, so m is
  // not used afterwards.
  run();
  EXPECT_THAT(loadedScenes(), ElementsAre("main"));
}

TEST_F(RestartTest, FastLaunchRestartsAtItsEpisode) {
  auto* fast = version_->addComponent<FastLaunch>();
  // The restart hides the object that carries this component, yet the later launches still work
  // because they are called directly. No frame runs between them, so each restart also has to stop
  // the timeline started by the one before.
  fast->LaunchEp2();
  EXPECT_THAT(playing(), ElementsAre("TL_LAUNCH_EP02"));
  fast->LaunchEp1();
  EXPECT_THAT(playing(), ElementsAre("TL_LAUNCH_EP01"));
  fast->LaunchEp3();
  EXPECT_THAT(playing(), IsEmpty());
}

TEST_F(RestartTest, UnloadAllLevelsKeepsMainAndTouchesNothingElse) {
  // Unlike RestartProject this only unloads: the story plays on and the version object stays
  // shown.
  ChapterStaticManager::UnloadAllLevels();
  run();
  EXPECT_THAT(loadedScenes(), ElementsAre("main"));
  EXPECT_THAT(playing(), ElementsAre("Story"));
  EXPECT_TRUE(version_->activeSelf());
}

TEST_F(ChapterManagerTest, RestartSkipsMissingOptionalObjects) {
  struct Case {
    const char* name;
    bool musicObject;
    bool musicSource;
    bool version;
    bool notFoundLine;
  };
  const Case cases[] = {
      {"no loop music object", false, false, true, true},
      {"a loop music object without a source", true, false, true, true},
      {"no version info", true, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The old world goes first; assigning alone would build the new one while the old still
    // existed.
    world_.reset();
    world_ = std::make_unique<World>();
    // The new world has a log of its own, so capturing has to be switched on again for
    // linesStartingWith to find anything.
    world().log().setCapture(true);
    Scene& main = world().scenes().createLoadedScene("main");
    TimelinePlayer& launch = player("TL_LAUNCH_EP03", 1.0, WrapMode::Hold, false, &main);
    if (c.musicObject) {
      GameObject* music = world().createGameObject("MUSIC_Loop", &main);
      if (c.musicSource) music->addComponent<AudioSource>();
    }
    if (c.version) world().createGameObject("BuildVersionInfo", &main);
    ChapterStaticManager::RestartProject(Episode::EP_03);
    EXPECT_EQ(launch.state(), PlayState::Playing) << "the restart went on";
    // An object without a source gives the same line as no object at all, and each restart logs it
    // once at most.
    EXPECT_EQ(linesStartingWith({"MUSIC_Loop not found"}).size(), c.notFoundLine ? 1u : 0u);
  }
}

} // namespace
} // namespace zoq::game::story_test
