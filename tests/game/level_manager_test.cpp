/*
 * Drives a LevelManager through whole frames and compares what it reports with the scenes really
 * built and loaded. The fixture registers four scene names and subscribes to both events, noting
 * each one with its frame number. A test queues requests with LoadLevel, lets frames run until
 * loading is over, then checks the notes, the manager's own list of levels, the build log in
 * source_ and the loaded scenes. Requests are accepted only while the manager is initialised, so
 * after Clean it needs Init again. The last test stands apart and checks which lights a Level
 * gathers.
 */
#include "story_fixture.hpp"

#include "zoq/game/story/level.hpp"

#include <gmock/gmock.h>

#include <functional>
#include <string>
#include <vector>

namespace zoq::game::story_test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

/// What the manager reported, with the frame it happened in.
struct Report {
  std::int64_t frame;
  std::string what; // "loaded A" or "failed A"
  // Compares the frame as well, so an expected Report also fixes when the event came; reported()
  // drops the frame for tests that care only about order.
  friend bool operator==(const Report&, const Report&) = default;
};

class LevelManagerTest : public StoryTest {
protected:
  LevelManagerTest() {
    addLevels({"A", "B", "C", "forest"});
    LevelManager& manager = levels();
    manager.OnLevelLoaded.Subscribe([this](const std::string& id) { note("loaded " + id); });
    manager.OnLoadLevelFailed.Subscribe([this](const std::string& id) { note("failed " + id); });
  }

  void note(std::string what) { reports.push_back({world().time().frameCount, std::move(what)}); }
  std::vector<std::string> reported() const {
    std::vector<std::string> out;
    for (const Report& r : reports) out.push_back(r.what);
    return out;
  }
  // Drops the result of runUntil, so each test has to check for itself what came of the loads.
  void settle() {
    runUntil([&] { return !levels().IsLoading(); });
  }

  std::vector<Report> reports;
};

TEST_F(LevelManagerTest, LoadsOneLevelAtATimeInRequestOrder) {
  LevelManager& manager = levels();
  manager.LoadLevel("A", LoadSceneMode::Additive);
  manager.LoadLevel("B", LoadSceneMode::Additive);
  manager.LoadLevel("C", LoadSceneMode::Additive);
  EXPECT_EQ(manager.Queue().size(), 3u);
  EXPECT_TRUE(manager.IsLevelLoadedOrLoading("A"));
  EXPECT_FALSE(manager.IsLevelLoadedOrLoading("B")) << "entries behind the head do not count";
  settle();

  // Each load is built only once the one before it has been reported.
  ASSERT_EQ(source_.builtNames(), (std::vector<std::string>{"A", "B", "C"}));
  ASSERT_EQ(reports.size(), 3u);
  // Strictly greater: a level is built in a later frame than the report of the one before. The
  // size checks above must stop the test first, as both lists are indexed here.
  for (std::size_t i = 0; i + 1 < reports.size(); ++i) EXPECT_GT(source_.builds[i + 1].frame, reports[i].frame);
  EXPECT_THAT(reported(), ElementsAre("loaded A", "loaded B", "loaded C"));
  EXPECT_THAT(manager.Levels(), ElementsAre("A", "B", "C"));
  EXPECT_THAT(manager.Queue(), IsEmpty());
  EXPECT_THAT(loadedScenes(), ElementsAre("Test", "A", "B", "C"));
}

TEST_F(LevelManagerTest, EventsComeFromTheLoadRoutineNeverFromInsideLoadLevel) {
  levels().LoadLevel("A", LoadSceneMode::Additive);
  levels().LoadLevel("Missing", LoadSceneMode::Additive);
  EXPECT_THAT(reports, IsEmpty());
  run();
  EXPECT_THAT(reports, IsEmpty()) << "the scene is built in frame 1 and activates in frame 2";
  run();
  // The missing level is queued behind A, so after two frames its failure has not been reported
  // yet.
  EXPECT_THAT(reports, ElementsAre(Report{2, "loaded A"}));
}

TEST_F(LevelManagerTest, EventsAreRaisedWhileTheFinishedLevelIsStillTheHead) {
  LevelManager& manager = levels();
  struct Seen {
    bool loading = false;
    std::string head;
    bool loadedOrLoading = false;
    std::size_t queueAfterRequest = 0;
    std::size_t buildsDuringEvent = 0;
  } seen;
  // The values are recorded inside the event because the finished head leaves the queue
  // afterwards; read after settle(), the queue would already be empty.
  manager.OnLevelLoaded.Subscribe([&](const std::string& id) {
    // The event also comes for B, which would otherwise overwrite what was recorded for A.
    if (id != "A") return;
    seen.loading = manager.IsLoading();
    seen.head = manager.Queue().empty() ? "" : manager.Queue().front().ID;
    seen.loadedOrLoading = manager.IsLevelLoadedOrLoading("A");
    manager.LoadLevel("B", LoadSceneMode::Additive); // only queued: the routine starts it afterwards
    seen.queueAfterRequest = manager.Queue().size();
    seen.buildsDuringEvent = source_.builds.size();
  });
  manager.LoadLevel("A", LoadSceneMode::Additive);
  settle();

  EXPECT_TRUE(seen.loading);
  EXPECT_EQ(seen.head, "A");
  EXPECT_TRUE(seen.loadedOrLoading);
  EXPECT_EQ(seen.queueAfterRequest, 2u);
  EXPECT_EQ(seen.buildsDuringEvent, 1u);
  EXPECT_THAT(reported(), ElementsAre("loaded A", "loaded B"));
}

struct DuplicateCase {
  const char* name;
  bool loadAFirst;                   // A is loaded before the requests
  std::vector<std::string> requests; // made in one frame
  std::size_t queued;                // queue length right after the requests
  std::vector<std::string> builds;   // scenes built, counting the set-up
  std::vector<std::string> reports;  // events after the requests
};

class LevelManagerDuplicates : public LevelManagerTest, public ::testing::WithParamInterface<DuplicateCase> {};

TEST_P(LevelManagerDuplicates, Requests) {
  const DuplicateCase& c = GetParam();
  LevelManager& manager = levels();
  if (c.loadAFirst) {
    manager.LoadLevel("A", LoadSceneMode::Additive);
    settle();
    // Removes the set-up's own "loaded A". The build log is not cleared, which is why the case
    // with A already loaded still expects one build.
    reports.clear();
  }
  // No frame runs between the requests, so the queue length shows which ones were accepted. For A,
  // B, B it is 3: a request is ignored for the head or for a loaded level, but not for one waiting
  // further back.
  for (const std::string& id : c.requests) manager.LoadLevel(id, LoadSceneMode::Additive);
  EXPECT_EQ(manager.Queue().size(), c.queued);
  settle();
  EXPECT_EQ(source_.builtNames(), c.builds);
  EXPECT_EQ(reported(), c.reports);
}

INSTANTIATE_TEST_SUITE_P(
    LevelManager, LevelManagerDuplicates,
    ::testing::Values(DuplicateCase{"TheLevelBeingLoadedIsIgnored", false, {"A", "A"}, 1, {"A"}, {"loaded A"}},
                      DuplicateCase{"ALoadedLevelIsIgnoredWithoutEvent", true, {"A"}, 0, {"A"}, {}},
                      // Queued twice, as asked; the second entry finds the level there and reports it again
                      // instead of loading its scene a second time.
                      DuplicateCase{"ALevelQueuedBehindTheHeadIsQueuedAgainButLoadedOnce",
                                    false,
                                    {"A", "B", "B"},
                                    3,
                                    {"A", "B"},
                                    {"loaded A", "loaded B", "loaded B"}}),
    [](const ::testing::TestParamInfo<DuplicateCase>& test) { return std::string(test.param.name); });

TEST_F(LevelManagerTest, ALoadTheEngineRefusesIsAFailureAndTheQueueGoesOn) {
  LevelManager& manager = levels();
  manager.LoadLevel("Missing", LoadSceneMode::Additive);
  manager.LoadLevel("A", LoadSceneMode::Additive);
  settle();
  ASSERT_FALSE(reports.empty());
  EXPECT_EQ(reports.front(), (Report{1, "failed Missing"})) << "reported at the end of the first frame";
  EXPECT_THAT(reported(), ElementsAre("failed Missing", "loaded A"));
  EXPECT_THAT(manager.Levels(), ElementsAre("A"));
  EXPECT_THAT(messages(LogLevel::Error),
              ElementsAre("Scene 'Missing' couldn't be loaded because it is not in the project's scene list"));
}

TEST_F(LevelManagerTest, ALevelIsFoundByItsSceneNameWhateverTheCase) {
  // The scene is registered as "forest"; the report carries the spelling of the request.
  levels().LoadLevel("Forest", LoadSceneMode::Additive);
  settle();
  EXPECT_THAT(reported(), ElementsAre("loaded Forest"));
  EXPECT_TRUE(levels().IsLevelLoaded("Forest"));
  ASSERT_NE(levels().UnloadLevel("Forest"), nullptr);
  run();
  EXPECT_THAT(loadedScenes(), ElementsAre("Test"));
}

TEST_F(LevelManagerTest, UnloadLevelUnloadsOnlyLevelsItLoaded) {
  LevelManager& manager = levels();
  manager.LoadLevel("A", LoadSceneMode::Additive);
  settle();
  // Loaded through the scene system directly, so the manager does not count B as its own and must
  // refuse to unload it.
  const auto direct = world().scenes().loadSceneAsync("B", LoadSceneMode::Additive);
  runUntil([&] { return direct->isDone(); });
  clearLog();

  EXPECT_EQ(manager.UnloadLevel("B"), nullptr) << "loaded by someone else";
  EXPECT_EQ(manager.UnloadLevel("Nowhere"), nullptr);
  const auto unload = manager.UnloadLevel("A");
  ASSERT_NE(unload, nullptr);
  // The manager forgets the level as soon as the unload is requested, without waiting for it to
  // finish; the second request therefore gets null instead of starting another unload.
  EXPECT_FALSE(manager.IsLevelLoaded("A"));
  EXPECT_EQ(manager.UnloadLevel("A"), nullptr) << "already unloaded";
  runUntil([&] { return unload->isDone(); });
  EXPECT_THAT(loadedScenes(), ElementsAre("Test", "B"));
  EXPECT_THAT(messages(LogLevel::Warning), IsEmpty());
}

TEST_F(LevelManagerTest, ForgetsLevelsUnloadedBehindItsBack) {
  LevelManager& manager = levels();
  manager.LoadLevel("A", LoadSceneMode::Additive);
  manager.LoadLevel("B", LoadSceneMode::Additive);
  settle();
  const auto unload = world().scenes().unloadSceneAsync("A");
  runUntil([&] { return unload->isDone(); });
  // Had A stayed in the list, the next LoadLevel would be ignored without an event, as for any
  // loaded level. Instead it is built again and listed after B, in order of loading.
  EXPECT_THAT(manager.Levels(), ElementsAre("B"));

  manager.LoadLevel("A", LoadSceneMode::Additive);
  settle();
  EXPECT_THAT(source_.builtNames(), ElementsAre("A", "B", "A"));
  EXPECT_THAT(manager.Levels(), ElementsAre("B", "A"));
}

TEST_F(LevelManagerTest, CleanStopsTheLoadAndNeedsInitAgain) {
  LevelManager& manager = levels();
  manager.LoadLevel("A", LoadSceneMode::Additive);
  manager.LoadLevel("B", LoadSceneMode::Additive);
  // One frame is enough to build A but not to activate it, so Clean lands in the middle of a load.
  run();
  manager.Clean();
  EXPECT_FALSE(manager.IsInitialized());
  EXPECT_FALSE(manager.IsLoading());
  EXPECT_THAT(manager.Queue(), IsEmpty());
  // Leaves time for a late event from the stopped load: without Clean, A would have been reported
  // in the next frame.
  run(6);
  EXPECT_THAT(reports, IsEmpty());
  EXPECT_THAT(manager.Levels(), IsEmpty());

  clearLog();
  manager.LoadLevel("C", LoadSceneMode::Additive);
  EXPECT_THAT(manager.Queue(), IsEmpty());
  EXPECT_THAT(messages(LogLevel::Warning), ElementsAre("LevelManager.LoadLevel(\"C\") ignored: Init has not run"));
  EXPECT_FALSE(manager.IsLevelLoadedOrLoading("C"));

  // Init makes the manager usable again, and the fixture's subscriptions have outlived Clean: the
  // report for C still reaches them.
  manager.Init();
  manager.LoadLevel("C", LoadSceneMode::Additive);
  settle();
  EXPECT_THAT(reported(), ElementsAre("loaded C"));
}

TEST_F(LevelManagerTest, CleanFromInsideALevelEventLeavesAWorkingQueue) {
  LevelManager& manager = levels();
  manager.OnLevelLoaded.Subscribe([&](const std::string& id) {
    // Without this check the event for C would clean the manager and request C again, without end.
    if (id != "A") return;
    manager.Clean();
    manager.Init();
    // C becomes the head while the routine that raised the event for A has yet to finish with its
    // entry. When it goes on, it must not remove C in A's place, nor continue with B.
    manager.LoadLevel("C", LoadSceneMode::Additive);
  });
  manager.LoadLevel("A", LoadSceneMode::Additive);
  manager.LoadLevel("B", LoadSceneMode::Additive);
  settle();
  EXPECT_THAT(reported(), ElementsAre("loaded A", "loaded C")) << "B went with the queue";
  EXPECT_THAT(manager.Levels(), ElementsAre("C"));
  EXPECT_THAT(manager.Queue(), IsEmpty());
}

TEST_F(LevelManagerTest, DestroyingTheManagerLeavesItsTypeOpen) {
  LevelManager* first = &levels();
  first->LoadLevel("A", LoadSceneMode::Additive);
  world().destroyImmediate(&first->gameObject());
  // The pointer first must not be used from here on. The frames run to show that the load it had
  // begun raises no event.
  run(4);
  EXPECT_THAT(reports, IsEmpty());

  LevelManager* second = LevelManager::Instance();
  ASSERT_NE(second, nullptr);
  EXPECT_FALSE(second->IsInitialized());
  EXPECT_EQ(second->gameObject().name(), "(singleton) zoq::game::LevelManager");
  EXPECT_THAT(messages(LogLevel::Warning), IsEmpty());
}

TEST_F(LevelManagerTest, ALevelCollectsTheLightsOfItsActiveHierarchy) {
  GameObject* root = world().createGameObject("Forest", &testScene());
  auto* level = root->addComponent<Level>();
  Light* sun = root->addComponent<Light>();
  GameObject* lamp = world().createGameObject("Lamp", &testScene());
  lamp->transform().setParent(&root->transform(), false);
  Light* lampLight = lamp->addComponent<Light>();
  GameObject* off = world().createGameObject("Off", &testScene());
  off->transform().setParent(&root->transform(), false);
  off->addComponent<Light>();
  off->setActive(false);

  // Three lights exist, but the one on the inactive object is left out; the root's own light comes
  // before its child's.
  level->Init();
  ASSERT_EQ(level->lights.size(), 2u);
  EXPECT_EQ(level->lights[0].get(), sun);
  EXPECT_EQ(level->lights[1].get(), lampLight);
}

} // namespace
} // namespace zoq::game::story_test
