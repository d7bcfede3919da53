#pragma once
// A stencil window that opens while the viewer's head is inside its trigger volume: siblings are
// hidden and a bone is pushed 100 units along its local x; any collider leaving closes it again.

#include "zoq/engine/core/component.hpp"
#include "zoq/engine/core/game_object.hpp"

#include <vector>

namespace zoq::game {

class StencilWindow final : public Behaviour {
  ZOQ_OBJECT(StencilWindow, Behaviour)
public:
  std::vector<Handle<GameObject>> siblingsToDisactivate;
  Handle<GameObject> boneToPush;

  /// Remembers the bone's local x.
  void start() override;
  /// A collider whose object is tagged "MainCamera" opens the window.
  void onTriggerEnter(Collider& other) override;
  /// Any collider leaving closes it.
  void onTriggerExit(Collider& other) override;

private:
  void moveBone(float x);

  float xBone = 0.0f;
};

/// Marks the materials of a stencil set-up; no fields, no behaviour.
class StencilMaterialManager final : public Behaviour {
  ZOQ_OBJECT(StencilMaterialManager, Behaviour)
};

} // namespace zoq::game
