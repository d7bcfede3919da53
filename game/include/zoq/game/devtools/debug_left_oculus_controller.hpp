#pragma once
// Recentres the viewer's rig from the left controller's second face button.

#include "zoq/engine/core/component.hpp"
#include "zoq/engine/core/object.hpp"

namespace zoq::game {

class CameraVR;

class DebugLeftOculusController final : public Behaviour {
  ZOQ_OBJECT(DebugLeftOculusController, Behaviour)
public:
  Handle<CameraVR> camvr;

  void update() override;
};

} // namespace zoq::game
