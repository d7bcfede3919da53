#pragma once
// The lighting scenario file format: one JSON object per scenario, read into these plain records.
// See docs/lighting-scenarios.md for the format with an example.
//
// Field names are the names in the file, and the fields of each record are in file order. Members
// a file leaves out keep the defaults below; a top-level array left out (or written null) is
// absent, which the loader treats differently from an empty array. A 4-vector is written
// {"x": 1, "y": 1, "z": 0, "w": 0}; an engine enumeration as its integer value.
//
// Per-object records reach scene objects through the unique-ID registry (`LSS_UID::allGuids`) and
// satisfy `ModelsInterface`: `GetUniqueID()`, `GetComponentObject()` and `CustomFunction()`.

#include "zoq/engine/core/component.hpp"
#include "zoq/engine/core/math.hpp"
#include "zoq/engine/reflect/reflection.hpp"

#include <concepts>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zoq {
class GameObject;
class Light;
class LensFlare;
class MeshRenderer;
class Terrain;

/// An array member that may be absent from a file: absent or null reads as no array, and no array
/// is written as null.
template <class T>
struct Codec<std::optional<std::vector<T>>> {
  static constexpr const char* kind = "optionalList";
  using V = std::optional<std::vector<T>>;
  static void read(ReadContext& c, const JsonElement& e, V& v) {
    if (json::isNull(e)) {
      v.reset();
      return;
    }
    v.emplace();
    Codec<std::vector<T>>::read(c, e, *v);
  }
  static void write(WriteContext& c, JsonWriter& w, const V& v) {
    if (!v) {
      w.null();
      return;
    }
    Codec<std::vector<T>>::write(c, w, *v);
  }
  static void copy(const CopyContext& c, V& target, const V& source) {
    if (!source) {
      target.reset();
      return;
    }
    if (!target) target.emplace();
    Codec<std::vector<T>>::copy(c, *target, *source);
  }
};
} // namespace zoq

namespace zoq::game {

namespace LSS_Components {
class LSS_GameObject;
class LSS_Light;
class LSS_LensFlare;
} // namespace LSS_Components

/// A 4-vector as the file writes it. Lightmap placements hold the scale in x, y and the offset in
/// z, w; colours hold red, green, blue, alpha in x, y, z, w.
struct Vector4Model {
  ZOQ_RECORD(Vector4Model)
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  float w = 0.0f;

  [[nodiscard]] Vector4 ToVector4() const { return {x, y, z, w}; }
  [[nodiscard]] Color ToColor() const { return {x, y, z, w}; }
  friend bool operator==(const Vector4Model&, const Vector4Model&) = default;
};

/// Baked values of one light probe: order-2 spherical harmonics, `coefficients[channel * 9 + k]`
/// with channel 0 red, 1 green, 2 blue and k = 0..8. A new record holds 27 zeros; a record from a
/// file holds what the file lists (the probe step refuses fewer than 27).
struct SphericalHarmonicsModel {
  ZOQ_RECORD(SphericalHarmonicsModel)
  static constexpr std::size_t kCoefficientCount = 27;
  std::vector<float> coefficients = std::vector<float>(kCoefficientCount, 0.0f);
  friend bool operator==(const SphericalHarmonicsModel&, const SphericalHarmonicsModel&) = default;
};

/// The part every per-object record starts with: the id of the target's `LSS_UID`.
struct BaseModel {
  std::string uniqueId;

  [[nodiscard]] const std::string& GetUniqueID() const { return uniqueId; }
  friend bool operator==(const BaseModel&, const BaseModel&) = default;
};

/// A per-object record: its target is found by unique id, and it applies itself to it.
/// `GetComponentObject()` throws Error when the id is not registered and returns null when the
/// target object lacks the part the record addresses; `CustomFunction()` throws Error when the
/// target lacks the part or the scenario component it needs.
template <class R>
concept ModelsInterface = requires(const R& record) {
  { record.GetUniqueID() } -> std::convertible_to<std::string_view>;
  { record.GetComponentObject() } -> std::convertible_to<const Object*>;
  record.CustomFunction();
};

/// Active state of an object (applied through its `LSS_GameObject`).
struct GameObjectModel : BaseModel {
  ZOQ_RECORD(GameObjectModel)
  using Target = GameObject;
  bool enabled = false;

  /// The registered object itself.
  [[nodiscard]] GameObject* GetComponentObject() const;
  void CustomFunction() const;
  // The same two for a target object already looked up.
  [[nodiscard]] static GameObject* ComponentObjectOf(GameObject& object) { return &object; }
  void CustomFunctionOn(GameObject& object) const;
  friend bool operator==(const GameObjectModel&, const GameObjectModel&) = default;
};

/// Lightmap placement of a mesh renderer.
struct RendererModel : BaseModel {
  ZOQ_RECORD(RendererModel)
  using Target = MeshRenderer;
  int lightmapIndex = 0;
  /// Scale in x, y; offset in z, w.
  Vector4Model lightmapOffsetScale;

  /// The object's mesh renderer, or null.
  [[nodiscard]] MeshRenderer* GetComponentObject() const;
  /// Sets the lightmap index, and the scale-offset unless the renderer is part of a static batch
  /// (its placement is baked into the merged geometry).
  void CustomFunction() const;
  void ApplyTo(MeshRenderer& renderer) const;
  [[nodiscard]] static MeshRenderer* ComponentObjectOf(GameObject& object);
  void CustomFunctionOn(GameObject& object) const;
  friend bool operator==(const RendererModel&, const RendererModel&) = default;
};

/// Lightmap placement of a terrain.
struct TerrainModel : BaseModel {
  ZOQ_RECORD(TerrainModel)
  using Target = Terrain;
  int lightmapIndex = 0;
  /// Scale in x, y; offset in z, w (the same meaning as `RendererModel::lightmapOffsetScale`).
  Vector4Model lightmapScaleOffset;

  /// The object's terrain, or null.
  [[nodiscard]] Terrain* GetComponentObject() const;
  void CustomFunction() const;
  void ApplyTo(Terrain& terrain) const;
  [[nodiscard]] static Terrain* ComponentObjectOf(GameObject& object);
  void CustomFunctionOn(GameObject& object) const;
  friend bool operator==(const TerrainModel&, const TerrainModel&) = default;
};

/// Settings of a lens flare (applied through its `LSS_LensFlare`).
struct FlareModel : BaseModel {
  ZOQ_RECORD(FlareModel)
  using Target = LensFlare;
  bool enabled = false;
  Vector4Model color;
  float brightness = 0.0f;
  float fadeSpeed = 0.0f;

  /// The object's lens flare, or null.
  [[nodiscard]] LensFlare* GetComponentObject() const;
  void CustomFunction() const;
  [[nodiscard]] static LensFlare* ComponentObjectOf(GameObject& object);
  void CustomFunctionOn(GameObject& object) const;
  friend bool operator==(const FlareModel&, const FlareModel&) = default;
};

/// Settings of a light (applied through its `LSS_Light`).
struct LightModel : BaseModel {
  ZOQ_RECORD(LightModel)
  using Target = Light;
  bool enabled = false;
  float intensity = 0.0f;
  float range = 0.0f;
  /// 0..1.
  float shadowStrength = 0.0f;
  /// 0 none, 1 hard, 2 soft.
  int shadows = 0;
  Vector4Model color;

  /// The object's light, or null.
  [[nodiscard]] Light* GetComponentObject() const;
  void CustomFunction() const;
  [[nodiscard]] static Light* ComponentObjectOf(GameObject& object);
  void CustomFunctionOn(GameObject& object) const;
  friend bool operator==(const LightModel&, const LightModel&) = default;
};

/// A whole scenario file.
struct LightingScenarioModel {
  ZOQ_RECORD(LightingScenarioModel)
  /// Identifies the scenario; read by nothing at run time.
  std::string uid;
  /// 0 non-directional; anything else combined directional (directional textures and shadow masks
  /// are then loaded).
  int lightmapsMode = 0;
  /// Slot i's colour lightmap: a texture name relative to the scenario folder, used whole. "" for
  /// none.
  std::optional<std::vector<std::string>> lightmaps;
  /// Slot i's directional lightmap; may be shorter than `lightmaps`.
  std::optional<std::vector<std::string>> lightmapsDir;
  /// Slot i's shadow mask; may be shorter than `lightmaps`.
  std::optional<std::vector<std::string>> lightmapsShadow;
  /// Scene materials to overwrite, by name; each name also names the scenario material copied in
  /// (relative to the folder, its text after the last dot counting as an extension).
  std::optional<std::vector<std::string>> materials;
  /// One per baked probe of the loaded scenes, in probe order.
  std::optional<std::vector<SphericalHarmonicsModel>> lightProbes;
  std::optional<std::vector<GameObjectModel>> gameObjectInfos;
  std::optional<std::vector<RendererModel>> rendererInfos;
  std::optional<std::vector<TerrainModel>> terrainInfos;
  std::optional<std::vector<FlareModel>> flareInfos;
  std::optional<std::vector<LightModel>> lightInfos;

  friend bool operator==(const LightingScenarioModel&, const LightingScenarioModel&) = default;
};

/// Scene-side holder of the record types (the records themselves are plain structs).
class LSS_ModelsBase : public Behaviour {
  ZOQ_OBJECT(LSS_ModelsBase, Behaviour)
};

class LSS_Models final : public LSS_ModelsBase {
  ZOQ_OBJECT(LSS_Models, LSS_ModelsBase)
public:
  using BaseModel = game::BaseModel;
  using GameObjectModel = game::GameObjectModel;
  using RendererModel = game::RendererModel;
  using TerrainModel = game::TerrainModel;
  using FlareModel = game::FlareModel;
  using LightModel = game::LightModel;
  using SphericalHarmonicsModel = game::SphericalHarmonicsModel;
  using LightingScenarioModel = game::LightingScenarioModel;
};

} // namespace zoq::game
