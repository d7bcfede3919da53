/*
 * Counters the local pose of a camera found among the children, on every update while
 * DisableTraking is set. Switching it off leaves the last pose written.
 */
#include "zoq/game/vr/disable_tracking.hpp"

#include "zoq/engine/core/game_object.hpp"
#include "zoq/engine/core/transform.hpp"

namespace zoq::game {

ZOQ_DEFINE_TYPE(DisableTracking, "zoq::game::DisableTracking") {
  t.field<&DisableTracking::cam>("cam");
  t.field<&DisableTracking::startPos>("startPos");
  t.field<&DisableTracking::DisableTraking>("DisableTraking");
}

void DisableTracking::start() {
  cam = gameObject().getComponentInChildren<Camera>(true);
  startPos = transform().localPosition();
}

void DisableTracking::update() {
  if (!DisableTraking) return;
  const Camera* camera = cam.get();
  if (camera == nullptr) return;
  const Transform& head = camera->transform();
  // A startPos of (0, 1, 0) and a camera at (0.2, 1.6, 0) give (-0.2, -0.6, 0).
  transform().setLocalPosition(startPos - head.localPosition());
  transform().setLocalRotation(glm::inverse(head.localRotation()));
}

} // namespace zoq::game
