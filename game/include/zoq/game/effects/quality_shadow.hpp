#pragma once
// QualityShadow: overrides the pixel light count, shadow distance and shadow projection while it is
// enabled. See docs/render-effects.md.

#include "zoq/engine/core/component.hpp"
#include "zoq/engine/render/render_state.hpp"

namespace zoq::game {

class QualityShadow : public Behaviour {
  ZOQ_OBJECT(QualityShadow, Behaviour)
public:
  int m_PixelLightCount = 5;
  float m_ShadowDistane = 40.0f;
  ShadowProjection m_shadowProjection = ShadowProjection::CloseFit;

  void onEnable() override;
  void onDisable() override;
  void onDestroy() override;

private:
  void restore();
  int m_PixelLightCountSav = 0;
  float m_ShadowDistaneSav = 0.0f;
  ShadowProjection m_shadowProjectionSav = ShadowProjection::CloseFit;
  bool saved_ = false; // something to give back
};

} // namespace zoq::game
