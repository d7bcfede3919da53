#pragma once
// Class-wide helpers of the story's episodes: the episode to launch, restarting the project at an
// episode and unloading every scene but the main one.

#include "zoq/engine/reflect/reflection.hpp"

#include <cstdint>

namespace zoq::game {

class ChapterStaticManager {
public:
  ChapterStaticManager() = delete;

  enum class Episode : std::int32_t { INTRO = 0, EP_01 = 1, EP_02 = 2, EP_03 = 3 };

  /// The episode whose chapter the chapter manager launches at start.
  static inline Episode episodeToLaunch = Episode::INTRO;

  /// Unloads every scene but "main", stops the story's timelines and plays the episode's launch
  /// timeline (none for the introduction).
  static void RestartProject(Episode ep);
  /// Unloads every loaded scene whose name is not "main", directly through the engine.
  static void UnloadAllLevels();
};

ZOQ_ENUM_NAMES(ChapterStaticManager::Episode, {ChapterStaticManager::Episode::INTRO, "INTRO"},
               {ChapterStaticManager::Episode::EP_01, "EP_01"}, {ChapterStaticManager::Episode::EP_02, "EP_02"},
               {ChapterStaticManager::Episode::EP_03, "EP_03"})

} // namespace zoq::game
