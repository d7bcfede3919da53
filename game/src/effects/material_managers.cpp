/*
 * Changes shader properties on groups of materials. EmissionMaterialManager remembers each
 * target's emission colour and later writes scaled copies of it, so the capture must come before
 * any scaling. RimMaterialManager turns its public setters into calls to ChangeProperty(), which
 * has one overload for floats and one for colours; the float one reaches both target objects and
 * listed materials, the colour one only the materials. The first class skips targets it can't
 * resolve, the second throws on them.
 */
#include "zoq/game/effects/material_managers.hpp"

#include "zoq/engine/core/error.hpp"
#include "zoq/engine/core/world.hpp"
#include "zoq/engine/render/renderers.hpp"
#include "zoq/game/effects/emissive_effects.hpp"

namespace zoq::game {

namespace {

/// The renderer an emission target is written through: its mesh renderer, else its skinned one.
Renderer* emissionRenderer(const GameObject* target) {
  if (target == nullptr) return nullptr;
  if (auto* mesh = target->getComponent<MeshRenderer>()) return mesh;
  return target->getComponent<SkinnedMeshRenderer>();
}

} // namespace

ZOQ_DEFINE_TYPE(EmissionMaterialManager, "zoq::game::EmissionMaterialManager") {
  t.field<&EmissionMaterialManager::targetsObjects>("targetsObjects");
  t.method<&EmissionMaterialManager::ChangeEmissionIntensity>("ChangeEmissionIntensity");
}

void EmissionMaterialManager::GetEmissionColor() {
  // Clearing before the resize empties every entry, so no colour from an earlier capture stays; an
  // entry without a material remains empty and is skipped when scaling.
  colors.clear();
  colors.resize(targetsObjects.size());
  for (std::size_t i = 0; i < targetsObjects.size(); ++i) {
    Renderer* renderer = emissionRenderer(targetsObjects[i].get());
    Material* material = renderer != nullptr ? renderer->material() : nullptr;
    if (material != nullptr) colors[i] = material->getColor(emissionColorId());
  }
  captured_ = true;
}

void EmissionMaterialManager::ChangeEmissionIntensity(float value) {
  // Until a capture exists, a call only makes one and leaves the materials untouched; its value is
  // not applied.
  if (!captured_) {
    GetEmissionColor();
    return;
  }
  const float scale = color::linearToGamma(value);
  // Both sizes bound the loop because targetsObjects can change length after the capture. Scaling
  // starts from the captured colour, not the current one, so repeating a call with the same value
  // gives the same result.
  for (std::size_t i = 0; i < colors.size() && i < targetsObjects.size(); ++i) {
    if (!colors[i]) continue;
    Renderer* renderer = emissionRenderer(targetsObjects[i].get());
    Material* material = renderer != nullptr ? renderer->material() : nullptr;
    if (material != nullptr) material->setColor(emissionColorId(), *colors[i] * scale);
  }
}

ZOQ_DEFINE_TYPE(RimMaterialManager, "zoq::game::RimMaterialManager") {
  t.field<&RimMaterialManager::targetsMaterial>("targetsMaterial");
  t.field<&RimMaterialManager::targetObj>("targetObj");
  t.method<&RimMaterialManager::ChangeRimDirectionX>("ChangeRimDirectionX");
  t.method<&RimMaterialManager::ChangeRimDirectionY>("ChangeRimDirectionY");
  t.method<&RimMaterialManager::ChangeRimIntensity>("ChangeRimIntensity");
  // The cast picks the string overload, since ChangeRimColor also takes a Color and its bare
  // address would be ambiguous.
  t.method<static_cast<void (RimMaterialManager::*)(const std::string&)>(&RimMaterialManager::ChangeRimColor)>(
      "ChangeRimColor");
}

void RimMaterialManager::ChangeRimDirectionX(float value) { ChangeProperty("_X", value); }
void RimMaterialManager::ChangeRimDirectionY(float value) { ChangeProperty("_Y", value); }
void RimMaterialManager::ChangeRimIntensity(float value) { ChangeProperty("_RIM_INTENSITY", value); }

void RimMaterialManager::ChangeRimColor(const std::string& colorHex) {
  // Both "ff8000" and "#ff8000" reach the parser as "#ff8000".
  const std::string text = colorHex.starts_with('#') ? colorHex : "#" + colorHex;
  Color parsed;
  (void)color::parseHtmlColor(text, parsed); // a failed parse is applied too: all channels 0
  ChangeRimColor(parsed);
}

void RimMaterialManager::ChangeRimColor(const Color& value) {
  gameObject().world().log().info("change color : " + color::toString(value));
  ChangeProperty("_RIM_Color", value);
}

void RimMaterialManager::ChangeProperty(const std::string& name, float value) {
  for (const Handle<GameObject>& target : targetObj) {
    GameObject* object = target.get();
    Renderer* renderer = object != nullptr ? object->getComponent<Renderer>() : nullptr;
    Material* material = renderer != nullptr ? renderer->material() : nullptr;
    // Throws at the first bad target, so targets before it already hold the new value and the
    // material list is not reached.
    if (material == nullptr) throw Error("RimMaterialManager on \"" + gameObject().name() + "\": a target has no renderer");
    material->setFloat(name, value);
  }
  for (const Handle<Material>& target : targetsMaterial) {
    Material* material = target.get();
    if (material == nullptr) throw Error("RimMaterialManager on \"" + gameObject().name() + "\": a material is missing");
    material->setFloat(name, value);
  }
}

void RimMaterialManager::ChangeProperty(const std::string& name, const Color& value) {
  for (const Handle<Material>& target : targetsMaterial) {
    Material* material = target.get();
    if (material == nullptr) throw Error("RimMaterialManager on \"" + gameObject().name() + "\": a material is missing");
    material->setColor(name, value);
  }
}

} // namespace zoq::game
