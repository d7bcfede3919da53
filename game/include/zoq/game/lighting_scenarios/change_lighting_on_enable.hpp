#pragma once
// Loads a lighting scenario when its object is loaded.

#include "zoq/engine/core/component.hpp"

#include <string>

namespace zoq::game {

class ChangeLightingOnEnable final : public Behaviour {
  ZOQ_OBJECT(ChangeLightingOnEnable, Behaviour)
public:
  /// The scenario folder to load.
  std::string loadFloader;

  /// Loads `loadFloader` through the first active `LSS_FrontEnd` of the loaded scenes, once per
  /// object load (enabling the component again does nothing). A failed load is logged.
  void awake() override;
};

} // namespace zoq::game
