#pragma once
// What the loader keeps about each scenario it has read, per world: the parsed file and its
// identity, and what applying it last resolved (lightmap textures, record targets, probe values),
// so that applying the same scenario again redoes only the writes.

#include "zoq/engine/render/lights.hpp"
#include "zoq/engine/render/render_state.hpp"
#include "zoq/engine/render/renderers.hpp"
#include "zoq/engine/core/world.hpp"
#include "zoq/game/lighting_scenarios/lss_components.hpp"
#include "zoq/game/lighting_scenarios/lss_models.hpp"
#include "zoq/game/lighting_scenarios/lss_uid.hpp"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zoq::game::detail {

/// Why a resource path would leave Resources/ (absolute, a ".." part, a NUL), or null when it
/// stays inside.
const char* resourcePathRefusal(std::string_view path);

/// Resource path of a lightmap texture named `name` in `folder` (the name used whole).
std::string lightmapResourcePath(std::string_view folder, std::string_view name);

/// Identifies a file's content without reading it.
struct FileIdentity {
  std::filesystem::path path;
  std::uintmax_t size = 0;
  std::filesystem::file_time_type modified{};

  /// The identity of `path` now, or none when it can't be read.
  static std::optional<FileIdentity> of(const std::filesystem::path& path);
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

/// The part a record writes to, and the scenario component it goes through (when it has one).
template <class R>
struct RecordTarget;
template <>
struct RecordTarget<GameObjectModel> {
  Handle<LSS_UID> uid;
  Handle<LSS_Components::LSS_GameObject> applier;
  [[nodiscard]] bool alive() const { return uid && applier; }
  void apply(const GameObjectModel& record) const { applier->SetComponentInfo(record); }
};
template <>
struct RecordTarget<RendererModel> {
  Handle<LSS_UID> uid;
  Handle<MeshRenderer> part;
  [[nodiscard]] bool alive() const { return uid && part; }
  void apply(const RendererModel& record) const { record.ApplyTo(*part); }
};
template <>
struct RecordTarget<TerrainModel> {
  Handle<LSS_UID> uid;
  Handle<Terrain> part;
  [[nodiscard]] bool alive() const { return uid && part; }
  void apply(const TerrainModel& record) const { record.ApplyTo(*part); }
};
template <>
struct RecordTarget<LightModel> {
  Handle<LSS_UID> uid;
  Handle<Light> part;
  Handle<LSS_Components::LSS_Light> applier;
  [[nodiscard]] bool alive() const { return uid && part && applier; }
  void apply(const LightModel& record) const { LSS_Components::LSS_Light::Apply(record, *part); }
};
template <>
struct RecordTarget<FlareModel> {
  Handle<LSS_UID> uid;
  Handle<LensFlare> part;
  Handle<LSS_Components::LSS_LensFlare> applier;
  [[nodiscard]] bool alive() const { return uid && part && applier; }
  void apply(const FlareModel& record) const { LSS_Components::LSS_LensFlare::Apply(record, *part); }
};

/// The target a record reaches through `uid` and `part`, as the apply keeps it.
inline RecordTarget<GameObjectModel> resolvedTarget(const GameObjectModel&, LSS_UID& uid, GameObject& object) {
  return {&uid, object.getComponent<LSS_Components::LSS_GameObject>()};
}
inline RecordTarget<RendererModel> resolvedTarget(const RendererModel&, LSS_UID& uid, MeshRenderer& renderer) {
  return {&uid, &renderer};
}
inline RecordTarget<TerrainModel> resolvedTarget(const TerrainModel&, LSS_UID& uid, Terrain& terrain) {
  return {&uid, &terrain};
}
inline RecordTarget<LightModel> resolvedTarget(const LightModel&, LSS_UID& uid, Light& light) {
  return {&uid, &light, light.gameObject().getComponent<LSS_Components::LSS_Light>()};
}
inline RecordTarget<FlareModel> resolvedTarget(const FlareModel&, LSS_UID& uid, LensFlare& flare) {
  return {&uid, &flare, flare.gameObject().getComponent<LSS_Components::LSS_LensFlare>()};
}

/// Targets resolved by the last apply of one record array, one per record (empty where the record
/// did not reach a target). Valid while no registry entry has changed meaning since.
template <class R>
struct RecordTargets {
  std::vector<RecordTarget<R>> targets;
  std::uint64_t mappingVersion = 0; // 0: not resolved
};

/// Textures of one lightmap slot as last loaded (empty handles where none was found).
struct LightmapTextures {
  Handle<Texture> color;
  Handle<Texture> dir;
  Handle<Texture> shadowMask;
};

/// The scenario materials one load copies in, loaded before anything changes.
struct MaterialPlan {
  bool absent = false; // the scenario has no materials array
  bool noList = false; // the loader's object has no LSS_Material
  struct Item {
    std::string name;
    std::string path;
    Handle<Material> target; // the scene material
    Handle<Material> loaded; // empty when none was found
  };
  std::vector<Item> items; // the names that match a scene material, in scenario order
};

struct CachedScenario {
  std::string resourcePath; // "Scenarios/Day/mapconfig"
  std::string fileName;     // "Resources/Scenarios/Day/mapconfig.txt", for messages
  FileIdentity identity;
  std::string folder; // the folder it was validated against
  std::shared_ptr<const LightingScenarioModel> model;

  bool texturesLoaded = false;
  std::vector<LightmapTextures> textures;

  RecordTargets<GameObjectModel> gameObjects;
  RecordTargets<TerrainModel> terrains;
  RecordTargets<RendererModel> renderers;
  RecordTargets<LightModel> lights;
  RecordTargets<FlareModel> flares;

  bool probesBuilt = false;
  std::vector<SphericalHarmonicsL2> probes;
  std::string probeError; // why the probe values can't be built, when they can't

  std::uint64_t lastUse = 0;
  /// Warnings of a read made off the main thread, logged by the first load that uses the entry:
  /// where an unprepared load would have logged them as it read.
  std::vector<std::string> readWarnings;

  template <class R>
  RecordTargets<R>& targetsFor();
};

template <>
inline RecordTargets<GameObjectModel>& CachedScenario::targetsFor<GameObjectModel>() {
  return gameObjects;
}
template <>
inline RecordTargets<TerrainModel>& CachedScenario::targetsFor<TerrainModel>() {
  return terrains;
}
template <>
inline RecordTargets<RendererModel>& CachedScenario::targetsFor<RendererModel>() {
  return renderers;
}
template <>
inline RecordTargets<LightModel>& CachedScenario::targetsFor<LightModel>() {
  return lights;
}
template <>
inline RecordTargets<FlareModel>& CachedScenario::targetsFor<FlareModel>() {
  return flares;
}

/// Where a load finds a scenario file, looked up on the main thread (the project's folder look-ups
/// are its own) so that the reading can be done elsewhere.
struct ScenarioSource {
  std::string resourcePath;       // "Scenarios/Day/mapconfig"
  std::string folder;             // the folder it is checked against
  std::string fileName;           // "Resources/Scenarios/Day/mapconfig.txt": its key, for messages
  std::filesystem::path file;     // the file read
  std::filesystem::path identity; // the path its identity is taken from
};

/// The file a load of `jsonFileName` of `folder` reads itself, found as `Resources::load` finds a
/// text asset; none when the load reads no file itself: no project, a refused path, no file there,
/// or a text asset of it held by the world (the load then uses that text, and keeps nothing).
std::optional<ScenarioSource> locateScenarioFile(World& world, std::string_view jsonFileName,
                                                 const std::string& folder);
/// Reads and checks the file into a new entry, its warnings kept in `readWarnings`, its identity
/// taken before the read (a file changed while it is read is then not found unchanged). Touches no
/// world, log or engine table: it may run on any thread. Throws as a load does.
std::shared_ptr<CachedScenario> readScenarioFile(const ScenarioSource& source);
/// Logs and forgets the warnings an off-thread read kept.
void logReadWarnings(CachedScenario& scenario);

/// The scenario file `jsonFileName` of `folder`, from the cache or read and checked now (and then
/// kept when its identity is known). Throws as `LSS_FrontEndBase::LoadJsonFile()` does.
std::shared_ptr<CachedScenario> loadCachedScenario(World& world, std::string_view jsonFileName,
                                                   const std::string& folder);
/// Loads the textures of the lightmap table (again only where one is missing or was released).
void loadLightmapTextures(World& world, CachedScenario& scenario);
/// Order-2 spherical harmonics of every probe record, or why they can't be made.
void buildProbes(CachedScenario& scenario);

/// The scenarios a world's loaders have read, most recently used kept: switching back and forth
/// between a few scenarios (day and night) never reads a file twice.
class ScenarioCache final : public WorldExtension {
public:
  static constexpr std::size_t kCapacity = 4;
  explicit ScenarioCache(World&) {}
  static ScenarioCache& of(World& world) { return world.extension<ScenarioCache>(); }

  /// The entry read from `resourcePath` for `folder` whose file is unchanged since, or null (a
  /// stale entry is dropped).
  std::shared_ptr<CachedScenario> find(std::string_view resourcePath, std::string_view folder);
  void put(std::shared_ptr<CachedScenario> entry);
  void clear() {
    entries_.clear();
    ++generation_;
  }

  /// Whether an entry for `resourcePath` and `folder` is held (changes nothing).
  [[nodiscard]] bool holds(std::string_view resourcePath, std::string_view folder) const;
  /// A place in the order of use, taken now for an entry put later by `putAt`.
  std::uint64_t reserveUse() { return ++clock_; }
  /// Puts `entry` as if it had been put when `use` was reserved: when the cache is full, the least
  /// recently used goes, which may be `entry` itself (false then). So what the cache holds does not
  /// depend on when, after `use`, the entry comes.
  bool putAt(std::shared_ptr<CachedScenario> entry, std::uint64_t use);
  /// Counts the clears: an entry read before a clear is not put after it.
  [[nodiscard]] std::uint64_t generation() const { return generation_; }

private:
  std::vector<std::shared_ptr<CachedScenario>> entries_;
  std::uint64_t clock_ = 0;
  std::uint64_t generation_ = 0;
};

} // namespace zoq::game::detail
