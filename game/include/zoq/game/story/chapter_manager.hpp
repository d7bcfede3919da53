#pragma once
// The main scene's entry to the story: picks the launcher of the episode to launch and starts it,
// and offers the playback controls that the debug tools and scene content call. Every control acts
// on the chapter of the launcher launched last.

#include "zoq/engine/core/component.hpp"
#include "zoq/engine/reflect/event_list.hpp"
#include "zoq/engine/core/object.hpp"
#include "zoq/engine/reflect/reflection.hpp"
#include "zoq/game/story/chapter_launcher.hpp"
#include "zoq/game/story/chapter_static_manager.hpp"

#include <vector>

namespace zoq::game {

/// One entry of the episode table.
struct TupleChapter {
  ZOQ_RECORD(TupleChapter)
  ChapterStaticManager::Episode episode = ChapterStaticManager::Episode::INTRO;
  Handle<ChapterLauncher> chapter;
};

class ChapterManager final : public Behaviour {
  ZOQ_OBJECT(ChapterManager, Behaviour)
public:
  /// Editor field.
  Handle<ChapterLauncher> chapDebug;
  /// The launcher started at start-up; the table's entry for the episode to launch replaces it.
  Handle<ChapterLauncher> chapBuild;
  /// The launcher launched last.
  Handle<ChapterLauncher> currentChapter;
  /// Invoked before the play and pause controls.
  EventList EventOnPlay;
  EventList EventOnPause;
  /// Episode to launcher; for an episode listed twice the later entry wins.
  std::vector<TupleChapter> Chapters;
  /// Editor field.
  bool launchMenu = false;

  /// Picks and launches the chapter of `ChapterStaticManager::episodeToLaunch`; runs before the
  /// first frame.
  void Init();
  void launchChapter(ChapterLauncher* chap);
  /// Launches with the launcher's step bounds reset, so the whole chapter runs.
  void launchChapterFromBeginning(ChapterLauncher* chap);

  /// true: `EventOnPlay`, then the chapter's `PlayTimeLine()`; false: `EventOnPause`, then
  /// `PauseTimeLine()`.
  void PlayPause(bool isPlay);
  void RestartCurrentChapter();
  void GoToNextStepOfCurrentChapter();
  void GoToPreviousStepOfCurrentChapter();
  void Rewind();
  void FastForward();
  /// Back to the introduction: every scene but the main one goes, the story's timelines stop.
  void RestartProject();
  void UnloadAllLevels();

  void start() override;

private:
  /// The current launcher's chapter, or null (logged) when there is none to act on.
  [[nodiscard]] Chapter* CurrentChapter(const char* control) const;
};

} // namespace zoq::game
