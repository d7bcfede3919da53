#pragma once
// Buttons and timeline events of scene content restart the story at an episode through these.

#include "zoq/engine/core/component.hpp"

namespace zoq::game {

class FastLaunch final : public Behaviour {
  ZOQ_OBJECT(FastLaunch, Behaviour)
public:
  /// `ChapterStaticManager::RestartProject` with `EP_01`, `EP_02`, `EP_03`: the other scenes go and
  /// the episode's launch timeline plays.
  void LaunchEp1();
  void LaunchEp2();
  void LaunchEp3();
};

} // namespace zoq::game
