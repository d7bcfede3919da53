#pragma once
// CameraFilter: fades a filter material in as the camera moves away from a reference collider.
// See docs/render-effects.md.

#include "zoq/engine/core/component.hpp"
#include "zoq/engine/physics/physics.hpp"
#include "zoq/engine/render/materials.hpp"

namespace zoq::game {

class CameraFilter : public Behaviour {
  ZOQ_OBJECT(CameraFilter, Behaviour)
public:
  Handle<Material> MaterialFilter;
  Handle<Collider> otherCollider;
  float distMin = 1.0f;
  float distMax = 2.0f;

  void awake() override;
  /// Throws Error without `otherCollider` or `MaterialFilter`.
  void update() override;

private:
  Handle<Transform> tr;
};

} // namespace zoq::game
