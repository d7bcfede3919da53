/*
 * Drives a ChangeLightmap component from a track, blending m_lerpControl by weight but switching
 * the enabled state as a whole. For both values the mixer keeps a default and the value it last
 * assigned, and it hands them to takeChangedDefault before writing anything.
 */
#include "zoq/game/tracks/control_lerp_light_map.hpp"

namespace zoq::game {

ZOQ_DEFINE_TYPE(ControlLerpLightMapBehaviour, "zoq::game::ControlLerpLightMapBehaviour") {
  t.field<&ControlLerpLightMapBehaviour::enabled>("enabled");
  t.field<&ControlLerpLightMapBehaviour::m_lerpControl>("m_lerpControl");
}

ZOQ_DEFINE_TYPE(ControlLerpLightMapClip, "zoq::game::ControlLerpLightMapClip") {
  t.field<&ControlLerpLightMapClip::template_>("template");
}

ZOQ_DEFINE_TYPE(ControlLerpLightMapMixerBehaviour, "zoq::game::ControlLerpLightMapMixerBehaviour") {
  t.field<&ControlLerpLightMapMixerBehaviour::m_DefaultEnabled>("m_DefaultEnabled");
  t.field<&ControlLerpLightMapMixerBehaviour::m_DefaultM_lerpControl>("m_DefaultM_lerpControl");
  t.field<&ControlLerpLightMapMixerBehaviour::m_AssignedEnabled>("m_AssignedEnabled");
  t.field<&ControlLerpLightMapMixerBehaviour::m_AssignedM_lerpControl>("m_AssignedM_lerpControl");
  t.field<&ControlLerpLightMapMixerBehaviour::m_TrackBinding>("m_TrackBinding");
}

ZOQ_DEFINE_TYPE(ControlLerpLightMapTrack, "zoq::game::ControlLerpLightMapTrack") {}

void ControlLerpLightMapMixerBehaviour::processFrame(const FrameData& /*frame*/, Object* binding) {
  ChangeLightmap* target = bindTo(binding);
  if (target == nullptr) return;
  takeChangedDefault(target->m_lerpControl, m_AssignedM_lerpControl, m_DefaultM_lerpControl);
  takeChangedDefault(target->enabled(), m_AssignedEnabled, m_DefaultEnabled);

  m_AssignedM_lerpControl = blendInputs(m_DefaultM_lerpControl, &ControlLerpLightMapBehaviour::m_lerpControl);
  // Written before the switch below, so that hooks run by the switch already see this frame's
  // value.
  target->m_lerpControl = m_AssignedM_lerpControl;

  // Switching the component runs its enable hooks, which publish its lightmap textures again.
  mixInputs(
      [&](const ControlLerpLightMapBehaviour& clip) {
        // Each callback records what it writes, so the next frame does not take the mixer's own
        // change for one made elsewhere.
        m_AssignedEnabled = clip.enabled;
        target->setEnabled(clip.enabled);
      },
      [&] {
        // The counterpart to the clip case: the component goes back to the default state, and
        // mixInputs decides which of the two callbacks runs.
        m_AssignedEnabled = m_DefaultEnabled;
        target->setEnabled(m_DefaultEnabled);
      });
}

} // namespace zoq::game
