/*
 * Keeps a world's rendering state: quality settings, light probes, lightmaps, global shader
 * properties, render settings per scene, and the material copies made for single renderers.
 * Components feed it as they awake and take their probes back when destroyed. Render settings are
 * looked up through the active scene, with one set for the world as fallback. The snapshot writers
 * near the end find this state through the world they are given and write it out as JSON.
 */
#include "zoq/engine/render/render_state.hpp"

#include "zoq/engine/core/error.hpp"
#include "zoq/engine/core/game_object.hpp"
#include "zoq/engine/core/scene.hpp"
#include "zoq/engine/reflect/snapshot.hpp"

#include "render/rendering_internal.hpp"

#include <algorithm>

namespace zoq {

ZOQ_DEFINE_RECORD(LightmapData, "zoq::LightmapData") {
  t.field<&LightmapData::lightmapColor>("lightmapColor");
  t.field<&LightmapData::lightmapDir>("lightmapDir");
  t.field<&LightmapData::shadowMask>("shadowMask");
}

ZOQ_DEFINE_RECORD(RenderSettings, "zoq::RenderSettings") {
  t.field<&RenderSettings::fog>("fog");
  t.field<&RenderSettings::fogMode>("fogMode");
  t.field<&RenderSettings::fogColor>("fogColor");
  t.field<&RenderSettings::fogDensity>("fogDensity");
  t.field<&RenderSettings::fogStartDistance>("fogStartDistance");
  t.field<&RenderSettings::fogEndDistance>("fogEndDistance");
  t.field<&RenderSettings::ambientMode>("ambientMode");
  t.field<&RenderSettings::ambientSkyColor>("ambientSkyColor");
  t.field<&RenderSettings::ambientEquatorColor>("ambientEquatorColor");
  t.field<&RenderSettings::ambientGroundColor>("ambientGroundColor");
  t.field<&RenderSettings::ambientIntensity>("ambientIntensity");
  t.field<&RenderSettings::reflectionIntensity>("reflectionIntensity");
  t.field<&RenderSettings::skybox>("skybox");
}

ZOQ_DEFINE_RECORD(QualityLevel, "zoq::QualityLevel") {
  t.field<&QualityLevel::name>("name");
  t.field<&QualityLevel::pixelLightCount>("pixelLightCount");
  t.field<&QualityLevel::shadows>("shadows");
  t.field<&QualityLevel::shadowProjection>("shadowProjection");
  t.field<&QualityLevel::shadowDistance>("shadowDistance");
  t.field<&QualityLevel::shadowCascades>("shadowCascades");
  t.field<&QualityLevel::antiAliasing>("antiAliasing");
  t.field<&QualityLevel::lodBias>("lodBias");
  t.field<&QualityLevel::vSyncCount>("vSyncCount");
}

ZOQ_DEFINE_TYPE(LightProbeGroup, "zoq::LightProbeGroup") {
  t.field<&LightProbeGroup::probePositions>("probePositions");
  t.field<&LightProbeGroup::bakedProbes>("bakedProbes");
}

ZOQ_DEFINE_TYPE(SceneRenderSettings, "zoq::SceneRenderSettings") {
  t.field<&SceneRenderSettings::settings>("settings");
}

// --- QualitySettings ------------------------------------------------------------------------

namespace {

// The levels run from cheapest to most demanding, and the QualitySettings constructor relies on
// that order when it picks the last one.
std::vector<QualityLevel> defaultQualityLevels() {
  using S = ShadowQuality;
  const auto level = [](const char* name, int lights, S shadows, float distance, int cascades, int aa, float lod,
                        int vsync) {
    QualityLevel q;
    q.name = name;
    q.pixelLightCount = lights;
    q.shadows = shadows;
    q.shadowProjection = ShadowProjection::StableFit;
    q.shadowDistance = distance;
    q.shadowCascades = cascades;
    q.antiAliasing = aa;
    q.lodBias = lod;
    q.vSyncCount = vsync;
    return q;
  };
  // Read "High" as 2 pixel lights, all shadows out to distance 40 in 2 cascades, antialiasing 0, a
  // LOD bias of 1 and a vSync count of 1.
  return {level("Very Low", 0, S::Disable, 15.0f, 1, 0, 0.3f, 0), level("Low", 0, S::Disable, 20.0f, 1, 0, 0.4f, 0),
          level("Medium", 1, S::HardOnly, 20.0f, 1, 0, 0.7f, 1),  level("High", 2, S::All, 40.0f, 2, 0, 1.0f, 1),
          level("Very High", 3, S::All, 70.0f, 2, 2, 1.5f, 1),    level("Ultra", 4, S::All, 150.0f, 4, 2, 2.0f, 1)};
}

} // namespace

// The list is filled before the body runs, so its six entries give index 5, "Ultra", as the
// starting level.
QualitySettings::QualitySettings() : levels_(defaultQualityLevels()) { setLevel(static_cast<int>(levels_.size()) - 1); }

// Copies the chosen level into the live settings, overwriting any changes made to them since the
// last call; such changes are never written back to the stored level. An index out of range
// returns false and changes nothing.
bool QualitySettings::setLevel(int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= levels_.size()) return false;
  const QualityLevel& q = levels_[static_cast<std::size_t>(index)];
  level_ = index;
  pixelLightCount = q.pixelLightCount;
  shadows = q.shadows;
  shadowProjection = q.shadowProjection;
  shadowDistance = q.shadowDistance;
  shadowCascades = q.shadowCascades;
  antiAliasing = q.antiAliasing;
  lodBias = q.lodBias;
  vSyncCount = q.vSyncCount;
  return true;
}

std::vector<std::string> QualitySettings::names() const {
  std::vector<std::string> out;
  out.reserve(levels_.size());
  for (const QualityLevel& q : levels_) out.push_back(q.name);
  return out;
}

// Everything is checked before the old list is replaced, so a throw keeps the old levels, and the
// setLevel call below cannot be refused.
void QualitySettings::setLevels(std::vector<QualityLevel> levels, int current) {
  if (levels.empty()) throw Error("quality settings need at least one level");
  if (current < 0 || static_cast<std::size_t>(current) >= levels.size()) {
    throw Error("quality level " + std::to_string(current) + " is out of range (there are " +
                std::to_string(levels.size()) + " levels)");
  }
  levels_ = std::move(levels);
  setLevel(current);
}

// --- RenderState ----------------------------------------------------------------------------

RenderState::RenderState(World& world) : world_(world) {
  // Settings are keyed by scene id, so a scene's entry is dropped when it unloads. The callback
  // captures this object, which is why the destructor has to unsubscribe.
  unloadSubscription_ =
      world.scenes().onSceneUnloaded([this](Scene& scene) { sceneSettings_.erase(scene.instanceId()); });
  detail::installUsageTracer(world);
}

RenderState::~RenderState() { world_.scenes().unsubscribe(unloadSubscription_); }

// Replaces the values of all loaded probes at once, in the order the probes were added. The count
// must match exactly, and positions and owners stay as they are.
void RenderState::setBakedProbes(std::span<const SphericalHarmonicsL2> probes) {
  if (probePositions_.empty()) throw Error("there are no baked light probes in the loaded scenes");
  if (probes.size() != probePositions_.size()) {
    throw Error("the light probes take " + std::to_string(probePositions_.size()) + " values, not " +
                std::to_string(probes.size()));
  }
  std::copy(probes.begin(), probes.end(), probeValues_.begin());
}

// Positions, values and owner ids are parallel arrays that must grow and shrink together. With 3
// positions and 2 values, the third probe gets default coefficients; surplus values are ignored.
void RenderState::addLightProbes(const Object& owner, std::span<const Vector3> positions,
                                 std::span<const SphericalHarmonicsL2> values) {
  for (std::size_t i = 0; i < positions.size(); ++i) {
    probePositions_.push_back(positions[i]);
    probeValues_.push_back(i < values.size() ? values[i] : SphericalHarmonicsL2{});
    probeOwners_.push_back(owner.instanceId());
  }
}

// Slides the surviving probes forward in place, keeping their order. With owner ids 7, 9, 7 and
// owner 7 removed, the middle probe moves to slot 0 and all three arrays shrink to 1.
void RenderState::removeLightProbes(const Object& owner) {
  std::size_t kept = 0;
  for (std::size_t i = 0; i < probeOwners_.size(); ++i) {
    if (probeOwners_[i] == owner.instanceId()) continue;
    probePositions_[kept] = probePositions_[i];
    probeValues_[kept] = probeValues_[i];
    probeOwners_[kept] = probeOwners_[i];
    ++kept;
  }
  probePositions_.resize(kept);
  probeValues_.resize(kept);
  probeOwners_.resize(kept);
}

// With no active scene, reads and edits go to the world's own settings, which are separate from
// those of any scene.
RenderSettings& RenderState::renderSettings() {
  Scene* active = world_.scenes().activeScene();
  return active == nullptr ? worldSettings_ : renderSettings(*active);
}

// The first request for a scene creates an entry with default settings. Unloading the scene erases
// it, so the reference must not be kept beyond that.
RenderSettings& RenderState::renderSettings(const Scene& scene) { return sceneSettings_[scene.instanceId()]; }

// The copy is owned here, while the renderer gets a plain pointer. The owner id recorded on it is
// how Renderer::material recognizes its own copy and avoids making another.
Material* RenderState::makeMaterialInstance(const Material& source, const Object& owner) {
  std::unique_ptr<Material> instance = Material::instantiate(source);
  instance->setInstanceOwner(owner.instanceId());
  Material* raw = instance.get();
  instances_.push_back(std::move(instance));
  return raw;
}

// Erasing an entry destroys the material, so the set must contain every instance something still
// points to. Returns how many were destroyed.
std::size_t RenderState::releaseUnusedInstances(const std::unordered_set<const Object*>& inUse) {
  return std::erase_if(instances_, [&](const std::unique_ptr<Material>& m) { return !inUse.contains(m.get()); });
}

// Gathers the textures and skyboxes this state refers to. Nulls are left out, but an object used
// twice is listed twice.
void RenderState::collectReferences(std::vector<const Object*>& out) const {
  const auto add = [&](const Object* object) {
    if (object != nullptr) out.push_back(object);
  };
  for (const LightmapData& slot : lightmaps_) {
    add(slot.lightmapColor.get());
    add(slot.lightmapDir.get());
    add(slot.shadowMask.get());
  }
  // Only texture properties refer to an object; entries holding another kind of value are passed
  // over.
  for (const ShaderProperties::Entry& entry : globals_.entries()) {
    if (const auto* t = std::get_if<TextureValue>(&entry.value)) add(t->texture.get());
  }
  // The world's skybox counts even while a scene is active, since its settings apply again once no
  // scene is.
  add(worldSettings_.skybox.get());
  for (const auto& [id, settings] : sceneSettings_) add(settings.skybox.get());
}

// --- Components -----------------------------------------------------------------------------

void LightProbeGroup::awake() {
  // Passing the component itself tags the probes with its id, so onDestroy can remove these and
  // leave other groups' probes alone.
  RenderState::of(gameObject().world()).addLightProbes(*this, probePositions, bakedProbes);
}

void LightProbeGroup::onDestroy() { RenderState::of(gameObject().world()).removeLightProbes(*this); }

// Copies the component's settings into its scene's entry once. Later edits to the component do not
// reach the entry, and an object without a scene changes nothing.
void SceneRenderSettings::awake() {
  if (Scene* scene = gameObject().scene()) RenderState::of(gameObject().world()).renderSettings(*scene) = settings;
}

// --- Snapshot sections ----------------------------------------------------------------------

namespace {

void writeGlobals(World& world, JsonWriter& writer, WriteContext& context) {
  RenderState::of(world).globalShaderProperties().write(context, writer);
}

void writeLightmaps(World& world, JsonWriter& writer, WriteContext& context) {
  writer.beginArray();
  for (const LightmapData& slot : RenderState::of(world).lightmaps()) Codec<LightmapData>::write(context, writer, slot);
  writer.endArray();
}

void writeLightmapsMode(World& world, JsonWriter& writer, WriteContext& context) {
  Codec<LightmapsMode>::write(context, writer, RenderState::of(world).lightmapsMode());
}

// One object is written per probe, pairing position and coefficients by index, which works because
// the arrays have equal length.
void writeLightProbes(World& world, JsonWriter& writer, WriteContext& context) {
  const RenderState& state = RenderState::of(world);
  const auto positions = state.lightProbePositions();
  const auto values = state.bakedProbes();
  writer.beginArray();
  for (std::size_t i = 0; i < positions.size(); ++i) {
    writer.beginObject();
    writer.key("position");
    Codec<Vector3>::write(context, writer, positions[i]);
    writer.key("coefficients");
    Codec<SphericalHarmonicsL2>::write(context, writer, values[i]);
    writer.endObject();
  }
  writer.endArray();
}

// A null scene name means that the fields after it are the world's fallback settings rather than a
// scene's.
void writeRenderSettings(World& world, JsonWriter& writer, WriteContext& context) {
  RenderState& state = RenderState::of(world);
  writer.beginObject();
  writer.key("scene");
  if (const Scene* active = world.scenes().activeScene())
    writer.value(active->sceneName());
  else
    writer.null();
  writeFields(context, writer, RenderSettings::staticType(), &state.renderSettings());
  writer.endObject();
}

// Writes the live values, which may differ from the stored level whose index is given if they were
// changed after setLevel.
void writeQualitySettings(World& world, JsonWriter& writer, WriteContext&) {
  const QualitySettings& q = RenderState::of(world).quality();
  writer.beginObject();
  writer.key("names");
  writer.beginArray();
  for (const QualityLevel& level : q.levels()) writer.value(level.name);
  writer.endArray();
  writer.key("level");
  writer.value(q.level());
  writer.key("pixelLightCount");
  writer.value(q.pixelLightCount);
  writer.key("shadows");
  WriteContext none;
  Codec<ShadowQuality>::write(none, writer, q.shadows);
  writer.key("shadowProjection");
  Codec<ShadowProjection>::write(none, writer, q.shadowProjection);
  writer.key("shadowDistance");
  writer.value(q.shadowDistance);
  writer.key("shadowCascades");
  writer.value(q.shadowCascades);
  writer.key("antiAliasing");
  writer.value(q.antiAliasing);
  writer.key("lodBias");
  writer.value(q.lodBias);
  writer.key("vSyncCount");
  writer.value(q.vSyncCount);
  writer.endObject();
}

void writeMaterial(JsonWriter& writer, WriteContext& context, const Material& material) {
  writer.beginObject();
  writer.key("material");
  detail::writeReference(context, writer, &material);
  writer.key("name");
  writer.value(material.name());
  writeFields(context, writer, Material::staticType(), static_cast<const Object*>(&material));
  writer.endObject();
}

// Assets that are not materials are skipped. The copies made for renderers are kept in a separate
// list, so they are written after the assets.
void writeMaterials(World& world, JsonWriter& writer, WriteContext& context) {
  writer.beginArray();
  for (Object* asset : world.assets().all()) {
    if (const auto* material = objectCast<Material>(asset)) writeMaterial(writer, context, *material);
  }
  for (const auto& instance : RenderState::of(world).materialInstances()) writeMaterial(writer, context, *instance);
  writer.endArray();
}

} // namespace

// Each writer looks up the state from the world it receives when it runs, so registering needs no
// world.
void registerRendering() {
  detail::registerImageReaders();
  registerSnapshotSection("globalShaderProperties", &writeGlobals);
  registerSnapshotSection("lightmaps", &writeLightmaps);
  registerSnapshotSection("lightProbes", &writeLightProbes);
  registerSnapshotSection("renderSettings", &writeRenderSettings);
  registerSnapshotSection("qualitySettings", &writeQualitySettings);
  registerSnapshotSection("lightmapsMode", &writeLightmapsMode);
  registerSnapshotSection("materials", &writeMaterials);
}

} // namespace zoq
