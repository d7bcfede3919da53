/*
 * Publishes two lightmaps and a blend control as global shader values. The textures go out on
 * awake and on each enable, the control on every late update, so m_lerpControl can be animated
 * while new textures need another enable.
 */
#include "zoq/game/lighting_scenarios/change_lightmap.hpp"

#include "zoq/engine/core/game_object.hpp"
#include "zoq/engine/render/render_state.hpp"
#include "zoq/engine/core/world.hpp"

namespace zoq::game {

ZOQ_DEFINE_TYPE(ChangeLightmap, "zoq::game::ChangeLightmap") {
  t.field<&ChangeLightmap::m_lerpControl>("m_lerpControl");
  t.field<&ChangeLightmap::m_LM0>("m_LM0");
  t.field<&ChangeLightmap::m_LM1>("m_LM1");
}

void ChangeLightmap::PublishTextures() const {
  RenderState& render = RenderState::of(gameObject().world());
  render.setGlobalTexture(kLightmap0, m_LM0.get());
  render.setGlobalTexture(kLightmap1, m_LM1.get());
}

void ChangeLightmap::awake() { PublishTextures(); }

void ChangeLightmap::onEnable() { PublishTextures(); }

void ChangeLightmap::lateUpdate() { RenderState::of(gameObject().world()).setGlobalFloat(kLerpControl, m_lerpControl); }

} // namespace zoq::game
