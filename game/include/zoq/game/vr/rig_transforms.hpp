#pragma once
// Small pose helpers around the viewer: copy another object's pitch and heading, reset a pose when
// enabled, keep an object turned toward a target.

#include "zoq/engine/core/component.hpp"
#include "zoq/engine/core/math.hpp"
#include "zoq/engine/core/transform.hpp"

namespace zoq::game {

/// Every frame takes `other`'s Euler x and y (each when its flag is set, else 0) as its own world
/// rotation; the third angle is always 0, so a heading-only copy stays level.
class CopyTransformRotation final : public Behaviour {
  ZOQ_OBJECT(CopyTransformRotation, Behaviour)
public:
  Handle<Transform> other;
  bool copyRotX = true;
  bool copyRotY = true;
  /// Kept for authoring; nothing reads it.
  bool copyRotZ = false;
  /// Kept for authoring; nothing reads it.
  float ratioPos = 0.0f;
  /// Own transform and local position, remembered before the first frame.
  Handle<Transform> _t;
  Vector3 initPos{0.0f, 0.0f, 0.0f};

  void start() override;
  void update() override;
};

/// When enabled: local position (0, 0, 0) and world rotation the identity.
class ResetTransform final : public Behaviour {
  ZOQ_OBJECT(ResetTransform, Behaviour)
public:
  void onEnable() override;
};

/// Every frame turns the object so that its forward points at `target`, world up kept up.
class CameraLookAt final : public Behaviour {
  ZOQ_OBJECT(CameraLookAt, Behaviour)
public:
  Handle<Transform> target;
  void update() override;
};

} // namespace zoq::game
