#include "zoq/game/effects/control_sky_emission.hpp"

#include "zoq/engine/core/error.hpp"
#include "zoq/engine/core/game_object.hpp"

namespace zoq::game {

ZOQ_DEFINE_TYPE(ControlSkyEmission, "zoq::game::ControlSkyEmission") {
  t.field<&ControlSkyEmission::MatPropertyName>("MatPropertyName");
  t.field<&ControlSkyEmission::color>("color");
}

void ControlSkyEmission::onEnable() { rd = getComponent<Renderer>(); }

void ControlSkyEmission::lateUpdate() {
  Renderer* renderer = rd.get();
  if (renderer == nullptr) throw Error("ControlSkyEmission on \"" + gameObject().name() + "\" has no renderer");
  Material* material = renderer->sharedMaterial();
  if (material == nullptr) throw Error("ControlSkyEmission on \"" + gameObject().name() + "\" has no material");
  if (MatPropertyName.empty()) throw Error("ControlSkyEmission on \"" + gameObject().name() + "\" needs MatPropertyName");
  material->setColor(MatPropertyName, color::toColor(color));
}

} // namespace zoq::game
