/*
 * Writes renderScale to the headset's eye texture resolution scale on every update, so a changed
 * value applies without re-enabling.
 */
#include "zoq/game/effects/vr_render_scale.hpp"

#include "zoq/engine/core/game_object.hpp"
#include "zoq/engine/core/world.hpp"

namespace zoq::game {

ZOQ_DEFINE_TYPE(VRRenderScale, "zoq::game::VRRenderScale") { t.field<&VRRenderScale::renderScale>("renderScale"); }

void VRRenderScale::update() { gameObject().world().headset().setEyeTextureResolutionScale(renderScale); }

} // namespace zoq::game
