/*
 * Registers the scenario records with reflection and applies each per-object record to the live
 * object its uniqueId names. CustomFunction looks the ID up in the shared registry
 * LSS_UID::allGuids and hands the object to CustomFunctionOn, which a caller that already holds
 * the object can call directly. From there renderer and terrain records write to the engine
 * component through ApplyTo, while game object, flare and light records go through a scenario
 * component on the same object. An LSS_UID registers its ID in awake, so applying a record before
 * that throws.
 */
#include "zoq/game/lighting_scenarios/lss_models.hpp"

#include "zoq/engine/core/error.hpp"
#include "zoq/engine/core/game_object.hpp"
#include "zoq/engine/render/lights.hpp"
#include "zoq/engine/render/renderers.hpp"
#include "zoq/game/lighting_scenarios/lss_components.hpp"
#include "zoq/game/lighting_scenarios/lss_uid.hpp"

namespace zoq::game {

// Stops the build here, rather than inside a template that uses the records, if one of the five
// per-object records no longer meets the interface.
static_assert(ModelsInterface<GameObjectModel> && ModelsInterface<RendererModel> && ModelsInterface<TerrainModel> &&
              ModelsInterface<FlareModel> && ModelsInterface<LightModel>);

ZOQ_DEFINE_RECORD(Vector4Model, "zoq::game::Vector4Model") {
  t.field<&Vector4Model::x>("x");
  t.field<&Vector4Model::y>("y");
  t.field<&Vector4Model::z>("z");
  t.field<&Vector4Model::w>("w");
}

ZOQ_DEFINE_RECORD(SphericalHarmonicsModel, "zoq::game::SphericalHarmonicsModel") {
  t.field<&SphericalHarmonicsModel::coefficients>("coefficients");
}

ZOQ_DEFINE_RECORD(GameObjectModel, "zoq::game::GameObjectModel") {
  t.field<&GameObjectModel::uniqueId>("uniqueId");
  t.field<&GameObjectModel::enabled>("enabled");
}

// The scenario file reader keeps its own list of these member names, so a rename must be made in
// both places: a name the reader does not know is skipped with a warning and the field keeps its
// default. Note lightmapOffsetScale here but lightmapScaleOffset for terrains.
ZOQ_DEFINE_RECORD(RendererModel, "zoq::game::RendererModel") {
  t.field<&RendererModel::uniqueId>("uniqueId");
  t.field<&RendererModel::lightmapIndex>("lightmapIndex");
  t.field<&RendererModel::lightmapOffsetScale>("lightmapOffsetScale");
}

ZOQ_DEFINE_RECORD(TerrainModel, "zoq::game::TerrainModel") {
  t.field<&TerrainModel::uniqueId>("uniqueId");
  t.field<&TerrainModel::lightmapIndex>("lightmapIndex");
  t.field<&TerrainModel::lightmapScaleOffset>("lightmapScaleOffset");
}

ZOQ_DEFINE_RECORD(FlareModel, "zoq::game::FlareModel") {
  t.field<&FlareModel::uniqueId>("uniqueId");
  t.field<&FlareModel::enabled>("enabled");
  t.field<&FlareModel::color>("color");
  t.field<&FlareModel::brightness>("brightness");
  t.field<&FlareModel::fadeSpeed>("fadeSpeed");
}

ZOQ_DEFINE_RECORD(LightModel, "zoq::game::LightModel") {
  t.field<&LightModel::uniqueId>("uniqueId");
  t.field<&LightModel::enabled>("enabled");
  t.field<&LightModel::intensity>("intensity");
  t.field<&LightModel::range>("range");
  t.field<&LightModel::shadowStrength>("shadowStrength");
  // The file reader accepts 0 (none), 1 (hard) and 2 (soft); a 3, for example, is skipped and the
  // default stays.
  t.field<&LightModel::shadows>("shadows");
  t.field<&LightModel::color>("color");
}

// The arrays are optional, so a null or left-out one differs from an empty one. Validation
// requires lightmaps in every scenario, and lightmapsDir and lightmapsShadow only when
// lightmapsMode is not 0.
ZOQ_DEFINE_RECORD(LightingScenarioModel, "zoq::game::LightingScenarioModel") {
  t.field<&LightingScenarioModel::uid>("uid");
  t.field<&LightingScenarioModel::lightmapsMode>("lightmapsMode");
  t.field<&LightingScenarioModel::lightmaps>("lightmaps");
  t.field<&LightingScenarioModel::lightmapsDir>("lightmapsDir");
  t.field<&LightingScenarioModel::lightmapsShadow>("lightmapsShadow");
  t.field<&LightingScenarioModel::materials>("materials");
  t.field<&LightingScenarioModel::lightProbes>("lightProbes");
  t.field<&LightingScenarioModel::gameObjectInfos>("gameObjectInfos");
  t.field<&LightingScenarioModel::rendererInfos>("rendererInfos");
  t.field<&LightingScenarioModel::terrainInfos>("terrainInfos");
  t.field<&LightingScenarioModel::flareInfos>("flareInfos");
  t.field<&LightingScenarioModel::lightInfos>("lightInfos");
}

ZOQ_DEFINE_TYPE(LSS_ModelsBase, "zoq::game::LSS_ModelsBase") {}
ZOQ_DEFINE_TYPE(LSS_Models, "zoq::game::LSS_Models") {}

namespace {

// Throws for an unregistered ID, so callers get a reference and need no null check.
GameObject& registeredObject(const BaseModel& record) { return LSS_UID::allGuids.at(record.uniqueId).gameObject(); }

template <class Part>
[[noreturn]] void failMissing(const BaseModel& record, const GameObject& object) {
  throw Error("'" + object.name() + "' (unique ID: " + record.uniqueId + ") has no " + Part::staticType().shortName());
}

// Turns a missing component into an Error naming the object, the ID and the component type, before
// anything is written.
template <class Part>
Part& requirePart(const BaseModel& record, GameObject& object) {
  Part* part = object.getComponent<Part>();
  if (part == nullptr) failMissing<Part>(record, object);
  return *part;
}

} // namespace

GameObject* GameObjectModel::GetComponentObject() const { return &registeredObject(*this); }
void GameObjectModel::CustomFunction() const { CustomFunctionOn(registeredObject(*this)); }
// The record's uniqueId is not compared with the object passed in; here it only serves the error
// message.
void GameObjectModel::CustomFunctionOn(GameObject& object) const {
  requirePart<LSS_Components::LSS_GameObject>(*this, object).SetComponentInfo(*this);
}

MeshRenderer* RendererModel::GetComponentObject() const { return ComponentObjectOf(registeredObject(*this)); }
// Returns null when the object has no MeshRenderer, where CustomFunctionOn throws instead.
MeshRenderer* RendererModel::ComponentObjectOf(GameObject& object) { return object.getComponent<MeshRenderer>(); }
void RendererModel::CustomFunction() const { CustomFunctionOn(registeredObject(*this)); }
void RendererModel::CustomFunctionOn(GameObject& object) const { ApplyTo(requirePart<MeshRenderer>(*this, object)); }

void RendererModel::ApplyTo(MeshRenderer& renderer) const {
  renderer.lightmapIndex = lightmapIndex;
  // A statically batched renderer takes the new lightmap index but keeps its current scale and
  // offset.
  if (!renderer.isPartOfStaticBatch()) renderer.lightmapScaleOffset = lightmapOffsetScale.ToVector4();
}

Terrain* TerrainModel::GetComponentObject() const { return ComponentObjectOf(registeredObject(*this)); }
Terrain* TerrainModel::ComponentObjectOf(GameObject& object) { return object.getComponent<Terrain>(); }
void TerrainModel::CustomFunction() const { CustomFunctionOn(registeredObject(*this)); }
void TerrainModel::CustomFunctionOn(GameObject& object) const { ApplyTo(requirePart<Terrain>(*this, object)); }

// Unlike renderers, terrains have both values written unconditionally.
void TerrainModel::ApplyTo(Terrain& terrain) const {
  terrain.lightmapIndex = lightmapIndex;
  terrain.lightmapScaleOffset = lightmapScaleOffset.ToVector4();
}

LensFlare* FlareModel::GetComponentObject() const { return ComponentObjectOf(registeredObject(*this)); }
LensFlare* FlareModel::ComponentObjectOf(GameObject& object) { return object.getComponent<LensFlare>(); }
void FlareModel::CustomFunction() const { CustomFunctionOn(registeredObject(*this)); }
// Needs an LSS_LensFlare on the object: with a LensFlare alone, GetComponentObject succeeds but
// this throws.
void FlareModel::CustomFunctionOn(GameObject& object) const {
  requirePart<LSS_Components::LSS_LensFlare>(*this, object).SetComponentInfo(*this);
}

Light* LightModel::GetComponentObject() const { return ComponentObjectOf(registeredObject(*this)); }
Light* LightModel::ComponentObjectOf(GameObject& object) { return object.getComponent<Light>(); }
void LightModel::CustomFunction() const { CustomFunctionOn(registeredObject(*this)); }
// Looks for LSS_Light, not Light. Targets kept in the scenario cache bypass this method and call
// LSS_Light::Apply on the Light directly.
void LightModel::CustomFunctionOn(GameObject& object) const {
  requirePart<LSS_Components::LSS_Light>(*this, object).SetComponentInfo(*this);
}

} // namespace zoq::game
