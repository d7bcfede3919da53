/*
 * Blends m_lerpControl of a ChangeLightmap component from the track's clips and leaves its enabled
 * state alone. The mixer keeps the default and the last assigned value between frames.
 */
#include "zoq/game/tracks/control_lightmap.hpp"

namespace zoq::game {

ZOQ_DEFINE_TYPE(ControlLightmapBehaviour, "zoq::game::ControlLightmapBehaviour") {
  t.field<&ControlLightmapBehaviour::m_lerpControl>("m_lerpControl");
}

ZOQ_DEFINE_TYPE(ControlLightmapClip, "zoq::game::ControlLightmapClip") {
  t.field<&ControlLightmapClip::template_>("template");
}

ZOQ_DEFINE_TYPE(ControlLightmapMixerBehaviour, "zoq::game::ControlLightmapMixerBehaviour") {
  t.field<&ControlLightmapMixerBehaviour::m_DefaultM_lerpControl>("m_DefaultM_lerpControl");
  t.field<&ControlLightmapMixerBehaviour::m_AssignedM_lerpControl>("m_AssignedM_lerpControl");
  t.field<&ControlLightmapMixerBehaviour::m_TrackBinding>("m_TrackBinding");
}

ZOQ_DEFINE_TYPE(ControlLightmapTrack, "zoq::game::ControlLightmapTrack") {}

void ControlLightmapMixerBehaviour::processFrame(const FrameData& /*frame*/, Object* binding) {
  ChangeLightmap* target = bindTo(binding);
  if (target == nullptr) return;
  // The component must be read before this frame's write, or a value set elsewhere since the last
  // frame would be lost.
  takeChangedDefault(target->m_lerpControl, m_AssignedM_lerpControl, m_DefaultM_lerpControl);
  // The result is stored as well as written, because the next frame compares the component against
  // it.
  m_AssignedM_lerpControl = blendInputs(m_DefaultM_lerpControl, &ControlLightmapBehaviour::m_lerpControl);
  target->m_lerpControl = m_AssignedM_lerpControl;
}

} // namespace zoq::game
