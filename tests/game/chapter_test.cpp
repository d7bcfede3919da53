/*
 * Drives whole chapters and checks how one step hands over to the next. StartChapter executes
 * steps until one has to be waited for; that step's completion, often in a later frame, advances
 * the chapter again, and a PAUSE step halts it until Resume. Many assertions read the captured
 * log, because its lines show which steps started, in what order and in which frame. Further tests
 * cover the playback controls, the read-outs, the events and the lifetime of a chapter, and the
 * last one runs a chapter loaded from project files.
 */
#include "story_fixture.hpp"

#include "zoq/game/core/message_bus.hpp"

#include <gmock/gmock.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zoq::game::story_test {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

class ChapterTest : public StoryTest {
protected:
  ChapterTest() {
    addLevels({"A", "B"});
    levels(); // initialised, as the chapter launcher does
  }

  /// The advance and completion lines, each tagged "start" when written inside StartChapter (frame
  /// 0) and "later" otherwise.
  std::vector<std::string> advances() {
    std::vector<std::string> out;
    for (const LogRecord& r : world().log().captured()) {
      const std::string_view text = r.message;
      if (!text.starts_with("[Chapter] ExecuteNextChapter - ") && !text.starts_with("Chapter complete")) continue;
      // Frame 0 lasts until the first run, so the tag is right only in tests that call
      // StartChapter before running a frame.
      std::string line = std::string(r.frame == 0 ? "start " : "later ") + r.message;
      const std::string prefix = "[Chapter] ExecuteNextChapter - ";
      // Turns "start [Chapter] ExecuteNextChapter - RESUME1/3" into "start RESUME1/3". Completion
      // lines lack the prefix and pass unchanged.
      if (const std::size_t at = line.find(prefix); at != std::string::npos) line.erase(at, prefix.size());
      out.push_back(line);
    }
    return out;
  }

  std::vector<std::string> stepTypesExecuted() const { return linesStartingWith({"-- currenty chapter step type: "}); }

  // Also returns when the limit is reached, so a caller that needs the chapter to have ended must
  // check isChapterRunning itself.
  void settle(const Chapter& c) {
    runUntil([&] { return !c.isChapterRunning(); }, 200);
  }

  static std::vector<ChapterStepConfig> resumes(int count) {
    return std::vector<ChapterStepConfig>(static_cast<std::size_t>(count), step(types::RESUME));
  }
};

// LOAD_PREFAB is given no templates and the other two complete on execution, so three rounds of
// advance, execute and complete fit into a single call. The advance lines number steps from 1
// while StartChapter takes an index from 0. The 0 at the end of the last line is the number of
// steps still running.
TEST_F(ChapterTest, InstantStepsRunToTheEndWithinStartChapter) {
  Chapter& c = chapter({step(types::RESUME), step(types::WAIT_GAME_EVENT), step(types::LOAD_PREFAB)});
  c.StartChapter(0, 0);
  EXPECT_FALSE(c.isChapterRunning());
  EXPECT_THAT(linesStartingWith({"[Chapter]", "-- ", "Chapter complete"}),
              ElementsAre("[Chapter] StartChapter : step 0", "[Chapter] ExecuteNextChapter - RESUME1/3",
                          "-- currenty chapter step type: RESUME", "[Chapter] CurrentStep_OnComplete",
                          "[Chapter] ExecuteNextChapter - WAIT_GAME_EVENT2/3",
                          "-- currenty chapter step type: WAIT_GAME_EVENT", "[Chapter] CurrentStep_OnComplete",
                          "[Chapter] ExecuteNextChapter - LOAD_PREFAB3/3", "-- currenty chapter step type: LOAD_PREFAB",
                          "[Chapter] CurrentStep_OnComplete", "Chapter complete0"));
}

struct OrderCase {
  const char* name;
  // A function and not a list, because the timeline configs refer to players in the running test's
  // world, which does not exist yet when the table is built.
  std::function<std::vector<ChapterStepConfig>(ChapterTest&)> steps;
  std::vector<std::string> advances;
  std::vector<std::string> loaded; // scenes loaded once all is done
};

class ChapterOrder : public ChapterTest, public ::testing::WithParamInterface<OrderCase> {
public:
  // The table builds its players through the fixture.
  TimelinePlayer& makePlayer(const std::string& name, double duration) { return player(name, duration); }
};

TEST_P(ChapterOrder, CompletionOrder) {
  const OrderCase& c = GetParam();
  Chapter& sequencer = chapter(c.steps(*this));
  sequencer.StartChapter(0, 0);
  // A chapter can end before its non-waiting loads do, so the level manager and the scene
  // operations must settle too before the scenes are compared.
  runUntil([&] { return !sequencer.isChapterRunning() && !levels().IsLoading() && !world().scenes().busy(); }, 200);
  EXPECT_EQ(advances(), c.advances);
  EXPECT_EQ(loadedScenes(), c.loaded);
  EXPECT_EQ(sequencer.runningCount, 0);
}

// The tags show where control left StartChapter. In the first case P1 and P2 do not hold the
// chapter but P3 does, so step 4 follows about 0.1 seconds later. The final 0 shows that the
// non-waiting steps no longer count as running, although P1 and P2 last 10 seconds. Between the
// two cases that load A and B and then resume, only the wait flag differs, and it moves step 2
// from start to later.
INSTANTIATE_TEST_SUITE_P(
    Chapter, ChapterOrder,
    ::testing::Values(
        OrderCase{"ANonWaitingRunStartsUpToTheFirstWaitingStep",
                  [](ChapterTest& fixture) {
                    // The table works with the base type. The cast reaches the public makePlayer
                    // and holds because CompletionOrder passes itself, a ChapterOrder.
                    auto& self = static_cast<ChapterOrder&>(fixture);
                    return std::vector<ChapterStepConfig>{ChapterTest::play(self.makePlayer("P1", 10.0), false),
                                                          ChapterTest::play(self.makePlayer("P2", 10.0), false),
                                                          ChapterTest::play(self.makePlayer("P3", 0.1), true),
                                                          ChapterTest::step(types::RESUME)};
                  },
                  {"start PLAY_TIMELINES1/4", "start PLAY_TIMELINES2/4", "start PLAY_TIMELINES3/4", "later RESUME4/4",
                   "later Chapter complete0"},
                  {"Test"}},
        OrderCase{"ANonWaitingLoadLetsTheChapterOnAndLoadsBehindIt",
                  [](ChapterTest&) {
                    return std::vector<ChapterStepConfig>{ChapterTest::load({"A", "B"}, false),
                                                          ChapterTest::step(types::RESUME)};
                  },
                  {"start LOAD_LEVELS1/2", "start RESUME2/2", "start Chapter complete0"},
                  {"Test", "A", "B"}},
        OrderCase{"AWaitingLoadHoldsTheChapterUntilItsLastLevel",
                  [](ChapterTest&) {
                    return std::vector<ChapterStepConfig>{ChapterTest::load({"A", "B"}, true),
                                                          ChapterTest::step(types::RESUME)};
                  },
                  {"start LOAD_LEVELS1/2", "later RESUME2/2", "later Chapter complete0"},
                  {"Test", "A", "B"}},
        OrderCase{"AWaitingUnloadHoldsTheChapterUntilItsScenesAreGone",
                  [](ChapterTest&) {
                    return std::vector<ChapterStepConfig>{ChapterTest::load({"A", "B"}, true),
                                                          ChapterTest::unload({"A"}, true),
                                                          ChapterTest::step(types::RESUME)};
                  },
                  {"start LOAD_LEVELS1/3", "later UNLOAD_LEVELS2/3", "later RESUME3/3", "later Chapter complete0"},
                  {"Test", "B"}}),
    [](const ::testing::TestParamInfo<OrderCase>& test) { return std::string(test.param.name); });

TEST_F(ChapterTest, AWaitingUnloadCompletesInTheFrameItsSceneGoes) {
  Chapter& c = chapter({load({"A"}), unload({"A"}), step(types::RESUME)});
  c.StartChapter(0, 0);
  // Stops once the unload step has begun. The type check is needed because the load step before it
  // also gives a running count of 1.
  runUntil([&] { return c.runningCount == 1 && c.GetCurrentConfig()->type == types::UNLOAD_LEVELS; });
  EXPECT_THAT(loadedScenes(), ElementsAre("Test", "A"));
  // This one frame removes the scene, completes the unload, runs the RESUME step and ends the
  // chapter.
  run();
  EXPECT_THAT(loadedScenes(), ElementsAre("Test"));
  EXPECT_FALSE(c.isChapterRunning());
}

TEST_F(ChapterTest, PauseStepHaltsUntilResume) {
  Chapter& c = chapter({step(types::RESUME), step(types::PAUSE), step(types::LOAD_PREFAB), step(types::RESUME)});
  c.StartChapter(0, 0);
  EXPECT_FALSE(c.isPlaying());
  EXPECT_TRUE(c.isChapterRunning());
  // The PAUSE step is logged like the others, but the chapter goes no further. It still counts as
  // running while it is not playing, so the two queries are not interchangeable.
  EXPECT_THAT(stepTypesExecuted().back(), "-- currenty chapter step type: PAUSE");
  EXPECT_EQ(c.runningCount, 0) << "a PAUSE step builds no step object";
  run(5);
  EXPECT_TRUE(c.isChapterRunning()) << "stands still";

  // Runs both remaining steps before returning, since they complete on execution.
  c.Resume();
  EXPECT_TRUE(c.isPlaying());
  EXPECT_FALSE(c.isChapterRunning());
  // The log length is the measure of doing nothing, as a step executed again would add lines.
  const std::size_t lines = messages().size();
  c.Resume();
  EXPECT_EQ(messages().size(), lines) << "a second Resume while playing does nothing";
  EXPECT_EQ(stepTypesExecuted().size(), 4u);
}

TEST_F(ChapterTest, PauseDoesNotHaltCompletions) {
  Chapter& c = chapter({load({"A"}), step(types::RESUME)});
  c.StartChapter(0, 0);
  // Clears the playing flag but leaves the load alone, whose completion still advances to the
  // RESUME step and ends the chapter. A PAUSE step differs in that it starts nothing that could
  // complete and move the chapter on.
  c.Pause();
  settle(c);
  EXPECT_FALSE(c.isChapterRunning()) << "the load's completion still advanced the chapter";
  EXPECT_FALSE(c.isPlaying());
}

TEST_F(ChapterTest, TheChapterMessagesPauseAndResume) {
  Chapter& c = chapter({step(types::PAUSE), step(types::RESUME)});
  c.StartChapter(0, 0);
  ASSERT_FALSE(c.isPlaying());
  // The message takes effect before Publish returns, so the checks need no frame in between.
  MessageBus::Publish(OnResumeChapterMessage{});
  EXPECT_TRUE(c.isPlaying());
  EXPECT_FALSE(c.isChapterRunning());
  MessageBus::Publish(OnPauseChapterMessage{});
  EXPECT_FALSE(c.isPlaying());

  // Destroying the object must remove both subscriptions, or the bus would go on calling into a
  // chapter that is gone.
  world().destroyImmediate(&c.gameObject());
  EXPECT_TRUE(MessageBus::dispatcher<OnPauseChapterMessage>()->listeners.empty());
  EXPECT_TRUE(MessageBus::dispatcher<OnResumeChapterMessage>()->listeners.empty());
  MessageBus::Publish(OnResumeChapterMessage{}); // reaches nobody
}

struct BoundsCase {
  int start;
  // Index of the last step to run, inclusive; 0 sets no end bound.
  int end;
  std::vector<std::string> advances;
  std::size_t executed;
};

TEST_F(ChapterTest, StepBounds) {
  // Indices count from 0 and logged numbers from 1, so start 2 with end 3 executes RESUME3 and
  // RESUME4. A negative start behaves like 0, an end past the list runs to its last step, and
  // start 10 in a list of ten completes with nothing executed.
  const BoundsCase cases[] = {
      {0, 0, {}, 10},
      // Steps 2 and 3; the line for the step after them is written before the bound is checked.
      {2, 3, {"start RESUME3/10", "start RESUME4/10", "start RESUME5/10", "start Chapter complete0"}, 2},
      {3, 3, {"start RESUME4/10", "start RESUME5/10", "start Chapter complete0"}, 1},
      {9, 0, {"start RESUME10/10", "start Chapter complete0"}, 1},
      {8, 20, {"start RESUME9/10", "start RESUME10/10", "start Chapter complete0"}, 2}, // end past the list
      {-3, 0, {}, 10},                                                                  // start before the list
      {10, 0, {"start Chapter complete0"}, 0},
  };
  for (const BoundsCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.start) + ", " + std::to_string(c.end));
    clearLog();
    Chapter& sequencer = chapter(resumes(10), "Chapter" + std::to_string(c.start) + "_" + std::to_string(c.end));
    sequencer.StartChapter(c.start, c.end);
    EXPECT_FALSE(sequencer.isChapterRunning());
    // The two rows that run all ten steps leave the list empty and are checked by count and last
    // line alone.
    if (!c.advances.empty()) {
      EXPECT_EQ(advances(), c.advances);
    }
    EXPECT_EQ(stepTypesExecuted().size(), c.executed);
    EXPECT_EQ(advances().back(), "start Chapter complete0");
  }
}

TEST_F(ChapterTest, ChapterCompleteCountsTheStepsStillRunning) {
  TimelinePlayer& endless = player("Endless", 10.0, WrapMode::None); // completes only through cues
  Chapter& c = chapter({play(endless), step(types::RESUME)});
  c.StartChapter(0, 0);
  EXPECT_EQ(c.runningCount, 1);
  c.StartChapter(1, 0); // launched again further on: the earlier step is not stopped
  // The RESUME step ends the list while Endless, from the first launch, is still in the running
  // count, hence the 1.
  EXPECT_THAT(advances().back(), "start Chapter complete1");
}

TEST_F(ChapterTest, StepStartedAndFinishedOrder) {
  std::vector<std::string> hooks;
  Chapter::OnStepStartedEvent.Subscribe([&](const std::string& name) { hooks.push_back("started " + name); });
  Chapter::OnStepFinishedEvent.Subscribe([&] { hooks.push_back("finished"); });
  struct Case {
    const char* name;
    bool wait;
    std::vector<std::string> hooks;
  };
  // A non-waiting step completes while it is being executed, so its finish is reported before its
  // start. The name joins the chapter's and the player's, as in Story_Waiting. The RESUME step
  // that follows adds no entry in either row.
  const Case cases[] = {
      {"waiting", true, {"started Story_Waiting", "finished"}},
      {"not waiting", false, {"finished", "started Story_Eager"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    hooks.clear();
    TimelinePlayer& director = player(c.wait ? "Waiting" : "Eager", 0.1);
    Chapter& sequencer = chapter({play(director, c.wait), step(types::RESUME)}, "Story");
    sequencer.StartChapter(0, 0);
    settle(sequencer);
    EXPECT_EQ(hooks, c.hooks);
  }
}

TEST_F(ChapterTest, TimelineStepsCacheEffectsForThePlaybackControls) {
  GameObject* sparks = world().createGameObject("Sparks", &testScene());
  auto* playing = sparks->addComponent<ParticleSystem>();
  GameObject* hidden = world().createGameObject("Hidden", &testScene());
  hidden->setActive(false);
  hidden->addComponent<ParticleSystem>();
  GameObject* screen = world().createGameObject("Screen", &testScene());
  auto* video = screen->addComponent<VideoPlayer>();
  video->url = "movie.mp4";
  video->play();
  // Gives both effects a frame to get going, since the pause checks below would prove nothing if
  // they were not playing.
  run();
  ASSERT_TRUE(playing->isPlaying());
  ASSERT_TRUE(video->isPlaying());

  TimelinePlayer& director = player("Director", 10.0);
  Chapter& c = chapter({play(director), step(types::RESUME)});
  c.StartChapter(0, 0);
  EXPECT_EQ(c.particleSystemsCache.size(), 2u) << "inactive ones included";
  EXPECT_EQ(c.VideoPlayerCache.size(), 1u);

  c.PauseTimeLine();
  EXPECT_EQ(director.state(), PlayState::Paused);
  EXPECT_TRUE(playing->isPaused());
  EXPECT_TRUE(video->isPaused());

  c.PlayTimeLine();
  EXPECT_TRUE(playing->isPlaying());
  EXPECT_TRUE(video->isPlaying());
  EXPECT_EQ(director.state(), PlayState::Paused) << "the chapter manager resumes the timelines";

  // Jumps to the end of the 10-second timeline and resumes it, because PlayTimeLine left the
  // player paused and a paused player does not let its step complete. The completion then has to
  // empty both caches.
  director.setTime(10.0);
  director.resume();
  settle(c);
  EXPECT_THAT(c.particleSystemsCache, IsEmpty());
  EXPECT_THAT(c.VideoPlayerCache, IsEmpty());
}

TEST_F(ChapterTest, MovingTheRunningTimelines) {
  struct Case {
    const char* name;
    double from;
    void (Chapter::*move)();
    double to;
  };
  // The controls move by 0.3 seconds. Rewind from 0.1 would reach -0.2 and is held at 0, while
  // fast-forward from 9.9 reaches 10.2, beyond the duration of 10.0. The 4.7f must stay a float
  // literal: widened to double, it differs from 4.7 by more than EXPECT_DOUBLE_EQ accepts.
  const Case cases[] = {
      {"rewind stops at 0", 0.1, &Chapter::Rewind, 0.0},
      {"rewind", 5.0, &Chapter::Rewind, static_cast<double>(4.7f)}, // computed in single precision
      {"fast-forward goes past the end", 9.9, &Chapter::FastForward, 9.9 + 0.3},
      {"restart", 5.0, &Chapter::Restart, 0.0},
  };
  int made = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TimelinePlayer& director = player("Director" + std::to_string(++made), 10.0);
    Chapter& sequencer = chapter({play(director)});
    sequencer.StartChapter(0, 0);
    // No frame runs after this, so the control starts from exactly this time.
    director.setTime(c.from);
    (sequencer.*c.move)();
    EXPECT_DOUBLE_EQ(director.time(), c.to);
    EXPECT_EQ(director.state(), PlayState::Paused);
  }
}

TEST_F(ChapterTest, ReadOuts) {
  levels();
  TimelinePlayer& director = player("Director", 20.0, WrapMode::None);
  struct Case {
    const char* name;
    std::vector<ChapterStepConfig> steps;
    int frames; // run after the start
    const char* logStep;
    const char* stepName;
    const char* maxTime;
    const char* currentTime;
  };
  // LogStep counts from 0, so the unload step reads "1 / UNLOAD...". Two frames take that row from
  // loading A to unloading it. It has to come before the loading row, whose load of B is still
  // pending when that row ends.
  const Case cases[] = {
      // First: the level manager is idle.
      {"unloading", {load({"A"}), unload({"A"})}, 2, "1 / UNLOAD...", "loading...", "0.00", "0.00"},
      {"no steps", {}, 0, "", "-", "0.00", "0.00"},
      {"past the end", {step(types::RESUME)}, 0, "", "-", "0.00", "0.00"},
      {"loading", {load({"B"})}, 0, "0 / LOAD...", "loading...", "0.00", "0.00"},
      {"timeline", {play(director)}, 0, "0 / Director\ntime : 12.35", "Director", "20.00", "12.35"},
      {"another kind", {step(types::PAUSE)}, 0, "0", "loading...", "0.00", "0.00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Chapter& sequencer = chapter(c.steps, std::string("Chapter ") + c.name);
    sequencer.StartChapter(0, 0);
    run(c.frames);
    // Set after the frames so that playback cannot shift it. The read-outs round to two decimals,
    // which turns 12.345 into 12.35.
    director.setTime(12.345);
    EXPECT_EQ(sequencer.LogStep(), c.logStep);
    EXPECT_EQ(sequencer.GetStepName(), c.stepName);
    EXPECT_EQ(sequencer.GetMaxTimeString(), c.maxTime);
    EXPECT_EQ(sequencer.GetCurrentTimeString(), c.currentTime);
    // The config is null just where the step name is "-", that is with no steps or past the end.
    EXPECT_EQ(sequencer.GetCurrentConfig() != nullptr, std::string(c.stepName) != "-");
  }
}

TEST_F(ChapterTest, CalculateSecondsAddsUpTheTimelines) {
  TimelinePlayer& first = player("First", 10.0);
  TimelinePlayer& second = player("Second", 2.5);
  Chapter& c = chapter({play(first), load({"A"}), play(second)}, "Chapter", false);
  // The timelines give 10.0 + 2.5 = 12.5 seconds and the load adds nothing; 12.5 * 24 is 300 and
  // 12.5 * 60 is 750. The chapter is neither initialised nor started, so the sum has to come from
  // the configs alone.
  c.CalculateSeconds();
  EXPECT_THAT(messages(), ::testing::IsSupersetOf(
                              {"total time in seconds : 12.5", "frames at 24fps : 300", "frames at 60fps : 750"}));
}

TEST_F(ChapterTest, StopCurrentStepStopsEveryRunningStep) {
  TimelinePlayer& director = player("Director", 10.0);
  // The non-waiting load completes on execution and is no longer running when the stop comes, so
  // the single STOP STEP line belongs to the timeline.
  Chapter& c = chapter({load({"A"}, false), play(director)});
  c.StartChapter(0, 0);
  clearLog();
  c.StopCurrentStep();
  EXPECT_THAT(messages(), ElementsAre("STOP STEP : ChapterStepConfig"));
  EXPECT_EQ(director.state(), PlayState::Paused);
  EXPECT_EQ(c.runningCount, 1) << "stopped steps stay until they complete";
}

TEST_F(ChapterTest, GoToNextTimeLineDropsTheRunningStepsAndUnloadsTheLevels) {
  TimelinePlayer& endless = player("Endless", 10.0, WrapMode::None);
  // Loaded through the scene manager directly, so that the last check can tell the level manager's
  // scenes from others.
  const auto direct = world().scenes().loadSceneAsync("B", LoadSceneMode::Additive);
  Chapter& c = chapter({load({"A"}), play(endless), step(types::RESUME)});
  c.StartChapter(0, 0);
  // The timeline does not complete by itself, so settle runs to its limit and leaves the chapter
  // at that step with A loaded.
  settle(c);
  ASSERT_TRUE(c.isChapterRunning());
  ASSERT_THAT(loadedScenes(), ElementsAre("Test", "B", "A"));
  // A time away from 0 makes the reset visible.
  endless.setTime(4.0);
  clearLog();

  // The running steps are dropped before the chapter moves on, which is why the completion line
  // ends in 0 although the timeline never completed.
  c.GoToNextTimeLine();
  EXPECT_THAT(linesStartingWith({"Go To", "STOP STEP", "Chapter complete"}),
              ElementsAre("Go To Next TimeLine !", "STOP STEP : ChapterStepConfig", "Chapter complete0"));
  EXPECT_EQ(endless.state(), PlayState::Paused);
  EXPECT_EQ(endless.time(), 0.0);
  EXPECT_FALSE(c.isChapterRunning());
  run();
  EXPECT_THAT(loadedScenes(), ElementsAre("Test", "B")) << "only the levels the level manager loaded go";
}

TEST_F(ChapterTest, GoToPreviousTimelineEndsTheChapterAtTheCurrentStepAndRestarts) {
  TimelinePlayer& endless = player("Endless", 10.0, WrapMode::None);
  Chapter& c = chapter({play(endless), step(types::RESUME), step(types::RESUME)});
  c.StartChapter(0, 0);
  clearLog();
  c.GoToPreviousTimeline();
  EXPECT_THAT(linesStartingWith({"Go To", "STOP STEP", "MUSIC_Loop"}),
              ElementsAre("Go To Previous TimeLine !", "STOP STEP : ChapterStepConfig", "MUSIC_Loop not found"));
  // Unlike StopCurrentStep, which leaves a stopped step in the count, this call drops it as well.
  EXPECT_EQ(c.runningCount, 0);
  EXPECT_EQ(endless.state(), PlayState::Paused);
  c.ExecuteNextChapter();
  EXPECT_FALSE(c.isChapterRunning()) << "the end bound is the step it stood at";
}

TEST_F(ChapterTest, AnUninitialisedChapterRunsStepsWithoutKeepingThem) {
  // Without Init the chapter keeps no record of its running steps, yet the load's completion still
  // advances it to the second step. A load step can do without an owner here because its level
  // handlers hold it.
  Chapter& c = chapter({load({"A"}), step(types::RESUME)}, "Chapter", false);
  c.StartChapter(0, 0);
  EXPECT_FALSE(c.running.has_value());
  runUntil([&] { return stepTypesExecuted().size() == 2; });
  EXPECT_THAT(loadedScenes(), ElementsAre("Test", "A"));
  EXPECT_THAT(linesStartingWith({"Chapter complete"}), IsEmpty());
  EXPECT_FALSE(c.isChapterRunning());
}

TEST_F(ChapterTest, ALoadStepOutlivingItsChapterFinishesWithoutTouchingIt) {
  Chapter& c = chapter({load({"A", "B"}), step(types::RESUME)});
  c.StartChapter(0, 0);
  run();
  // Destroyed in mid-load. The step lives on through its level handlers and still loads B, but its
  // completion must not reach the chapter; the log confirms this, as the RESUME step is not
  // executed.
  world().destroyImmediate(&c.gameObject());
  runUntil([&] { return !levels().IsLoading(); });
  EXPECT_THAT(loadedScenes(), ElementsAre("Test", "A", "B"));
  EXPECT_THAT(stepTypesExecuted(), ElementsAre("-- currenty chapter step type: LOAD_LEVELS"));
}

TEST_F(ChapterTest, InitRunsOnce) {
  Chapter& c = chapter({step(types::PAUSE)});
  // A second Init, since chapter has already initialised the object unless told otherwise.
  // Subscribing again would make the count 2.
  c.Init();
  c.StartChapter(0, 0);
  EXPECT_EQ(MessageBus::dispatcher<OnPauseChapterMessage>()->listenerReferences.size(), 1u);
}

// Builds on the plain test world and not on StoryTest, because the scene and its objects come from
// the project files.
class ChapterContent : public zoq::testing::TestWorld {};

TEST_F(ChapterContent, AChapterWrittenInASceneFileRunsItsSteps) {
  const auto project = Project::open(std::filesystem::path(ZOQ_FIXTURES_DIR) / "story" / "chapter");
  project->install(world());
  project->start(world());
  run();

  auto* chapter = world().find("Story")->getComponent<Chapter>();
  ASSERT_NE(chapter, nullptr);
  // Has to abort on a wrong count, because the fixed indices 5 and 2 are used below.
  ASSERT_EQ(chapter->stepConfigs.size(), 6u);
  const ChapterStepConfig& last = chapter->stepConfigs[5];
  EXPECT_EQ(last.type, types::RESUME);
  EXPECT_EQ(last.nextConfigType, types::PAUSE);
  EXPECT_EQ(last.gameEvent, "unused");
  EXPECT_FLOAT_EQ(last.timelineFrom, 1.5f);
  EXPECT_TRUE(last.waitCompleteBeforeContinue) << "the default";
  // The reference written in the file must resolve to the very component in the scene, or the step
  // would drive a different player.
  EXPECT_EQ(chapter->stepConfigs[2].playableDirector.get(), world().find("Director")->getComponent<TimelinePlayer>());

  // The level manager is set up before the chapter, as in ChapterTest, so that load steps find it
  // ready.
  LevelManager::Instance()->Init();
  chapter->Init();
  chapter->StartChapter(0, 0);
  // The bound turns a chapter that never reaches its PAUSE step into a failed assertion instead of
  // a hang.
  for (int i = 0; i < 100 && chapter->isPlaying(); ++i) run();
  ASSERT_FALSE(chapter->isPlaying()) << "stopped at the PAUSE step";
  EXPECT_NE(world().find("Lantern(Clone)"), nullptr);
  EXPECT_NE(world().find("Tree"), nullptr);

  chapter->Resume();
  EXPECT_FALSE(chapter->isChapterRunning());
  // Resume ends the chapter within the call, but the scene's objects go with a later frame, so the
  // tree is looked for after one.
  run();
  EXPECT_EQ(world().find("Tree"), nullptr) << "the forest went";
}

} // namespace
} // namespace zoq::game::story_test
