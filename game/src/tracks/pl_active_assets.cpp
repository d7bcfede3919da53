/*
 * Keeps two fields of a bound ActiveAssets object in step with the clips on a timeline track. Each
 * frame the mixer compares the object's current values with those it last assigned and adopts an
 * outside change as the new default. It then writes either a clip's values or the defaults. The
 * assigned and default copies persist between frames, and the comparison depends on them.
 */
#include "zoq/game/tracks/pl_active_assets.hpp"

namespace zoq::game {

ZOQ_DEFINE_TYPE(PL_ActiveAssetsBehaviour, "zoq::game::PL_ActiveAssetsBehaviour") {
  t.field<&PL_ActiveAssetsBehaviour::m_Once>("m_Once");
  t.field<&PL_ActiveAssetsBehaviour::m_ActiveAssets>("m_ActiveAssets");
}

ZOQ_DEFINE_TYPE(PL_ActiveAssetsClip, "zoq::game::PL_ActiveAssetsClip") {
  t.field<&PL_ActiveAssetsClip::template_>("template");
}

ZOQ_DEFINE_TYPE(PL_ActiveAssetsMixerBehaviour, "zoq::game::PL_ActiveAssetsMixerBehaviour") {
  t.field<&PL_ActiveAssetsMixerBehaviour::m_DefaultM_Once>("m_DefaultM_Once");
  t.field<&PL_ActiveAssetsMixerBehaviour::m_DefaultM_ActiveAssets>("m_DefaultM_ActiveAssets");
  t.field<&PL_ActiveAssetsMixerBehaviour::m_AssignedM_Once>("m_AssignedM_Once");
  t.field<&PL_ActiveAssetsMixerBehaviour::m_AssignedM_ActiveAssets>("m_AssignedM_ActiveAssets");
  t.field<&PL_ActiveAssetsMixerBehaviour::m_TrackBinding>("m_TrackBinding");
}

ZOQ_DEFINE_TYPE(PL_ActiveAssetsTrack, "zoq::game::PL_ActiveAssetsTrack") {}

void PL_ActiveAssetsMixerBehaviour::processFrame(const FrameData& /*frame*/, Object* binding) {
  ActiveAssets* assets = bindTo(binding);
  if (assets == nullptr) return;
  // These two calls must come before mixInputs, which overwrites the assigned copies. If the last
  // write was A and the object now holds B, B becomes the default.
  takeChangedDefault(assets->m_Once, m_AssignedM_Once, m_DefaultM_Once);
  takeChangedDefault(assets->m_ActiveAssets, m_AssignedM_ActiveAssets, m_DefaultM_ActiveAssets);
  mixInputs(
      [&](const PL_ActiveAssetsBehaviour& clip) {
        // Recorded with every write, so the next frame does not take the clip's value for an
        // outside change.
        m_AssignedM_Once = clip.m_Once;
        m_AssignedM_ActiveAssets = clip.m_ActiveAssets;
        assets->m_Once = clip.m_Once;
        assets->m_ActiveAssets = clip.m_ActiveAssets;
      },
      [&] {
        m_AssignedM_Once = m_DefaultM_Once;
        m_AssignedM_ActiveAssets = m_DefaultM_ActiveAssets;
        assets->m_Once = m_DefaultM_Once;
        assets->m_ActiveAssets = m_DefaultM_ActiveAssets;
      });
}

} // namespace zoq::game
