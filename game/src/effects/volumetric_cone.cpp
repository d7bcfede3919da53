/*
 * Fits a cone to a spot light and passes the light's colour and intensity to its shader
 * properties. awake() copies the in-game switches, which then decide whether each update() runs
 * the shape and colour steps. InitLightAndGeometry() fills in missing links; a step whose links
 * are missing does nothing.
 */
#include "zoq/game/effects/volumetric_cone.hpp"

#include "zoq/engine/core/game_object.hpp"
#include "zoq/engine/core/transform.hpp"
#include "zoq/engine/render/shader_property.hpp"

#include <cmath>

namespace zoq::game {

ZOQ_DEFINE_TYPE(VolumetricCone, "zoq::game::VolumetricCone") {
  t.field<&VolumetricCone::light>("light");
  t.field<&VolumetricCone::geometry>("geometry");
  t.field<&VolumetricCone::updateShapeInEditor>("updateShapeInEditor");
  t.field<&VolumetricCone::updateShapeInGame>("updateShapeInGame");
  t.field<&VolumetricCone::updateColorInEditor>("updateColorInEditor");
  t.field<&VolumetricCone::updateColorInGame>("updateColorInGame");
  t.field<&VolumetricCone::fresnelPower>("fresnelPower");
  t.field<&VolumetricCone::fresnelScale>("fresnelScale");
  t.field<&VolumetricCone::rangeFactor>("rangeFactor");
  t.field<&VolumetricCone::intensityFactor>("intensityFactor");
}

void VolumetricCone::awake() {
  // Read once: later changes to the in-game fields don't reach update().
  _updateShape = updateShapeInGame;
  _updateColor = updateColorInGame;
  _propBlock.clear();
}

void VolumetricCone::update() {
  updateShape();
  updateColor();
}

void VolumetricCone::updateShape() {
  const Light* spot = light.get();
  if (!_updateShape || spot == nullptr || spot->lightType != LightType::Spot) return;
  Transform& t = transform();
  t.setLocalScale(Vector3(1.0f));
  const float r = spot->range * rangeFactor;
  // Width of the cone's base at distance r, with the half-angle turned from degrees to radians: 90
  // degrees and r = 10 give w = 20.
  const float w = 2.0f * std::tan(spot->spotAngle * 0.5f * 0.017453292f) * r;
  // Dividing by the parents' scale gives the cone its size in world units: with parents scaled by
  // 2, w = 20 and r = 10 give a local scale of 10, 10, 5.
  const Vector3 s = t.lossyScale(); // after the reset: what the parents give
  t.setLocalScale(Vector3(w / s.x, w / s.y, r / s.z));
}

void VolumetricCone::updateColor() {
  static const ShaderPropertyId color0 = shader::propertyToId("_Color0");
  static const ShaderPropertyId lightIntensity = shader::propertyToId("_LightIntensity");
  static const ShaderPropertyId fresnelScaleId = shader::propertyToId("_FresnelScale");
  static const ShaderPropertyId fresnelPowerId = shader::propertyToId("_FresnelPower");
  const Light* source = light.get();
  MeshRenderer* cone = geometry.get();
  if (!_updateColor || source == nullptr || cone == nullptr) return;
  _propBlock.setColor(color0, source->color);
  _propBlock.setFloat(lightIntensity, source->intensity * intensityFactor);
  _propBlock.setFloat(fresnelScaleId, fresnelScale);
  _propBlock.setFloat(fresnelPowerId, fresnelPower);
  cone->setPropertyBlock(_propBlock);
}

void VolumetricCone::InitLightAndGeometry() {
  if (!light) {
    for (Transform* t = &transform(); t != nullptr && !light; t = t->parent()) light = t->gameObject().getComponent<Light>();
  }
  // The walk stops at the nearest light on or above this object; if that one isn't a spot, the
  // link ends up empty.
  if (light && light->lightType != LightType::Spot) light = nullptr;
  if (!geometry) geometry = gameObject().getComponentInChildren<MeshRenderer>();
  _propBlock.clear();
}

} // namespace zoq::game
