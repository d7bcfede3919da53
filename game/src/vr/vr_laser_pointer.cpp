/*
 * Shows a laser while a headset button is held. Each lateUpdate either hides the line and the dot,
 * or casts a ray from the start transform and runs the line to the hit, with the dot on the
 * surface. On a miss the line has its full length and the dot is hidden.
 */
#include "zoq/game/vr/vr_laser_pointer.hpp"

#include "zoq/engine/core/game_object.hpp"
#include "zoq/engine/input/input.hpp"
#include "zoq/engine/reflect/reflection.hpp"
#include "zoq/engine/core/world.hpp"

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cmath>

namespace zoq::game {

namespace {

// Lifts the dot and the line's end off the surface along its normal, so they do not coincide with
// it.
constexpr float kDotOffset = 0.001f;

/// Rotation whose forward (+Z) is `direction`, keeping up as close to world up as it can.
Quaternion facing(const Vector3& direction) {
  // The direction must not be zero, as it could not be normalized.
  const Vector3 forward = glm::normalize(direction);
  // Within about 0.8 degrees of vertical, world up no longer fixes a sideways axis. A floor hit is
  // such a case: its negated normal is (0, -1, 0), so world forward is used.
  const Vector3 up = std::abs(glm::dot(forward, math::up)) > 0.9999f ? math::forward : math::up;
  return glm::quatLookAtLH(forward, up);
}

} // namespace

ZOQ_DEFINE_TYPE(VRLaserPointer, "zoq::game::VRLaserPointer") {
  t.field<&VRLaserPointer::button>("button");
  t.field<&VRLaserPointer::hitLayers>("hitLayers");
  t.field<&VRLaserPointer::maxDistance>("maxDistance");
  t.field<&VRLaserPointer::laserStart>("laserStart");
  t.field<&VRLaserPointer::line>("line");
  t.field<&VRLaserPointer::dot>("dot");
}

void VRLaserPointer::setLine(const Vector3& from, const Vector3& to) const {
  LineRenderer* renderer = line.get();
  if (renderer == nullptr) return;
  if (renderer->positionCount() != 2) renderer->setPositionCount(2);
  renderer->setPosition(0, from);
  renderer->setPosition(1, to);
}

void VRLaserPointer::lateUpdate() {
  World& world = gameObject().world();
  // An empty button name counts as not held.
  const bool held = !button.empty() && world.headset().getButton(button);
  if (LineRenderer* renderer = line.get()) renderer->setEnabled(held);
  Transform* marker = dot.get();
  if (!held) {
    if (marker != nullptr) marker->gameObject().setActive(false);
    return;
  }

  const Transform* start = laserStart.get();
  if (start == nullptr) start = &transform();
  const Vector3 origin = start->position();
  const Vector3 direction = start->forward();
  RaycastHit found;
  if (Physics::raycast(world, origin, direction, maxDistance, hitLayers, found, QueryTriggerInteraction::Ignore)) {
    // Written on a hit only, so after a miss it still holds the previous one.
    hit = found;
    const Vector3 point = found.point + found.normal * kDotOffset;
    if (marker != nullptr) {
      marker->gameObject().setActive(true);
      marker->setPosition(point);
      marker->setRotation(facing(-found.normal));
    }
    setLine(origin, point);
  } else {
    if (marker != nullptr) marker->gameObject().setActive(false);
    setLine(origin, origin + direction * maxDistance);
  }
}

} // namespace zoq::game
