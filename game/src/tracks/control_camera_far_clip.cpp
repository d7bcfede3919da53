/*
 * Blends the far clip plane of the bound camera from the track's clips. Each frame hands the
 * camera's present value and the last assigned one to takeChangedDefault, blends the clips over
 * the default, and writes the result to the camera. Without a bound camera the frame changes
 * nothing.
 */
#include "zoq/game/tracks/control_camera_far_clip.hpp"

namespace zoq::game {

ZOQ_DEFINE_TYPE(ControlCameraFarClipBehaviour, "zoq::game::ControlCameraFarClipBehaviour") {
  t.field<&ControlCameraFarClipBehaviour::farClipPlane>("farClipPlane");
}

ZOQ_DEFINE_TYPE(ControlCameraFarClipClip, "zoq::game::ControlCameraFarClipClip") {
  t.field<&ControlCameraFarClipClip::template_>("template");
}

ZOQ_DEFINE_TYPE(ControlCameraFarClipMixerBehaviour, "zoq::game::ControlCameraFarClipMixerBehaviour") {
  t.field<&ControlCameraFarClipMixerBehaviour::m_DefaultFarClipPlane>("m_DefaultFarClipPlane");
  t.field<&ControlCameraFarClipMixerBehaviour::m_AssignedFarClipPlane>("m_AssignedFarClipPlane");
  t.field<&ControlCameraFarClipMixerBehaviour::m_TrackBinding>("m_TrackBinding");
}

ZOQ_DEFINE_TYPE(ControlCameraFarClipTrack, "zoq::game::ControlCameraFarClipTrack") {}

void ControlCameraFarClipMixerBehaviour::processFrame(const FrameData& /*frame*/, Object* binding) {
  Camera* camera = bindTo(binding);
  if (camera == nullptr) return;
  // This has to precede the write below, which makes the camera's value equal to the assigned one
  // and hides a change made elsewhere.
  takeChangedDefault(camera->farClipPlane, m_AssignedFarClipPlane, m_DefaultFarClipPlane);
  m_AssignedFarClipPlane = blendInputs(m_DefaultFarClipPlane, &ControlCameraFarClipBehaviour::farClipPlane);
  camera->farClipPlane = m_AssignedFarClipPlane;
}

} // namespace zoq::game
