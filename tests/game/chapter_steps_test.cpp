/*
 * Runs single chapter steps without a Chapter around them and checks when they report completion
 * and what they leave in the world. A step is built from a ChapterStepConfig and started with
 * Execute. Load steps then complete from the level manager's events, while unload and timeline
 * steps that have to wait are driven by hand, one Update after a frame. Level events and
 * completions go into one shared journal, so a single comparison checks both what happened and in
 * which order.
 */
#include "story_fixture.hpp"

#include "zoq/game/timeline_bindings/timeline_controller.hpp"
#include "zoq/game/timeline_bindings/timeline_data.hpp"

#include <gmock/gmock.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace zoq::game::story_test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

class ChapterStepsTest : public StoryTest {
protected:
  ChapterStepsTest() { addLevels({"A", "B", "C"}); }

  /// Notes the level manager's events in `journal` (before any step hears of them).
  void watchLevels() {
    levels().OnLevelLoaded.Subscribe([this](const std::string& id) { journal.push_back("loaded " + id); });
    levels().OnLoadLevelFailed.Subscribe([this](const std::string& id) { journal.push_back("failed " + id); });
  }

  // Subscribes to OnComplete before handing the step out, so a completion reported inside Execute
  // is caught too. The handler captures the fixture and not the step, so it adds no owner; the
  // keep-alive test below relies on that.
  template <class Step>
  std::shared_ptr<Step> make(ChapterStepConfig config) {
    auto made = std::make_shared<Step>(std::move(config));
    made->OnComplete.Subscribe([this](ChapterStep&) { journal.push_back("complete"); });
    return made;
  }

  /// Runs frames, updating `updated` after each one as the chapter would, until it completes.
  bool runSteps(ChapterStep& updated, int limit = 50) {
    // Checks before running a frame, so a step that finished inside Execute costs none. Inside the
    // loop, run moves the time first and Update then sees the new value.
    for (int i = 0; i < limit; ++i) {
      if (completions() > 0) return true;
      run();
      updated.Update();
    }
    // Covers a completion in the last permitted Update, which the check at the top of the loop no
    // longer reaches.
    return completions() > 0;
  }

  // Matches whole entries, so "loaded A" is not counted. A step that reports twice gives 2, which
  // lets a test tell once from twice.
  int completions() const { return static_cast<int>(std::count(journal.begin(), journal.end(), "complete")); }

  std::vector<std::string> journal;
};

// --- Load levels ----------------------------------------------------------------------------------

struct LoadCase {
  const char* name;
  std::vector<std::string> loadedBefore;    // loaded through the manager before the step
  std::vector<std::string> requestedBefore; // asked of the manager in the step's frame, before it
  std::vector<std::string> ids;
  bool wait;
  std::vector<std::string> journal; // manager events and the step's completion, once all is done
  std::vector<std::string> builds;  // scenes built, the set-up's included
};

class LoadLevelStep : public ChapterStepsTest, public ::testing::WithParamInterface<LoadCase> {};

// Prepares the manager in two stages. The loads in loadedBefore finish before the journal listens,
// so their events stay out of the expected list; those in requestedBefore are still pending when
// Execute runs, so their events do appear.
TEST_P(LoadLevelStep, CompletesAfterItsLastLevel) {
  const LoadCase& c = GetParam();
  LevelManager& manager = levels();
  for (const std::string& id : c.loadedBefore) manager.LoadLevel(id, LoadSceneMode::Additive);
  runUntil([&] { return !manager.IsLoading(); });
  watchLevels();
  for (const std::string& id : c.requestedBefore) manager.LoadLevel(id, LoadSceneMode::Additive);

  auto loadStep = make<LoadLevelChapterStep>(load(c.ids, c.wait));
  loadStep->Execute();
  // Loading takes frames, so nothing but the completion can be in the journal yet. An empty list
  // has no level event to wait for and must complete here even with wait set.
  if (!c.wait || c.ids.empty()) {
    EXPECT_THAT(journal, ElementsAre("complete")) << "reported inside Execute";
  }
  runUntil([&] { return !manager.IsLoading(); });

  EXPECT_EQ(journal, c.journal);
  EXPECT_EQ(source_.builtNames(), c.builds);
  // A level counts whether it loaded, failed or was there already: the list A, Missing, B gives 3
  // although two scenes are built.
  EXPECT_EQ(loadStep->loadedCount(), static_cast<int>(c.ids.size()));
}

// The builds column tells a shared level from a rebuilt one. With A loaded beforehand and a step
// for A and B, A is built once, is absent from the journal, and completion follows B. With A still
// loading from an earlier request, the step shares that load: one build, one loaded event, then
// completion.
INSTANTIATE_TEST_SUITE_P(
    ChapterSteps, LoadLevelStep,
    ::testing::Values(
        LoadCase{"ThreeLevelsWaiting",
                 {},
                 {},
                 {"A", "B", "C"},
                 true,
                 {"loaded A", "loaded B", "loaded C", "complete"},
                 {"A", "B", "C"}},
        LoadCase{"ThreeLevelsNotWaitingCompletesBeforeTheFirstLoad",
                 {},
                 {},
                 {"A", "B", "C"},
                 false,
                 {"complete", "loaded A", "loaded B", "loaded C"},
                 {"A", "B", "C"}},
        LoadCase{"NoLevelsWaiting", {}, {}, {}, true, {"complete"}, {}},
        LoadCase{"NoLevelsNotWaiting", {}, {}, {}, false, {"complete"}, {}},
        LoadCase{"AFailedLevelCountsAsHandled",
                 {},
                 {},
                 {"A", "Missing", "B"},
                 true,
                 {"loaded A", "failed Missing", "loaded B", "complete"},
                 {"A", "B"}},
        LoadCase{"ALevelAlreadyLoadedCountsAtOnce", {"A"}, {}, {"A", "B"}, true, {"loaded B", "complete"}, {"A", "B"}},
        LoadCase{"ALevelBeingLoadedIsAwaited", {}, {"A"}, {"A"}, true, {"loaded A", "complete"}, {"A"}},
        LoadCase{"AnotherRequestersLevelDoesNotAdvanceIt",
                 {},
                 {"A"},
                 {"B"},
                 true,
                 {"loaded A", "loaded B", "complete"},
                 {"A", "B"}}),
    [](const ::testing::TestParamInfo<LoadCase>& test) { return std::string(test.param.name); });

TEST_F(ChapterStepsTest, ALoadStepKeepsItselfAliveUntilItsLastLevel) {
  watchLevels();
  // Observes the lifetime without extending it. The test's own shared pointer goes at the end of
  // the block, while both levels are still to come.
  std::weak_ptr<LoadLevelChapterStep> watched;
  {
    auto loadStep = make<LoadLevelChapterStep>(load({"A", "B"}));
    loadStep->Execute();
    watched = loadStep;
  }
  EXPECT_FALSE(watched.expired()) << "held by its level handlers";
  runUntil([&] { return !levels().IsLoading(); });
  EXPECT_THAT(journal, ElementsAre("loaded A", "loaded B", "complete"));
  // After the last level the handlers must let go of the step, or it would live on for as long as
  // they stay subscribed.
  EXPECT_TRUE(watched.expired());
}

TEST_F(ChapterStepsTest, ALoadStepLeftBehindByACleanUpLoadsNothingMore) {
  LevelManager& manager = levels();
  auto loadStep = make<LoadLevelChapterStep>(load({"A", "B"}));
  loadStep->Execute();
  run(); // A is being built
  manager.Clean();
  manager.Init();
  // The journal starts listening after these frames, so whatever the interrupted load reports is
  // kept out, and the one entry expected below belongs to the second request for A.
  run(3);
  watchLevels();
  // Someone else asks for A after the clean-up: the old step must not take it as its own.
  manager.LoadLevel("A", LoadSceneMode::Additive);
  runUntil([&] { return !manager.IsLoading(); });
  run(4);

  EXPECT_THAT(journal, ElementsAre("loaded A"));
  EXPECT_THAT(source_.builtNames(), ElementsAre("A", "A")) << "B is never asked for";
  // The one handler left on each event is the journal's own, added by watchLevels.
  EXPECT_EQ(manager.OnLevelLoaded.size(), 1u) << "the old step unsubscribed";
  EXPECT_EQ(manager.OnLoadLevelFailed.size(), 1u);
}

// --- Unload levels --------------------------------------------------------------------------------

struct UnloadCase {
  const char* name;
  std::vector<std::string> ids;
  bool wait;
  // True when the step does not wait, or when it waits but none of its ids is loaded.
  bool completesInExecute;
};

class UnloadLevelStep : public ChapterStepsTest, public ::testing::WithParamInterface<UnloadCase> {};

// A is loaded first in all cases. B is then a known level that is not loaded and Nowhere an id
// that was never added, so neither gives the step anything to wait for.
TEST_P(UnloadLevelStep, Completes) {
  const UnloadCase& c = GetParam();
  levels().LoadLevel("A", LoadSceneMode::Additive);
  runUntil([&] { return !levels().IsLoading(); });

  auto unloadStep = make<UnloadLevelChapterStep>(unload(c.ids, c.wait));
  unloadStep->Execute();
  EXPECT_EQ(completions(), c.completesInExecute ? 1 : 0);
  if (!c.completesInExecute) {
    EXPECT_THAT(loadedScenes(), ElementsAre("Test", "A")) << "unloads are asynchronous";
    run();
    unloadStep->Update();
    EXPECT_EQ(completions(), 1) << "completes in the frame its scenes are gone";
  }
  // A step that does not wait has completed while its scene is still going, so the scene
  // operations are drained before the scenes are compared. The Update after it checks that a
  // finished step does not report again.
  runUntil([&] { return !world().scenes().busy(); });
  unloadStep->Update();
  EXPECT_EQ(completions(), 1);
  const bool unloadsA = std::find(c.ids.begin(), c.ids.end(), "A") != c.ids.end();
  const std::vector<std::string> expected =
      unloadsA ? std::vector<std::string>{"Test"} : std::vector<std::string>{"Test", "A"};
  EXPECT_EQ(loadedScenes(), expected);
}

INSTANTIATE_TEST_SUITE_P(ChapterSteps, UnloadLevelStep,
                         ::testing::Values(UnloadCase{"WaitingForItsScenes", {"A"}, true, false},
                                           UnloadCase{"NotWaiting", {"A"}, false, true},
                                           UnloadCase{"WaitingWithNothingToUnload", {"B", "Nowhere"}, true, true}),
                         [](const ::testing::TestParamInfo<UnloadCase>& test) { return std::string(test.param.name); });

// --- Play a timeline ------------------------------------------------------------------------------

struct CompleteCase {
  const char* name;
  bool playAll;
  bool playToEnd;
  bool hasPlayer;
  bool playing;
  WrapMode wrap;
  // Puts the player at 10.0, its full duration, when true and at 2.0 when false.
  bool atEnd;
  bool complete;
};

// With both flags set, a missing or paused player blocks completion; Loop completes already at
// 2.0, Hold needs 10.0, and None does not complete even there. With both flags off, the step
// completes with or without a player, and a player that exists is frozen by setting its root speed
// to 0.
TEST_F(ChapterStepsTest, PlayStepCompletion) {
  const CompleteCase cases[] = {
      {"no player", true, true, false, true, WrapMode::Hold, false, false},
      {"paused player", true, true, true, false, WrapMode::Hold, true, false},
      {"wrap mode none never completes by itself", true, true, true, true, WrapMode::None, true, false},
      {"loop completes at once", true, true, true, true, WrapMode::Loop, false, true},
      {"hold before the end", true, true, true, true, WrapMode::Hold, false, false},
      {"hold at the end", true, true, true, true, WrapMode::Hold, true, true},
      {"play to end only, hold at the end", false, true, true, true, WrapMode::Hold, true, true},
      {"neither flag freezes and completes", false, false, true, true, WrapMode::Hold, false, true},
      {"neither flag without a player", false, false, false, true, WrapMode::Hold, false, true},
  };
  int made = 0;
  for (const CompleteCase& c : cases) {
    SCOPED_TRACE(c.name);
    ChapterStepConfig config = step(types::PLAY_TIMELINES);
    config.timelinePlayAll = c.playAll;
    config.timelinePlayToEnd = c.playToEnd;
    TimelinePlayer* director = nullptr;
    if (c.hasPlayer) {
      director = &player("Director" + std::to_string(++made), 10.0, c.wrap, c.playing);
      run(); // builds and first-evaluates the graph
      config.playableDirector = director;
    }
    auto playStep = std::make_shared<PlayTimelineChapterStep>(config);
    int completed = 0;
    playStep->OnComplete.Subscribe([&](ChapterStep&) { ++completed; });
    playStep->Execute();
    // Set after Execute, which positions the player itself and would overwrite the time. No frame
    // runs before the updates, so they see exactly this value.
    if (director != nullptr) director->setTime(c.atEnd ? 10.0 : 2.0);
    playStep->Update();
    // Would expose a step that reports again while its end condition still holds.
    playStep->Update();
    EXPECT_EQ(playStep->isComplete(), c.complete);
    EXPECT_EQ(completed, c.complete ? 1 : 0) << "reported exactly once";
    if (director != nullptr && !c.playAll && !c.playToEnd) {
      EXPECT_EQ(director->rootSpeed(), 0.0);
    }
  }
}

TEST_F(ChapterStepsTest, ExecutePositionsThePlayerWithoutStartingIt) {
  struct Case {
    const char* name;
    bool playAll;
    bool resume;
    bool playing;
    double expectedTime;
    double expectedSpeed;
  };
  // Play all gives 0.0, resume keeps the 4.0 set below and raises the speed to 1.0, and neither
  // flag gives timelineFrom, 2.5. Apart from resume, Execute leaves the speed at 0.0, and it
  // leaves the play state alone in all rows.
  const Case cases[] = {
      {"play all starts over", true, false, true, 0.0, 0.0},
      {"resume lets a frozen timeline go on where it stands", false, true, true, 4.0, 1.0},
      {"otherwise the start time", false, false, true, 2.5, 0.0},
      {"a paused player stays paused", true, false, false, 0.0, 0.0},
  };
  int made = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TimelinePlayer& director = player("Director" + std::to_string(++made), 10.0, WrapMode::Hold, c.playing);
    run();
    director.setTime(4.0);
    director.setRootSpeed(0.0);
    ChapterStepConfig config = play(director);
    config.timelinePlayAll = c.playAll;
    config.timelineResume = c.resume;
    config.timelineFrom = 2.5f;
    auto playStep = std::make_shared<PlayTimelineChapterStep>(config);
    playStep->Execute();
    EXPECT_TRUE(playStep->isPlaying());
    EXPECT_DOUBLE_EQ(director.time(), c.expectedTime);
    // A paused player may have no graph yet, and then there is no root speed to compare.
    if (director.graphBuilt()) {
      EXPECT_EQ(director.rootSpeed(), c.expectedSpeed);
    }
    EXPECT_EQ(director.state(), c.playing ? PlayState::Playing : PlayState::Paused);
  }
  EXPECT_THAT(messages(), ::testing::Contains("Execute Play Timeline"));
  EXPECT_THAT(messages(), ::testing::Not(::testing::Contains("ResolveBindings")));
}

TEST_F(ChapterStepsTest, AHoldTimelineCompletesInTheFirstFrameItsTimeReachesItsDuration) {
  TimelinePlayer& director = player("Director", 0.25, WrapMode::Hold);
  auto playStep = make<PlayTimelineChapterStep>(play(director));
  playStep->Execute();
  double before = 0.0;
  // The cap keeps a step that never completes from hanging the test. At 72 frames a second, 0.25
  // seconds take about 18 frames, so 60 leave ample room.
  for (int frame = 0; frame < 60 && completions() == 0; ++frame) {
    // Keeps the time from before the latest frame. If that were already 0.25 at completion, the
    // end would have been reached in an earlier frame.
    before = director.time();
    run();
    playStep->Update();
  }
  ASSERT_EQ(completions(), 1);
  EXPECT_DOUBLE_EQ(director.time(), 0.25);
  EXPECT_LT(before, 0.25) << "not a frame later";
}

TEST_F(ChapterStepsTest, AFrozenTimelineContinuesWhereAResumingStepFindsIt) {
  TimelinePlayer& director = player("Director", 10.0, WrapMode::Hold);
  ChapterStepConfig freeze = play(director);
  freeze.timelinePlayAll = false;
  freeze.timelinePlayToEnd = false;
  freeze.timelineFrom = 1.0f;
  auto first = make<PlayTimelineChapterStep>(freeze);
  first->Execute();
  first->Update();
  EXPECT_EQ(completions(), 1) << "completes in its first update";
  // At normal speed ten frames would add 10/72, about 0.14, so an unchanged 1.0 shows that the
  // freeze outlasts the completed step.
  run(10);
  EXPECT_DOUBLE_EQ(director.time(), 1.0) << "frozen";

  ChapterStepConfig resume = play(director);
  resume.timelinePlayAll = false;
  resume.timelineResume = true;
  auto second = make<PlayTimelineChapterStep>(resume);
  second->Execute();
  run(9);
  // Nine frames of 1/72 second add 0.125, which gives 1.125. The tolerance absorbs the rounding of
  // the summed frame times.
  EXPECT_NEAR(director.time(), 1.0 + 9.0 / 72.0, 1e-9);
}

TEST_F(ChapterStepsTest, AFailedBindingPassIsLoggedAndTheTimelineStillPlays) {
  TimelinePlayer& director = player("Director", 0.1, WrapMode::Hold);
  auto& track = *director.playableAsset->tracks.emplace_back(std::make_unique<StoryObjectTrack>());
  track.setName("Director_timeline###0");
  auto* data = static_cast<TimelineData*>(world().assets().add("data/director.json", std::make_unique<TimelineData>()));
  TimelineTrackBinding record;
  // Equal to the track's name, so the record applies to that track. The object it points to does
  // not exist, which is what makes the binding pass fail.
  record.streamName = "Director_timeline###0";
  record.objectName = "Gone";
  record.rootName = "Gone";
  record.type = "zoq::GameObject";
  record.sceneName = "Test";
  record.playableAsset = director.playableAsset;
  data->bindings.push_back(record);
  auto* controller = director.gameObject().addComponent<TimelineController>();
  controller->pd = &director;
  controller->data = data;
  run(3);

  auto playStep = make<PlayTimelineChapterStep>(play(director));
  playStep->Execute();
  EXPECT_THAT(linesStartingWith({"Execute Play Timeline", "ResolveBindings"}),
              ElementsAre("Execute Play Timeline", "ResolveBindings"));
  const auto errors = messages(LogLevel::Error);
  // Has to abort on a mismatch, because errors is indexed next.
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_THAT(errors[0], HasSubstr("[Chapter] ResolveBindings failed for Director: Can't find object at path Gone/"));
  EXPECT_DOUBLE_EQ(director.time(), 0.0) << "positioned all the same";
  // The default of 50 frames is about 0.69 seconds, well over the 0.1 the timeline lasts.
  EXPECT_TRUE(runSteps(*playStep));
}

TEST_F(ChapterStepsTest, StopPausesThePlayer) {
  TimelinePlayer& director = player("Director", 10.0, WrapMode::Hold);
  auto playStep = make<PlayTimelineChapterStep>(play(director));
  playStep->Execute();
  playStep->Stop();
  EXPECT_EQ(director.state(), PlayState::Paused);
}

// --- Instantiate templates ------------------------------------------------------------------------

TEST_F(ChapterStepsTest, LoadPrefabInstantiatesEveryTemplateAndInitialisesTheirRoots) {
  // Templates are created detached, so they are not among the scene's roots and the root list
  // below holds clones alone.
  GameObject* withInit = world().createDetached("Lantern", nullptr, true);
  withInit->addComponent<CountingInit>();
  GameObject* childOnly = world().createDetached("Cart", nullptr, true);
  GameObject* wheel = world().createDetached("Wheel", nullptr, true);
  wheel->transform().setParent(&childOnly->transform(), false);
  wheel->addComponent<CountingInit>();

  ChapterStepConfig config = step(types::LOAD_PREFAB, false); // completes whatever the flag says
  // The null entry sits in the middle to show that it is skipped and does not end the list. The
  // warning names it by its index from 0, which is 1.
  config.prefabs = {withInit, nullptr, childOnly};
  auto prefabStep = std::make_shared<LoadPrefabChapterStep>(config);
  std::vector<std::string> rootsAtCompletion;
  // Recording the roots inside the handler shows that the clones already exist when the step
  // reports.
  prefabStep->OnComplete.Subscribe([&](ChapterStep&) {
    for (GameObject* root : testScene().roots()) rootsAtCompletion.push_back(root->name());
  });
  prefabStep->Execute();

  EXPECT_THAT(rootsAtCompletion, ElementsAre("Lantern(Clone)", "Cart(Clone)"));
  ASSERT_EQ(prefabStep->clones().size(), 2u);
  EXPECT_EQ(prefabStep->clones()[0]->getComponent<CountingInit>()->calls, 1);
  EXPECT_EQ(withInit->getComponent<CountingInit>()->calls, 0) << "the template itself is left alone";
  // The search finds the Wheel copy below Cart(Clone). Its count of 0 shows that initialisation
  // looks at a clone's root alone.
  EXPECT_EQ(prefabStep->clones()[1]->getComponentInChildren<CountingInit>()->calls, 0) << "children are not searched";
  EXPECT_THAT(messages(LogLevel::Warning), ElementsAre("[Chapter] LOAD_PREFAB: template 1 is missing, skipped"));
}

TEST_F(ChapterStepsTest, PlainStepsCompleteAsSoonAsTheyExecute) {
  for (types type : {types::RESUME, types::WAIT_GAME_EVENT}) {
    SCOPED_TRACE(typeName(type));
    // Otherwise the first type's completion would still be in the journal when the second is
    // checked.
    journal.clear();
    auto plain = make<ChapterStep>(step(type));
    plain->Execute();
    EXPECT_THAT(journal, ElementsAre("complete"));
  }
}

} // namespace
} // namespace zoq::game::story_test
