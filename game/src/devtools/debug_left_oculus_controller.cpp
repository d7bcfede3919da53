/*
 * Recenters the VR rig when the button named Two on the left controller goes down. Without that
 * press, or without a live camvr, the frame passes with nothing done.
 */
#include "zoq/game/devtools/debug_left_oculus_controller.hpp"

#include "zoq/engine/core/game_object.hpp"
#include "zoq/engine/core/world.hpp"
#include "zoq/engine/input/input.hpp"
#include "zoq/engine/reflect/reflection.hpp"
#include "zoq/game/vr/camera_vr.hpp"

namespace zoq::game {

ZOQ_DEFINE_TYPE(DebugLeftOculusController, "zoq::game::DebugLeftOculusController") {
  t.field<&DebugLeftOculusController::camvr>("camvr");
}

void DebugLeftOculusController::update() {
  if (!gameObject().world().headset().getButtonDown("Two", Controller::Left)) return;
  if (CameraVR* rig = camvr.get()) rig->Recenter();
}

} // namespace zoq::game
