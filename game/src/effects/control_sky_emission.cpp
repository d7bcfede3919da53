/*
 * Writes a colour into a named material property every frame, after the normal updates. onEnable
 * caches the renderer and the property id, and lateUpdate uses both. The write goes to the shared
 * material, so other renderers using it change as well.
 */
#include "zoq/game/effects/control_sky_emission.hpp"

#include "zoq/engine/core/error.hpp"
#include "zoq/engine/core/game_object.hpp"

namespace zoq::game {

ZOQ_DEFINE_TYPE(ControlSkyEmission, "zoq::game::ControlSkyEmission") {
  t.field<&ControlSkyEmission::MatPropertyName>("MatPropertyName");
  t.field<&ControlSkyEmission::color>("color");
}

void ControlSkyEmission::onEnable() {
  rd = getComponent<Renderer>();
  // The id is looked up again only when the name differs from the one it was made for. A name
  // changed while enabled takes effect at the next enable.
  if (!id_.valid() || idName_ != MatPropertyName) {
    id_ = MatPropertyName.empty() ? ShaderPropertyId{} : shader::propertyToId(MatPropertyName);
    idName_ = MatPropertyName;
  }
}

void ControlSkyEmission::lateUpdate() {
  Renderer* renderer = rd.get();
  if (renderer == nullptr) throw Error("ControlSkyEmission on \"" + gameObject().name() + "\" has no renderer");
  Material* material = renderer->sharedMaterial();
  if (material == nullptr) throw Error("ControlSkyEmission on \"" + gameObject().name() + "\" has no material");
  if (!id_.valid()) { // no name when it was enabled
    if (MatPropertyName.empty()) throw Error("ControlSkyEmission on \"" + gameObject().name() + "\" needs MatPropertyName");
    id_ = shader::propertyToId(MatPropertyName);
    idName_ = MatPropertyName;
  }
  // A name before :: is looked up among namespaces and types only, so the color field does not
  // hide the color namespace here.
  material->setColor(id_, color::toColor(color), hint_);
}

} // namespace zoq::game
