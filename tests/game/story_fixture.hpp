#pragma once
// Shared set-up of the story tests: levels built in code, a level manager, timeline players and
// chapters made from step descriptions.

#include "test_world.hpp"

#include "zoq/engine/engine.hpp"
#include "zoq/game/core/initializable.hpp"
#include "zoq/game/story/chapter.hpp"
#include "zoq/game/story/chapter_step.hpp"
#include "zoq/game/story/chapter_step_config.hpp"
#include "zoq/game/story/level_manager.hpp"

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

namespace zoq::game::story_test {

using types = ChapterStepConfig::types;

/// Builds the levels of the build list from functions and notes when each one is built.
class LevelSource final : public SceneSource {
public:
  struct Build {
    std::int64_t frame;
    std::string scene;
  };
  std::map<std::string, std::function<void(Scene&, World&)>> builders;
  std::vector<Build> builds;

  void buildScene(const BuildScene& entry, Scene& scene, World& world) override;
  /// Names of the scenes built so far, in order.
  [[nodiscard]] std::vector<std::string> builtNames() const;
};

/// Counts its `Init` calls (a template's root carries it).
class CountingInit final : public AInitializable {
  ZOQ_OBJECT(CountingInit, AInitializable)
public:
  void Init() override { ++calls; }
  int calls = 0;
};

/// A track that drives a game object, so that it lists an output to bind.
class StoryObjectTrack final : public TrackAsset {
  ZOQ_OBJECT(StoryObjectTrack, TrackAsset)
public:
  [[nodiscard]] const TypeInfo* bindingType() const override { return &GameObject::staticType(); }
};

class StoryTest : public zoq::testing::TestWorld {
public:
  static ChapterStepConfig step(types type, bool wait = true);
  static ChapterStepConfig load(std::vector<std::string> ids, bool wait = true);
  static ChapterStepConfig unload(std::vector<std::string> ids, bool wait = true);
  static ChapterStepConfig play(TimelinePlayer& player, bool wait = true);

protected:
  StoryTest();
  ~StoryTest() override;

  /// Adds levels (empty unless a builder is given) to the build list.
  void addLevels(std::initializer_list<std::string> names);
  /// The level manager, initialised.
  LevelManager& levels();
  /// Runs frames until `done` holds (at most `limit` frames); false when it never did.
  bool runUntil(const std::function<bool()>& done, int limit = 50);
  /// Name of every loaded scene, in order.
  std::vector<std::string> loadedScenes();

  /// A player on a new object `name` (in the test scene unless told otherwise) of a timeline of
  /// `duration` seconds; playing unless told not to.
  TimelinePlayer& player(const std::string& name, double duration, WrapMode wrap = WrapMode::Hold, bool play = true,
                         Scene* scene = nullptr);
  /// A chapter on a new object `name`, initialised, with these steps.
  Chapter& chapter(std::vector<ChapterStepConfig> steps, const std::string& name = "Chapter", bool init = true);

  /// Log lines that start with one of the prefixes, in order.
  std::vector<std::string> linesStartingWith(std::initializer_list<const char*> prefixes) const;

  LevelSource source_;
  std::vector<BuildScene> buildList_;
  int timelines_ = 0;
};

} // namespace zoq::game::story_test
