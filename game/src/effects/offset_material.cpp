/*
 * Scrolls the main texture of one material slot. On updates where advanceTimer() reports true,
 * update() computes the offset from the world's time and writes it to the slot chosen by indexMat,
 * on the renderer found in start(). A renderer, a valid index and a material are needed only on
 * those updates.
 */
#include "zoq/game/effects/offset_material.hpp"

#include "zoq/engine/core/error.hpp"
#include "zoq/engine/core/game_object.hpp"
#include "zoq/engine/core/world.hpp"
#include "zoq/engine/render/shader_property.hpp"
#include "zoq/game/effects/effect_timer.hpp"

namespace zoq::game {

ZOQ_DEFINE_TYPE(offsetMaterial, "zoq::game::offsetMaterial") {
  t.field<&offsetMaterial::scrollSpeedX>("scrollSpeedX");
  t.field<&offsetMaterial::scrollSpeedY>("scrollSpeedY");
  t.field<&offsetMaterial::indexMat>("indexMat");
  t.field<&offsetMaterial::timeUpdate>("timeUpdate");
}

ZOQ_DEFINE_TYPE(CopyMaterials, "zoq::game::CopyMaterials") {
  t.field<&CopyMaterials::matPath>("matPath");
  t.field<&CopyMaterials::ObjSrc>("ObjSrc");
}

void offsetMaterial::start() { rend = getComponent<Renderer>(); }

void offsetMaterial::update() {
  static const ShaderPropertyId mainTex = shader::propertyToId("_MainTex");
  const World& world = gameObject().world();
  if (!advanceTimer(counter, timeUpdate, world.time().deltaTime)) return;
  Renderer* renderer = rend.get();
  if (renderer == nullptr) throw Error("offsetMaterial on \"" + gameObject().name() + "\" needs a renderer");
  // Must precede the cast: -1 turned into std::size_t would become a huge index.
  if (indexMat < 0) throw Error("offsetMaterial on \"" + gameObject().name() + "\": indexMat is negative");
  Material* material = renderer->material(static_cast<std::size_t>(indexMat)); // throws out of range
  if (material == nullptr) throw Error("offsetMaterial on \"" + gameObject().name() + "\": the slot has no material");
  // The offset is time multiplied by speed, not a running sum, so skipped updates lose no
  // distance: at time 10 with scrollSpeedX 0.5 it is 5.
  const auto time = static_cast<float>(world.time().time);
  material->setTextureOffset(mainTex, Vector2(time * scrollSpeedX, time * scrollSpeedY), mainTexHint_);
}

} // namespace zoq::game
