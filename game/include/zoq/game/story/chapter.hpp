#pragma once
// The sequencer of one episode: runs its step descriptions one after another, or several at once
// where a step does not wait for its own completion, updates the steps still running every frame,
// and offers the playback controls of the chapter manager and the debug tools.
//
// Advancing: a waiting step moves the chapter on when it reports completion; a step that does not
// wait moves it on right after it has been started, so a run of such steps starts within one call,
// up to and including the first waiting step. A `PAUSE` step stops the advance until `Resume()`,
// the resume message or a timeline cue moves the chapter on.

#include "zoq/engine/core/component.hpp"
#include "zoq/engine/core/object.hpp"
#include "zoq/engine/render/particles.hpp"
#include "zoq/engine/render/video.hpp"
#include "zoq/game/core/message.hpp"
#include "zoq/game/story/chapter_static_manager.hpp"
#include "zoq/game/story/chapter_step.hpp"
#include "zoq/game/story/chapter_step_config.hpp"
#include "zoq/game/story/story_event.hpp"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zoq::game {

class Chapter final : public Behaviour {
  ZOQ_OBJECT(Chapter, Behaviour)
public:
  /// Editor field.
  ChapterStaticManager::Episode EpisodeIndex = ChapterStaticManager::Episode::INTRO;
  /// The steps, in order.
  std::vector<ChapterStepConfig> stepConfigs;

  /// Steps executed and not yet completed, in start order. Absent until `Init` (an uninitialised
  /// chapter still executes steps when advanced from outside, but neither keeps nor updates them).
  std::optional<std::vector<std::shared_ptr<ChapterStep>>> running;
  /// The size of `running`.
  int runningCount = 0;
  /// Every particle system and video player in memory when the current timeline step started.
  std::vector<Handle<ParticleSystem>> particleSystemsCache;
  std::vector<Handle<VideoPlayer>> VideoPlayerCache;

  /// Raised with the step name when a timeline step starts; shared by every chapter.
  /// (Both never destroyed, as every class-wide table a world may reach while it is destroyed.)
  static inline StoryEvent<const std::string&>& OnStepStartedEvent = *new StoryEvent<const std::string&>;
  /// Raised when a timeline step finishes; shared by every chapter.
  static inline StoryEvent<>& OnStepFinishedEvent = *new StoryEvent<>;
  /// Raised as each step of any chapter starts, before it runs, with the chapter, the step's index
  /// in `stepConfigs`, its description and the run-time step (null for a `PAUSE` step, which has
  /// none). For observers such as run reports; the story itself does not listen.
  static inline StoryEvent<const Chapter&, int, const ChapterStepConfig&, ChapterStep*>& OnStepExecutingEvent =
      *new StoryEvent<const Chapter&, int, const ChapterStepConfig&, ChapterStep*>;

  /// False after a `PAUSE` step or `Pause()`.
  [[nodiscard]] bool isPlaying() const { return m_isPlaying; }
  /// Set by `Init`, cleared when the chapter completes.
  [[nodiscard]] bool isChapterRunning() const { return m_isChapterRunning; }

  /// One-time set-up: the running list and the chapter messages.
  void Init();
  /// Starts at step `indexStep`; `endStep` 0 or less runs to the end of the list, otherwise up to
  /// and including step `endStep`.
  void StartChapter(int indexStep, int endStep);
  void ExecuteNextChapter();
  /// Clears `isPlaying`. Running steps go on and their completions still advance the chapter (only
  /// a `PAUSE` step halts the advance); a later `Resume()` moves on by one step.
  void Pause();
  /// When not playing: plays again and moves on to the next step.
  void Resume();

  /// Plays the cached particle systems and video players of the running timeline steps.
  void PlayTimeLine();
  /// Pauses the running timeline steps' players, then the cached particle systems and video players.
  void PauseTimeLine();
  /// Pauses the running timelines at 0.
  void Restart();
  /// Pauses the running timelines 0.3 s earlier (not before 0).
  void Rewind();
  /// Pauses the running timelines 0.3 s later (past the end if need be).
  void FastForward();
  void GoToNextTimeLine();
  void GoToPreviousTimeline();
  /// Stops every running step (only timeline steps react: their player pauses).
  void StopCurrentStep();
  void Clean();

  // Read-outs for the debug displays; each has a fallback when there is no current step.
  [[nodiscard]] std::string LogStep() const;
  [[nodiscard]] const ChapterStepConfig* GetCurrentConfig() const;
  [[nodiscard]] std::string GetStepName() const;
  [[nodiscard]] float GetMaxTime() const;
  [[nodiscard]] float GetCurrentTime() const;
  [[nodiscard]] std::string GetMaxTimeString() const;
  [[nodiscard]] std::string GetCurrentTimeString() const;
  /// Logs the total length of the chapter's timelines.
  void CalculateSeconds();

  void OnPauseChapterMessageHandler(const OnPauseChapterMessage& msg);
  void OnResumeChapterMessageHandler(const OnResumeChapterMessage& msg);

  void awake() override;
  void update() override;
  void onDestroy() override;

private:
  std::shared_ptr<ChapterStep> MakeStep(const ChapterStepConfig& stepConfig) const;
  void CurrentStep_OnComplete(ChapterStep& chapterStep);
  void StepStarted(const std::string& stepName);
  void StepFinished();
  std::string TimelineStepName(const ChapterStepConfig& stepConfig) const;
  /// The player of the current step, when there is a current step and it has one.
  [[nodiscard]] TimelinePlayer* CurrentPlayer() const;
  [[nodiscard]] bool HasCurrentStep() const;
  void RewindRunningTimelinesToStart();
  void DropRunningSteps();
  void UnloadAllScenes();

  int m_stepIndex = 0;
  int m_stepMax = 0;
  bool m_initialize = false;
  bool m_isPlaying = false;
  bool m_isChapterRunning = false;
};

} // namespace zoq::game
