/*
 * Recenters the headset at start and on each press of the y key, then overwrites this transform's
 * local position to suit the runtime's origin.
 */
#include "zoq/game/vr/camera_vr.hpp"

#include "zoq/engine/core/game_object.hpp"
#include "zoq/engine/core/transform.hpp"
#include "zoq/engine/core/world.hpp"

namespace zoq::game {

ZOQ_DEFINE_TYPE(CameraVR, "zoq::game::CameraVR") {
  t.field<&CameraVR::speed>("speed");
  t.field<&CameraVR::heightY>("heightY");
  t.method<&CameraVR::Recenter>("Recenter");
}

void CameraVR::Recenter() {
  Headset& headset = gameObject().world().headset();
  headset.recenter();
  const bool floorOrigin = headset.runtimeName() == "OpenVR";
  // Under OpenVR a heightY of 1.7 gives a local y of -1.7; other runtimes get zero.
  transform().setLocalPosition(floorOrigin ? Vector3{0.0f, -heightY, 0.0f} : Vector3{0.0f, 0.0f, 0.0f});
}

void CameraVR::start() { Recenter(); }

void CameraVR::update() {
  if (gameObject().world().input().getKeyDown("y")) Recenter();
}

} // namespace zoq::game
