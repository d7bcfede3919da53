#pragma once
// Cues that let the story's own timelines move the story on. Timeline markers (through a
// `TimelineEventReceiver` beside the player) and buttons call these operations by name: advance an
// episode's chapter, start another timeline, hand over to a duplicate timeline at the same moment,
// make a lighting scene active, apply a lighting scenario.
//
//   {"target": "/Cues", "component": "NextTimeLineLauncher", "method": "loadNextChapterStepEP1", "arg": 2}
//
// The component keeps no state. A missing timeline or chapter is logged ("... cannot be launched")
// and nothing else happens; the scenario loader's own errors reach the caller (an event list logs
// them and goes on with its next call).

#include "zoq/engine/core/component.hpp"

#include <string>

namespace zoq::game {

class NextTimeLineLauncher final : public Behaviour {
  ZOQ_OBJECT(NextTimeLineLauncher, Behaviour)
public:
  /// Plays the timeline player on the active object `name` (a name, or a path "/Root/Child").
  void launchNextTimeLine(const std::string& name);
  /// Advances the chapter on the object "EP_02" by `nbExecuteNextChapter` steps (each a full
  /// `Chapter::ExecuteNextChapter`, so a run of steps that do not wait may start with one of them).
  /// 0 or less does nothing.
  void loadNextChapterStep(int nbExecuteNextChapter);
  /// The same on "EP_01".
  void loadNextChapterStepEP1(int nbExecuteNextChapter);
  /// The same on "EP_03".
  void loadNextChapterStepEP3(int nbExecuteNextChapter);
  /// Makes the loaded lighting scene `name` the active scene through the scenario loader. Throws
  /// the loader's Error when no such scene is loaded.
  void ActiveScene(const std::string& name);
  /// Applies the lighting scenario of resource folder `name` through the scenario loader. Throws
  /// the loader's errors (refused folder, missing or invalid file); nothing changes then.
  void LoadLightmap(const std::string& name);
  /// Hands over from the timeline player on this object to the one on the object `toPdName`: stops
  /// this one and starts that one at the time this one stood at.
  void LaunchDuplicateTimelineAtStep(const std::string& toPdName);

private:
  void AdvanceChapter(const char* objectName, int nbExecuteNextChapter);
};

} // namespace zoq::game
