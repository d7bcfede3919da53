#pragma once
// VRRenderScale: sets the headset's eye-texture resolution scale every frame.

#include "zoq/engine/core/component.hpp"

namespace zoq::game {

class VRRenderScale : public Behaviour {
  ZOQ_OBJECT(VRRenderScale, Behaviour)
public:
  float renderScale = 1.0f;

  void update() override;
};

} // namespace zoq::game
