#pragma once
// Starts one episode's chapter: readies the level manager, recentres the headset's tracking origin on
// the viewer and runs the chapter's steps.

#include "zoq/engine/core/component.hpp"
#include "zoq/engine/core/object.hpp"
#include "zoq/game/story/chapter.hpp"

namespace zoq::game {

class ChapterLauncher final : public Behaviour {
  ZOQ_OBJECT(ChapterLauncher, Behaviour)
public:
  /// The chapter that it starts.
  Handle<Chapter> chapter;
  /// The steps a launch runs: from `stepBegin` up to and including `stepEnd` (0 or less: to the end
  /// of the list). Both 0, the default, run the whole chapter; a debug set-up may narrow them to
  /// replay part of an episode. `ChapterManager::launchChapterFromBeginning` resets them.
  int stepBegin = 0;
  int stepEnd = 0;

  /// Starts the chapter at `stepBegin`. A launcher launched again restarts its chapter without a
  /// second set-up; the steps still running from the earlier launch go on.
  void Init();

  [[nodiscard]] bool launchesOnStart() const { return launchOnStart; }

  void start() override;

private:
  /// Editor-set: launch before the first frame without waiting for the chapter manager.
  bool launchOnStart = false;
};

} // namespace zoq::game
