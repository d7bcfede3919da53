/*
 * Swaps the world's quality settings for this component's values while it is enabled. onEnable()
 * saves pixel light count, shadow distance and shadow projection before overwriting them, and
 * restore() puts them back on disable or destroy.
 */
#include "zoq/game/effects/quality_shadow.hpp"

#include "zoq/engine/core/game_object.hpp"

namespace zoq::game {

ZOQ_DEFINE_TYPE(QualityShadow, "zoq::game::QualityShadow") {
  t.field<&QualityShadow::m_PixelLightCount>("m_PixelLightCount");
  t.field<&QualityShadow::m_ShadowDistane>("m_ShadowDistane");
  t.field<&QualityShadow::m_shadowProjection>("m_shadowProjection");
}

void QualityShadow::onEnable() {
  QualitySettings& quality = RenderState::of(gameObject().world()).quality();
  // Must run before the writes below, or the saved values would be the component's own and the
  // former settings would be lost.
  m_PixelLightCountSav = quality.pixelLightCount;
  m_ShadowDistaneSav = quality.shadowDistance;
  m_shadowProjectionSav = quality.shadowProjection;
  saved_ = true;
  quality.pixelLightCount = m_PixelLightCount;
  quality.shadowDistance = m_ShadowDistane;
  quality.shadowProjection = m_shadowProjection;
}

void QualityShadow::restore() {
  // Never enabled: nothing was saved, and restoring zeros would wreck the settings.
  if (!saved_) return;
  QualitySettings& quality = RenderState::of(gameObject().world()).quality();
  quality.pixelLightCount = m_PixelLightCountSav;
  quality.shadowDistance = m_ShadowDistaneSav;
  quality.shadowProjection = m_shadowProjectionSav;
}

void QualityShadow::onDisable() { restore(); }
void QualityShadow::onDestroy() { restore(); }

} // namespace zoq::game
