// Level IDs that differ only in case name the same level everywhere: the build list resolves scene
// names without regard to case, so the manager's own bookkeeping must follow the same rule.

#include "story_fixture.hpp"

#include <gmock/gmock.h>

#include <string>
#include <vector>

namespace zoq::game::story_test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class LevelIdCaseTest : public StoryTest {
protected:
  LevelIdCaseTest() {
    addLevels({"garden", "River"});
    levels();
  }

  void settle() {
    runUntil([&] { return !levels().IsLoading(); });
  }
};

TEST_F(LevelIdCaseTest, SameIdIgnoresCaseOnly) {
  EXPECT_TRUE(LevelManager::SameID("garden", "GARDEN"));
  EXPECT_TRUE(LevelManager::SameID("", ""));
  EXPECT_FALSE(LevelManager::SameID("garden", "garden2"));
  EXPECT_FALSE(LevelManager::SameID("garden", "gardem"));
}

TEST_F(LevelIdCaseTest, ALevelLoadedUnderOneCaseIsNotLoadedAgainUnderAnother) {
  LevelManager& manager = levels();
  manager.LoadLevel("garden", LoadSceneMode::Additive);
  EXPECT_TRUE(manager.IsLevelLoadedOrLoading("Garden")) << "the load in progress counts whatever the case";
  manager.LoadLevel("Garden", LoadSceneMode::Additive);
  EXPECT_EQ(manager.Queue().size(), 1u) << "the head being loaded is not queued again";
  settle();
  manager.LoadLevel("GARDEN", LoadSceneMode::Additive);
  settle();

  EXPECT_EQ(source_.builtNames(), (std::vector<std::string>{"garden"}));
  EXPECT_THAT(manager.Levels(), ElementsAre("garden"));
  EXPECT_TRUE(manager.IsLevelLoaded("Garden"));
  EXPECT_THAT(loadedScenes(), ElementsAre("Test", "garden"));
}

TEST_F(LevelIdCaseTest, UnloadFindsTheLevelWhateverTheCase) {
  struct Case {
    const char* loadedAs;
    const char* unloadedAs;
  };
  for (const Case& c : {Case{"garden", "Garden"}, Case{"Garden", "garden"}, Case{"river", "RIVER"}}) {
    SCOPED_TRACE(std::string(c.loadedAs) + " unloaded as " + c.unloadedAs);
    LevelManager& manager = levels();
    manager.LoadLevel(c.loadedAs, LoadSceneMode::Additive);
    settle();
    ASSERT_EQ(loadedScenes().size(), 2u);
    EXPECT_NE(manager.UnloadLevel(c.unloadedAs), nullptr);
    EXPECT_THAT(manager.Levels(), IsEmpty());
    run();
    EXPECT_THAT(loadedScenes(), ElementsAre("Test"));
  }
}

TEST_F(LevelIdCaseTest, TimelineNavigationUnloadsALevelAskedForUnderAnotherCase) {
  // The step asks for "Garden"; the scene's own name is its file's, "garden", and the navigation
  // unloads by that name.
  Chapter& c = chapter({load({"Garden"}), step(types::PAUSE)});
  c.StartChapter(0, 0);
  ASSERT_TRUE(runUntil([&] { return levels().IsLevelLoaded("garden"); }));
  ASSERT_THAT(loadedScenes(), ElementsAre("Test", "garden"));

  c.GoToNextTimeLine();
  run();
  EXPECT_THAT(loadedScenes(), ElementsAre("Test"));
  EXPECT_THAT(levels().Levels(), IsEmpty());
}

TEST_F(LevelIdCaseTest, ALoadStepWaitingForALevelLoadingUnderAnotherCaseGoesOn) {
  levels().LoadLevel("garden", LoadSceneMode::Additive); // someone else's load, in progress
  Chapter& c = chapter({load({"Garden", "River"}), step(types::PAUSE)});
  c.StartChapter(0, 0);
  ASSERT_TRUE(runUntil([&] { return levels().IsLevelLoaded("River"); }))
      << "the step took the report of \"garden\" as its own and went on";
  EXPECT_EQ(source_.builtNames(), (std::vector<std::string>{"garden", "River"}));
}

} // namespace
} // namespace zoq::game::story_test
