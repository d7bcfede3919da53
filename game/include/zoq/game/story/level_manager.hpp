#pragma once
// The one place where levels (scenes) are loaded and unloaded while the story runs.
//
// Loads go through a queue and never overlap: the head of the queue loads while the rest wait.
// Each finished load is reported by its ID (the scene's name) through `OnLevelLoaded` when the
// scene is there, or `OnLoadLevelFailed` when it is not. A subscriber may ask for another level
// from inside either event; that level is only queued, and starts once the finished one has left
// the queue.
//
//   LevelManager* levels = LevelManager::Instance();
//   levels->Init();
//   levels->OnLevelLoaded.Subscribe([](const std::string& id) { ... });
//   levels->LoadLevel("Forest", LoadSceneMode::Additive);
//
// The manager keeps track of the levels it loaded. A level unloaded by anyone else (a direct scene
// unload, a single-mode load) is forgotten too, so that asking for it again loads it again.

#include "zoq/engine/core/routine.hpp"
#include "zoq/engine/core/scene.hpp"
#include "zoq/game/core/singleton.hpp"
#include "zoq/game/story/story_event.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zoq::game {

/// One queued load.
class LevelConfiguration {
public:
  LevelConfiguration(std::string id, LoadSceneMode loadMode) : ID(std::move(id)), mode(loadMode) {}

  std::string ID;
  LoadSceneMode mode;
};

class LevelManager final : public Singleton<LevelManager> {
  ZOQ_OBJECT(LevelManager, Singleton<LevelManager>)
public:
  /// A queued load finished and the scene is loaded.
  StoryEvent<const std::string&> OnLevelLoaded;
  /// A queued load finished without a loaded scene of that name, or the engine refused to start it.
  StoryEvent<const std::string&> OnLoadLevelFailed;

  /// Needed before the other operations; does nothing when already initialised.
  void Init();
  /// Stops the load in progress and forgets every level and queued load. `Init` is needed again.
  void Clean();

  /// True when this manager loaded the level, or it is the load in progress. Queued loads behind
  /// the one in progress do not count.
  [[nodiscard]] bool IsLevelLoadedOrLoading(const std::string& ID) const;
  /// True when this manager loaded the level and it has not been unloaded since.
  [[nodiscard]] bool IsLevelLoaded(const std::string& ID) const;
  /// Queues a load unless the level is loaded or loading; starts the queue when idle.
  void LoadLevel(const std::string& ID, LoadSceneMode mode);
  /// Unloads a level this manager loaded, and releases the assets nothing uses any more. Other IDs
  /// are ignored. Returns the engine's unload operation, or null when nothing was unloaded.
  std::shared_ptr<AsyncOperation> UnloadLevel(const std::string& ID);

  /// The one rule for comparing level IDs: scene names are resolved without regard to case, so
  /// "garden" and "Garden" name the same level everywhere (queue, loaded list, unloads, steps).
  [[nodiscard]] static bool SameID(std::string_view a, std::string_view b);

  [[nodiscard]] bool IsInitialized() const { return m_initialized; }
  /// How many times `Clean` has run: a load asked for before a clean-up will never be reported.
  [[nodiscard]] std::uint64_t Generation() const { return m_generation; }
  [[nodiscard]] bool IsLoading() const { return m_isLoading; }
  /// Levels loaded through this manager, in order of completion.
  [[nodiscard]] std::span<const std::string> Levels() const { return m_levels; }
  /// The load queue; while loading, its head is the load in progress.
  [[nodiscard]] std::span<const LevelConfiguration> Queue() const { return m_levelConfigurations; }

  /// Replaces the singleton's destroy handler: destroying the manager leaves its type open, so a
  /// later `Instance()` makes a new one.
  void onDestroy() override;

private:
  void StartNext();
  Routine LoadRoutine();
  void OnSceneUnloaded(const Scene& scene);
  bool RequireInit(const char* operation, const std::string& ID) const;

  std::vector<std::string> m_levels;
  std::vector<LevelConfiguration> m_levelConfigurations;
  std::shared_ptr<AsyncOperation> m_operation;
  std::optional<LevelConfiguration> m_currentLevelConfig;
  bool m_isLoading = false;
  bool m_initialized = false;
  int m_unloadedSubscription = 0;
  /// Bumped by `Clean`: a load routine that outlives a clean-up started from inside one of its own
  /// events finds the queue it worked on gone.
  std::uint64_t m_generation = 0;
};

} // namespace zoq::game
