/*
 * Supplies the steps that capture, override and restore a light's enabled state and shadow setting
 * for a timeline track. The capture has to come before the first clip is written, or the clip's
 * own values would be kept as the defaults.
 */
#include "zoq/game/tracks/light_control_shadow_or_disable.hpp"

namespace zoq::game {

ZOQ_DEFINE_TYPE(LightControlShadowORDisableBehaviour, "zoq::game::LightControlShadowORDisableBehaviour") {
  t.field<&LightControlShadowORDisableBehaviour::enabled>("enabled");
  t.field<&LightControlShadowORDisableBehaviour::shadows>("shadows");
}

ZOQ_DEFINE_TYPE(LightControlShadowORDisableClip, "zoq::game::LightControlShadowORDisableClip") {
  t.field<&LightControlShadowORDisableClip::template_>("template");
}

ZOQ_DEFINE_TYPE(LightControlShadowORDisableMixerBehaviour, "zoq::game::LightControlShadowORDisableMixerBehaviour") {
  t.field<&LightControlShadowORDisableMixerBehaviour::m_DefaultEnabled>("m_DefaultEnabled");
  t.field<&LightControlShadowORDisableMixerBehaviour::m_DefaultShadows>("m_DefaultShadows");
  t.field<&LightControlShadowORDisableMixerBehaviour::m_TrackBinding>("m_TrackBinding");
  t.field<&LightControlShadowORDisableMixerBehaviour::m_FirstFrameHappened>("m_FirstFrameHappened");
}

ZOQ_DEFINE_TYPE(LightControlShadowORDisableTrack, "zoq::game::LightControlShadowORDisableTrack") {}

// Reads the same two settings that writeClip overwrites; a further setting driven by clips would
// have to be added here and in writeDefaults too.
void LightControlShadowORDisableMixerBehaviour::captureDefaults(const Light& light) {
  m_DefaultEnabled = light.enabled();
  m_DefaultShadows = light.shadows;
}

// Both settings are replaced whole, without weights, and shadows is written even when the clip
// disables the light.
void LightControlShadowORDisableMixerBehaviour::writeClip(Light& light, const LightControlShadowORDisableBehaviour& clip) {
  light.setEnabled(clip.enabled);
  light.shadows = clip.shadows;
}

// Puts back the last captured values without clearing them or touching m_FirstFrameHappened.
void LightControlShadowORDisableMixerBehaviour::writeDefaults(Light& light) {
  light.setEnabled(m_DefaultEnabled);
  light.shadows = m_DefaultShadows;
}

} // namespace zoq::game
