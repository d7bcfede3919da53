#pragma once
// The description of one step of a chapter, as authored in the chapter's list.

#include "zoq/engine/core/game_object.hpp"
#include "zoq/engine/core/object.hpp"
#include "zoq/engine/reflect/reflection.hpp"
#include "zoq/engine/timeline/timeline.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace zoq::game {

struct ChapterStepConfig {
  ZOQ_RECORD(ChapterStepConfig)

  /// What a step does.
  enum class types : int {
    LOAD_LEVELS = 0,
    UNLOAD_LEVELS = 1,
    PLAY_TIMELINES = 2,
    PAUSE = 3,
    RESUME = 4,
    WAIT_GAME_EVENT = 5,
    LOAD_PREFAB = 6,
  };

  // Editor display state; no effect while the story runs.
  bool expand = false;
  int currentSceneIndex = 0;
  Handle<TimelinePlayer> currentPlayableDirector;
  types nextConfigType = types::LOAD_LEVELS;

  types type = types::LOAD_LEVELS;
  /// True: the chapter moves on when this step reports completion. False: right after starting it.
  bool waitCompleteBeforeContinue = true;
  /// Scene names to load or unload, in order.
  std::vector<std::string> levelIDs;
  /// Object templates to instantiate, in order.
  std::vector<Handle<GameObject>> prefabs;
  /// Name of the awaited game event; nothing waits for it.
  std::string gameEvent;
  /// The timeline player the step drives; its object's name also names the step.
  Handle<TimelinePlayer> playableDirector;
  /// Play the whole timeline from time 0 and wait for its end.
  bool timelinePlayAll = true;
  /// Continue a timeline frozen by an earlier step (when `timelinePlayAll` is false).
  bool timelineResume = false;
  /// Wait for the end of the timeline; when false (and `timelinePlayAll` is false) the step freezes
  /// the timeline where it stands and completes.
  bool timelinePlayToEnd = true;
  /// Start time in seconds when neither `timelinePlayAll` nor `timelineResume` is set.
  float timelineFrom = 0.0f;
  /// Stored only.
  float timelineTo = 1.0f;
};

ZOQ_ENUM_NAMES(ChapterStepConfig::types, {ChapterStepConfig::types::LOAD_LEVELS, "LOAD_LEVELS"},
               {ChapterStepConfig::types::UNLOAD_LEVELS, "UNLOAD_LEVELS"},
               {ChapterStepConfig::types::PLAY_TIMELINES, "PLAY_TIMELINES"}, {ChapterStepConfig::types::PAUSE, "PAUSE"},
               {ChapterStepConfig::types::RESUME, "RESUME"},
               {ChapterStepConfig::types::WAIT_GAME_EVENT, "WAIT_GAME_EVENT"},
               {ChapterStepConfig::types::LOAD_PREFAB, "LOAD_PREFAB"})

/// The member's name ("LOAD_LEVELS"), or its number for a value outside the enumeration.
std::string typeName(ChapterStepConfig::types type);

} // namespace zoq::game
