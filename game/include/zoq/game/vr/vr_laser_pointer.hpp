#pragma once
// A controller laser. While its headset button is held on the active controller, it draws a line
// from `laserStart` and puts a dot where the line meets a collider. It only draws: it activates
// nothing.

#include "zoq/engine/core/component.hpp"
#include "zoq/engine/core/layer_mask.hpp"
#include "zoq/engine/core/object.hpp"
#include "zoq/engine/physics/physics.hpp"
#include "zoq/engine/render/renderers.hpp"
#include "zoq/engine/core/transform.hpp"

#include <string>

namespace zoq::game {

class VRLaserPointer final : public Behaviour {
  ZOQ_OBJECT(VRLaserPointer, Behaviour)
public:
  /// Headset controller button that shows the laser while held (see zoq::Headset for the names).
  std::string button = "PrimaryIndexTrigger";
  LayerMask hitLayers = LayerMask::everything();
  /// Laser length in metres.
  float maxDistance = 100.0f;
  /// Origin and direction of the laser; this object's transform when not set.
  Handle<Transform> laserStart;
  /// Two-point line from the origin to the hit point or to the end of the laser (optional).
  Handle<LineRenderer> line;
  /// Hit marker, facing back along the surface normal (optional).
  Handle<Transform> dot;
  /// The last ray hit (point and surface normal).
  RaycastHit hit;

  void lateUpdate() override;

private:
  void setLine(const Vector3& from, const Vector3& to) const;
};

} // namespace zoq::game
