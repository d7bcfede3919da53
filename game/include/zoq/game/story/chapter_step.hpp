#pragma once
// The run-time steps a chapter builds from its step descriptions.
//
// The chapter makes a step (always through std::make_shared: a step that works in the background
// keeps itself alive through its own subscriptions), subscribes to `OnComplete` and then calls
// `Execute()`, which may report completion at once. While the step is running the chapter calls
// `Update()` every frame; `Stop()` when its debug navigation abandons the step.

#include "zoq/game/story/chapter_step_config.hpp"
#include "zoq/game/story/story_event.hpp"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zoq {
class AsyncOperation;
}

namespace zoq::game {

class LevelManager;

/// A step that completes as soon as it is executed (`RESUME`, `WAIT_GAME_EVENT`).
class ChapterStep : public std::enable_shared_from_this<ChapterStep> {
public:
  explicit ChapterStep(ChapterStepConfig stepConfig);
  virtual ~ChapterStep() = default;
  ChapterStep(const ChapterStep&) = delete;
  ChapterStep& operator=(const ChapterStep&) = delete;

  /// Raised with the step when it completes.
  StoryEvent<ChapterStep&> OnComplete;
  /// The description the step was built from (a copy: the chapter's list may change meanwhile).
  const ChapterStepConfig config;

  virtual void Stop() {}
  virtual void Execute() { DispatchComplete(); }
  virtual void Update() {}

protected:
  void DispatchComplete();
};

/// Queues its levels in the level manager one after another and completes after the last one has
/// loaded or failed.
class LoadLevelChapterStep final : public ChapterStep {
public:
  using ChapterStep::ChapterStep;

  void Execute() override;

  /// Levels handled so far.
  [[nodiscard]] int loadedCount() const { return loaded; }

private:
  void LoadNext();
  void OnLevelHandled(const std::string& ID);
  void Unsubscribe();

  int loaded = 0;
  Handle<LevelManager> m_manager;
  /// The manager's clean-up count when the step asked for `m_waitingFor`.
  std::uint64_t m_managerGeneration = 0;
  std::string m_waitingFor;
  int m_loadedSubscription = 0;
  int m_failedSubscription = 0;
};

/// Unloads its levels; a waiting step completes once the scenes are gone.
class UnloadLevelChapterStep final : public ChapterStep {
public:
  using ChapterStep::ChapterStep;

  void Execute() override;
  void Update() override;

private:
  [[nodiscard]] bool UnloadsDone() const;

  std::vector<std::shared_ptr<AsyncOperation>> m_unloads;
  bool m_waiting = false;
};

/// Positions a timeline player that already plays and watches it until it is done.
class PlayTimelineChapterStep final : public ChapterStep {
public:
  using ChapterStep::ChapterStep;

  void Stop() override;
  void Execute() override;
  void Update() override;

  [[nodiscard]] bool isPlaying() const { return playing; }
  [[nodiscard]] bool isComplete() const { return complete; }

private:
  bool AllComplete();

  bool playing = false;
  bool complete = false;
};

/// Instantiates its templates, initialises them and completes.
class LoadPrefabChapterStep final : public ChapterStep {
public:
  using ChapterStep::ChapterStep;

  void Execute() override;

  /// The clones made by `Execute`, in template order.
  [[nodiscard]] const std::vector<Handle<GameObject>>& clones() const { return m_clones; }

private:
  std::vector<Handle<GameObject>> m_clones;
};

} // namespace zoq::game
