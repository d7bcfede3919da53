#pragma once
// The world's render state: the lightmap table, the baked light probes, global shader properties,
// the render settings of each loaded scene, the quality settings, and the material instances
// renderers make. All of it is listed in snapshots. See docs/rendering.md.

#include "zoq/engine/core/component.hpp"
#include "zoq/engine/render/materials.hpp"
#include "zoq/engine/core/math.hpp"
#include "zoq/engine/core/world.hpp"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <unordered_set>
#include <vector>

namespace zoq {

class Scene;

/// One slot of the lightmap table.
struct LightmapData {
  ZOQ_RECORD(LightmapData)
  Handle<Texture> lightmapColor;
  Handle<Texture> lightmapDir;
  Handle<Texture> shadowMask;
};

enum class LightmapsMode : std::uint8_t { NonDirectional = 0, CombinedDirectional = 1 };
ZOQ_ENUM_NAMES(LightmapsMode, {LightmapsMode::NonDirectional, "NonDirectional"},
               {LightmapsMode::CombinedDirectional, "CombinedDirectional"})

/// Order-2 spherical harmonics of one light probe: 9 coefficients for each of red, green and blue.
/// `values[channel * 9 + coefficient]`. Written in JSON as a list of 27 numbers.
struct SphericalHarmonicsL2 {
  static constexpr std::size_t kChannels = 3;
  static constexpr std::size_t kCoefficients = 9;
  static constexpr std::size_t kCount = kChannels * kCoefficients;
  std::array<float, kCount> values{};

  [[nodiscard]] float& at(std::size_t channel, std::size_t coefficient) {
    return values[channel * kCoefficients + coefficient];
  }
  [[nodiscard]] float at(std::size_t channel, std::size_t coefficient) const {
    return values[channel * kCoefficients + coefficient];
  }
  friend bool operator==(const SphericalHarmonicsL2&, const SphericalHarmonicsL2&) = default;
};

template <>
struct Codec<SphericalHarmonicsL2> : PlainCopy<SphericalHarmonicsL2> {
  static constexpr const char* kind = "sphericalHarmonics";
  static void read(ReadContext& c, const JsonElement& e, SphericalHarmonicsL2& v) {
    detail::readVector(c, e, v.values.data(), SphericalHarmonicsL2::kCount, SphericalHarmonicsL2::kCount);
  }
  static void write(WriteContext&, JsonWriter& w, const SphericalHarmonicsL2& v) {
    detail::writeVector(w, v.values.data(), SphericalHarmonicsL2::kCount);
  }
};

enum class FogMode : std::uint8_t { Linear = 1, Exponential = 2, ExponentialSquared = 3 };
ZOQ_ENUM_NAMES(FogMode, {FogMode::Linear, "Linear"}, {FogMode::Exponential, "Exponential"},
               {FogMode::ExponentialSquared, "ExponentialSquared"})

enum class AmbientMode : std::uint8_t { Skybox = 0, Trilight = 1, Flat = 3, Custom = 4 };
ZOQ_ENUM_NAMES(AmbientMode, {AmbientMode::Skybox, "Skybox"}, {AmbientMode::Trilight, "Trilight"},
               {AmbientMode::Flat, "Flat"}, {AmbientMode::Custom, "Custom"})

/// A scene's lighting environment: fog, ambient light, skybox. The active scene's settings are the
/// ones in effect.
struct RenderSettings {
  ZOQ_RECORD(RenderSettings)
  bool fog = false;
  FogMode fogMode = FogMode::ExponentialSquared;
  Color fogColor{0.5f, 0.5f, 0.5f, 1.0f};
  float fogDensity = 0.01f;
  float fogStartDistance = 0.0f;
  float fogEndDistance = 300.0f;
  AmbientMode ambientMode = AmbientMode::Skybox;
  /// The ambient colour of flat mode, and the sky colour of trilight mode.
  Color ambientSkyColor{0.212f, 0.227f, 0.259f, 1.0f};
  Color ambientEquatorColor{0.114f, 0.125f, 0.133f, 1.0f};
  Color ambientGroundColor{0.047f, 0.043f, 0.035f, 1.0f};
  float ambientIntensity = 1.0f;
  float reflectionIntensity = 1.0f;
  Handle<Material> skybox;
};

enum class ShadowQuality : std::uint8_t { Disable = 0, HardOnly = 1, All = 2 };
ZOQ_ENUM_NAMES(ShadowQuality, {ShadowQuality::Disable, "Disable"}, {ShadowQuality::HardOnly, "HardOnly"},
               {ShadowQuality::All, "All"})

enum class ShadowProjection : std::uint8_t { CloseFit = 0, StableFit = 1 };
ZOQ_ENUM_NAMES(ShadowProjection, {ShadowProjection::CloseFit, "CloseFit"}, {ShadowProjection::StableFit, "StableFit"})

/// The values of one quality level.
struct QualityLevel {
  ZOQ_RECORD(QualityLevel)
  std::string name;
  int pixelLightCount = 0;
  ShadowQuality shadows = ShadowQuality::All;
  ShadowProjection shadowProjection = ShadowProjection::StableFit;
  float shadowDistance = 40.0f;
  int shadowCascades = 1;
  /// Samples per pixel: 0 (off), 2, 4 or 8.
  int antiAliasing = 0;
  float lodBias = 1.0f;
  int vSyncCount = 0;
};

/// Quality levels and the values in effect. Choosing a level puts its values in effect; changing a
/// value in effect leaves the level's stored values alone (until the level is chosen again).
class QualitySettings {
public:
  /// Six levels, "Very Low" to "Ultra", with the highest in effect.
  QualitySettings();

  // The values in effect.
  int pixelLightCount = 0;
  ShadowQuality shadows = ShadowQuality::All;
  ShadowProjection shadowProjection = ShadowProjection::StableFit;
  float shadowDistance = 0.0f;
  int shadowCascades = 1;
  int antiAliasing = 0;
  float lodBias = 1.0f;
  int vSyncCount = 0;

  [[nodiscard]] int level() const { return level_; }
  /// Puts level `index` in effect. False, and nothing changes, for an index out of range.
  bool setLevel(int index);
  [[nodiscard]] std::vector<std::string> names() const;
  [[nodiscard]] const std::vector<QualityLevel>& levels() const { return levels_; }
  /// Replaces the levels and puts `current` in effect. Throws Error for an empty list or an index
  /// out of range.
  void setLevels(std::vector<QualityLevel> levels, int current);

private:
  std::vector<QualityLevel> levels_;
  int level_ = 0;
};

/// Per-world render state (`RenderState::of(world)`).
class RenderState final : public WorldExtension {
public:
  explicit RenderState(World& world);
  ~RenderState() override;
  RenderState(const RenderState&) = delete;
  RenderState& operator=(const RenderState&) = delete;
  static RenderState& of(World& world) { return world.extension<RenderState>(); }

  // The lightmap table: slot i is lightmap index i.
  [[nodiscard]] const std::vector<LightmapData>& lightmaps() const { return lightmaps_; }
  /// Replaces the table as a whole.
  void setLightmaps(std::vector<LightmapData> lightmaps) { lightmaps_ = std::move(lightmaps); }
  [[nodiscard]] LightmapsMode lightmapsMode() const { return lightmapsMode_; }
  void setLightmapsMode(LightmapsMode mode) { lightmapsMode_ = mode; }

  // Baked light probes: the probes of every `LightProbeGroup` loaded, in the order they arrived.
  [[nodiscard]] bool hasLightProbes() const { return !probePositions_.empty(); }
  [[nodiscard]] std::size_t lightProbeCount() const { return probePositions_.size(); }
  [[nodiscard]] std::span<const Vector3> lightProbePositions() const { return probePositions_; }
  [[nodiscard]] std::span<const SphericalHarmonicsL2> bakedProbes() const { return probeValues_; }
  /// Replaces every probe's value, in probe order. Throws Error when there are no probes or the
  /// count differs from the probe count; nothing changes then.
  void setBakedProbes(std::span<const SphericalHarmonicsL2> probes);
  /// Adds probes owned by `owner` (values beyond `values` are zero; extra values are ignored).
  void addLightProbes(const Object& owner, std::span<const Vector3> positions,
                      std::span<const SphericalHarmonicsL2> values);
  void removeLightProbes(const Object& owner);

  // Global shader properties (seen by every shader unless a material or block sets the name).
  [[nodiscard]] ShaderProperties& globalShaderProperties() { return globals_; }
  [[nodiscard]] const ShaderProperties& globalShaderProperties() const { return globals_; }
  void setGlobalFloat(std::string_view name, float value) { globals_.setFloat(name, value); }
  void setGlobalInt(std::string_view name, std::int32_t value) { globals_.setInt(name, value); }
  void setGlobalColor(std::string_view name, const Color& value) { globals_.setColor(name, value); }
  void setGlobalVector(std::string_view name, const Vector4& value) { globals_.setVector(name, value); }
  void setGlobalTexture(std::string_view name, Texture* texture) { globals_.setTexture(name, texture); }
  void setGlobalFloat(ShaderPropertyId id, float value) { globals_.setFloat(id, value); }
  void setGlobalColor(ShaderPropertyId id, const Color& value) { globals_.setColor(id, value); }
  void setGlobalVector(ShaderPropertyId id, const Vector4& value) { globals_.setVector(id, value); }
  void setGlobalFloat(ShaderPropertyId id, float value, ShaderPropertyHint& hint) { globals_.setFloat(id, value, hint); }
  void setGlobalColor(ShaderPropertyId id, const Color& value, ShaderPropertyHint& hint) {
    globals_.setColor(id, value, hint);
  }
  void setGlobalVector(ShaderPropertyId id, const Vector4& value, ShaderPropertyHint& hint) {
    globals_.setVector(id, value, hint);
  }
  [[nodiscard]] float getGlobalFloat(std::string_view name) const { return globals_.getFloat(name); }
  [[nodiscard]] std::int32_t getGlobalInt(std::string_view name) const { return globals_.getInt(name); }
  [[nodiscard]] Color getGlobalColor(std::string_view name) const { return globals_.getColor(name); }
  [[nodiscard]] Vector4 getGlobalVector(std::string_view name) const { return globals_.getVector(name); }
  [[nodiscard]] Texture* getGlobalTexture(std::string_view name) const { return globals_.getTexture(name); }

  /// The render settings in effect: the active scene's (the world's own before any scene is
  /// active). A scene's settings start at the defaults, or at its `SceneRenderSettings`.
  [[nodiscard]] RenderSettings& renderSettings();
  [[nodiscard]] RenderSettings& renderSettings(const Scene& scene);

  [[nodiscard]] QualitySettings& quality() { return quality_; }
  [[nodiscard]] const QualitySettings& quality() const { return quality_; }

  // Material instances made by renderers, kept until unused assets are released.
  Material* makeMaterialInstance(const Material& source, const Object& owner);
  [[nodiscard]] std::span<const std::unique_ptr<Material>> materialInstances() const { return instances_; }
  /// Destroys the instances not in `inUse`; returns how many.
  std::size_t releaseUnusedInstances(const std::unordered_set<const Object*>& inUse);
  /// Assets the render state refers to (lightmaps, global textures, skyboxes).
  void collectReferences(std::vector<const Object*>& out) const;

private:
  World& world_;
  int unloadSubscription_ = 0;
  std::vector<LightmapData> lightmaps_;
  LightmapsMode lightmapsMode_ = LightmapsMode::NonDirectional;
  std::vector<Vector3> probePositions_;
  std::vector<SphericalHarmonicsL2> probeValues_;
  std::vector<std::int32_t> probeOwners_; // instance id of the owner of each probe
  ShaderProperties globals_;
  RenderSettings worldSettings_;
  std::map<std::int32_t, RenderSettings> sceneSettings_; // by scene instance id
  QualitySettings quality_;
  std::vector<std::unique_ptr<Material>> instances_;
};

/// Baked light probes of a scene: added to the world's probes when the component is loaded,
/// removed when it is destroyed (with its scene).
///
/// Scene file: {"type": "LightProbeGroup", "probePositions": [[0, 1, 0], [2, 1, 0]],
///              "bakedProbes": [[...27 numbers...], [...]]}
class LightProbeGroup final : public Component {
  ZOQ_OBJECT(LightProbeGroup, Component)
public:
  std::vector<Vector3> probePositions;
  /// One value per position; missing ones are zero.
  std::vector<SphericalHarmonicsL2> bakedProbes;

  void awake() override;
  void onDestroy() override;
};

/// A scene's render settings, put in effect for its scene when the component is loaded.
///
/// Scene file: {"type": "SceneRenderSettings", "settings": {"fog": true, "fogColor": [0.2, 0.3, 0.4, 1]}}
class SceneRenderSettings final : public Component {
  ZOQ_OBJECT(SceneRenderSettings, Component)
public:
  RenderSettings settings;

  void awake() override;
};

/// Registers the image readers and the rendering snapshot sections ("globalShaderProperties",
/// "lightmaps", "lightProbes", "renderSettings", "qualitySettings", "lightmapsMode", "materials"). Part of
/// registerEngineTypes().
void registerRendering();

} // namespace zoq
