#pragma once
// Cancels head tracking for a prop: every frame the object moves opposite to the tracked camera
// below it, so the camera ends up where the object was placed, whatever the head does.

#include "zoq/engine/core/component.hpp"
#include "zoq/engine/core/math.hpp"
#include "zoq/engine/render/camera.hpp"

namespace zoq::game {

class DisableTracking final : public Behaviour {
  ZOQ_OBJECT(DisableTracking, Behaviour)
public:
  /// The first camera on the object or below it, found before the first frame.
  Handle<Camera> cam;
  /// The object's local position before its first frame.
  Vector3 startPos{0.0f, 0.0f, 0.0f};
  /// Spelled as content spells it.
  bool DisableTraking = false;

  void start() override;
  void update() override;
};

} // namespace zoq::game
