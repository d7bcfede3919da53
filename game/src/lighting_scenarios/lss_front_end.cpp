#include "zoq/game/lighting_scenarios/lss_front_end.hpp"

#include "zoq/engine/core/error.hpp"
#include "zoq/engine/core/game_object.hpp"
#include "zoq/engine/render/lights.hpp"
#include "zoq/engine/core/prefetch.hpp"
#include "zoq/engine/render/render_state.hpp"
#include "zoq/engine/render/renderers.hpp"
#include "zoq/engine/assets/resources.hpp"
#include "zoq/engine/core/scene.hpp"
#include "zoq/engine/core/world.hpp"
#include "zoq/game/lighting_scenarios/lss_components.hpp"
#include "zoq/game/lighting_scenarios/lss_uid.hpp"
#include "zoq/game/lighting_scenarios/scenario_preparation.hpp"
#include "zoq/game/lighting_scenarios/scenario_file.hpp"

#include "scenario_cache.hpp"

#include <algorithm>
#include <array>
#include <span>
#include <string_view>

namespace zoq::game {

ZOQ_DEFINE_TYPE(LSS_FrontEnd, "zoq::game::LSS_FrontEnd") {
  t.field<&LSS_FrontEnd::loadOnAwake>("loadOnAwake");
  t.method<static_cast<void (LSS_FrontEnd::*)(const std::string&)>(&LSS_FrontEnd::Load)>("Load");
  t.method<&LSS_FrontEnd::ActiveLightedScene>("ActiveLightedScene");
}

namespace {

using detail::CachedScenario;
using detail::RecordTarget;
using detail::RecordTargets;

template <class R>
const std::string& arrayTypeName() {
  static const std::string name = R::staticType().shortName() + "[]";
  return name;
}

/// One record the slow way: look its target up, report what is missing, apply it. `found` is what
/// the registry held for the record's id a moment ago, or null to look it up here.
template <class R>
void applyRecord(const R& record, RecordTarget<R>& target, LSS_UID* found, bool verbose, Log& log) {
  try {
    const std::string& id = record.GetUniqueID();
    LSS_UID* uid = found != nullptr ? found : LSS_UID::allGuids.find(id);
    if (uid == nullptr) {
      if (verbose) log.error("The globla list of unique IDs did not contain: " + id);
      return;
    }
    // The registry is looked up once: the record's own operations would look the id up again.
    GameObject& object = uid->gameObject();
    auto* part = R::ComponentObjectOf(object);
    if (part == nullptr) {
      if (verbose) log.error(R::Target::staticType().shortName() + " for unique ID: " + id + " was null.");
      return;
    }
    try {
      record.CustomFunctionOn(object);
    } catch (const ContentError&) {
      throw; // bad content elsewhere (a hook of an object this activated) ends the whole step
    } catch (const std::exception& e) {
      if (verbose) {
        log.error("Error while applying custom function for: " + arrayTypeName<R>() +
                  " - Was an object removed without updating JSON file?\n" + e.what());
      }
      return;
    }
    target = detail::resolvedTarget(record, *uid, *part);
  } catch (const ContentError&) {
    throw;
  } catch (const std::exception& e) {
    if (verbose) log.error("Error in ApplyRendererModel:" + arrayTypeName<R>() + "\n" + e.what());
  }
}

/// Asks for the objects of the components in `uids`, then for the part each record of type `R`
/// writes to, ahead of the apply.
template <class R>
void prefetchParts(std::span<LSS_UID* const> uids) {
  for (LSS_UID* uid : uids)
    if (uid != nullptr) prefetchObject(&uid->gameObject());
  for (LSS_UID* uid : uids) {
    if (uid == nullptr) continue;
    const GameObject& object = uid->gameObject();
    if (object.componentTypes().empty()) continue;
    __builtin_prefetch(object.componentTypes().data());
    __builtin_prefetch(object.components().data());
  }
  for (LSS_UID* uid : uids)
    if (uid != nullptr) prefetchObject(R::ComponentObjectOf(uid->gameObject()));
}

template <class R>
void applyRecords(const std::vector<R>& records, RecordTargets<R>& cache, bool verbose, Log& log) {
  const std::uint64_t version = LSS_UID::allGuids.mappingVersion();
  // Targets found last time are still the ones a look-up would find while no registry entry has
  // changed meaning; a target that is gone since is looked up again.
  const bool reuse = cache.mappingVersion == version && cache.targets.size() == records.size();
  if (!reuse) cache.targets.assign(records.size(), RecordTarget<R>{});

  // The records to resolve go in small groups: their ids are looked up together, then the objects
  // and components they reach are asked for together, so that the reads of a first apply (none of
  // which are in cache) overlap instead of each waiting on the one before.
  constexpr std::size_t group = 16;
  std::array<std::size_t, group> pending{};
  std::array<std::string_view, group> ids{};
  std::array<LSS_UID*, group> found{};
  for (std::size_t begin = 0; begin < records.size(); begin += group) {
    const std::size_t end = std::min(records.size(), begin + group);
    std::size_t count = 0;
    for (std::size_t i = begin; i < end; ++i) {
      RecordTarget<R>& target = cache.targets[i];
      if (reuse && target.alive()) continue;
      pending[count] = i;
      ids[count] = records[i].GetUniqueID();
      ++count;
    }
    LSS_UID::allGuids.findAll(std::span(ids).first(count), std::span(found).first(count));
    prefetchParts<R>(std::span(found).first(count));
    const std::uint64_t foundIn = LSS_UID::allGuids.mappingVersion();

    std::size_t next = 0;
    for (std::size_t i = begin; i < end; ++i) {
      RecordTarget<R>& target = cache.targets[i];
      LSS_UID* uid = nullptr;
      if (next < count && pending[next] == i) {
        // A record applied before this one may have changed what an id maps to.
        if (LSS_UID::allGuids.mappingVersion() == foundIn) uid = found[next];
        ++next;
      } else if (target.alive()) { // checked again: a record applied before may have destroyed it
        target.apply(records[i]);
        continue;
      }
      target = {};
      applyRecord(records[i], target, uid, verbose, log);
    }
  }
  cache.mappingVersion = LSS_UID::allGuids.mappingVersion() == version ? version : 0;
}

} // namespace

namespace detail {

void loadLightmapTextures(World& world, CachedScenario& scenario) {
  const LightingScenarioModel& model = *scenario.model;
  const std::vector<std::string>& colors = *model.lightmaps; // checked present
  const bool directional = model.lightmapsMode != 0;
  if (!scenario.texturesLoaded || scenario.textures.size() != colors.size()) {
    scenario.textures.assign(colors.size(), {});
  }
  const auto load = [&](Handle<Texture>& slot, const std::string& name) {
    if (slot || name.empty()) return;
    slot = Resources::load<Texture>(world, detail::lightmapResourcePath(scenario.folder, name));
  };
  try {
    for (std::size_t i = 0; i < colors.size(); ++i) {
      detail::LightmapTextures& textures = scenario.textures[i];
      load(textures.color, colors[i]);
      if (!directional) continue;
      if (i < model.lightmapsDir->size()) load(textures.dir, (*model.lightmapsDir)[i]);
      if (i < model.lightmapsShadow->size()) load(textures.shadowMask, (*model.lightmapsShadow)[i]);
    }
  } catch (const ScenarioFileError&) {
    throw;
  } catch (const ContentError& e) {
    throw ScenarioFileError(e);
  }
  scenario.texturesLoaded = true;
}

} // namespace detail

namespace {

/// The lightmap table of the scenario, its textures loaded where missing.
std::vector<LightmapData> buildLightmaps(World& world, CachedScenario& scenario) {
  detail::loadLightmapTextures(world, scenario);
  const LightingScenarioModel& model = *scenario.model;
  const std::vector<std::string>& colors = *model.lightmaps;
  const bool directional = model.lightmapsMode != 0;
  std::vector<LightmapData> table(colors.size());
  for (std::size_t i = 0; i < colors.size(); ++i) {
    table[i].lightmapColor = scenario.textures[i].color;
    if (!directional) continue;
    table[i].lightmapDir = scenario.textures[i].dir;
    table[i].shadowMask = scenario.textures[i].shadowMask;
  }
  return table;
}

} // namespace

namespace detail {

void buildProbes(CachedScenario& scenario) {
  scenario.probesBuilt = true;
  const auto& records = scenario.model->lightProbes;
  if (!records) {
    scenario.probeError = "The lighting scenario has no lightProbes array";
    return;
  }
  scenario.probes.resize(records->size());
  for (std::size_t i = 0; i < records->size(); ++i) {
    const std::vector<float>& coefficients = (*records)[i].coefficients;
    if (coefficients.size() < SphericalHarmonicsL2::kCount) {
      scenario.probes.clear();
      scenario.probeError = "Light probe " + std::to_string(i) + " of the lighting scenario has " +
                            std::to_string(coefficients.size()) + " coefficients; " +
                            std::to_string(SphericalHarmonicsL2::kCount) + " are needed";
      return;
    }
    std::copy_n(coefficients.begin(), SphericalHarmonicsL2::kCount, scenario.probes[i].values.begin());
  }
}

} // namespace detail

// --- Loading ----------------------------------------------------------------------------------

void LSS_FrontEnd::Load(const std::string& folder) {
  if (const char* reason = detail::resourcePathRefusal(folder)) {
    throw Error("The lighting scenario '" + folder + "' is refused: " + reason);
  }
  m_resourceStorageFolder = folder;
  gameObject().world().log().info("Loading... " + folder + " lightmap scenario");
  Load();
}

void LSS_FrontEnd::Load() {
  World& world = gameObject().world();

  // Everything that reads a file comes first, so that a scenario that can't be applied changes
  // nothing.
  std::shared_ptr<CachedScenario> scenario = LoadCachedScenario(m_resourceStorageFolder);
  std::vector<LightmapData> lightmaps = buildLightmaps(world, *scenario);
  std::shared_ptr<detail::MaterialPlan> materials = PrepareMaterials(*scenario->model);

  lightingScenariosData = scenario->model;
  RenderState::of(world).setLightmaps(std::move(lightmaps));
  RegisterAllUIDs();

  // Each step stands alone: bad content met inside one (a hook of an object that a record
  // activates) ends that step, logged, and the others still run. The routine runner passes such
  // errors on instead of logging them, so they are caught here.
  const auto step = [&world, this](Routine routine) {
    try {
      startRoutine(std::move(routine));
    } catch (const ContentError& e) {
      world.log().error(e.what());
    }
  };
  step(ApplySceneInfo(scenario, &LightingScenarioModel::gameObjectInfos));
  step(ApplySceneInfo(scenario, &LightingScenarioModel::terrainInfos));
  step(ApplySceneInfo(scenario, &LightingScenarioModel::rendererInfos));
  step(ApplySceneInfo(scenario, &LightingScenarioModel::lightInfos));
  step(ApplySceneInfo(scenario, &LightingScenarioModel::flareInfos));
  step(ApplyMaterialsInfo(std::move(materials)));
  step(LoadLightProbes(std::move(scenario)));
}

template <class R>
Routine LSS_FrontEnd::ApplySceneInfo(std::shared_ptr<CachedScenario> scenario,
                                     const std::optional<std::vector<R>> LightingScenarioModel::*infos) {
  const std::optional<std::vector<R>>& records = (*scenario->model).*infos;
  Log& log = gameObject().world().log();
  if (!records) {
    if (m_isVerbose) log.error("Info array was null for type MeshRenderer");
  } else {
    applyRecords(*records, scenario->targetsFor<R>(), m_isVerbose, log);
  }
  co_await NextFrame{};
}

std::shared_ptr<detail::MaterialPlan> LSS_FrontEnd::PrepareMaterials(const LightingScenarioModel& model) {
  auto plan = std::make_shared<detail::MaterialPlan>();
  if (!model.materials) {
    plan->absent = true;
    return plan;
  }
  const auto* list = gameObject().getComponent<LSS_Components::LSS_Material>();
  if (list == nullptr) {
    plan->noList = true;
    return plan;
  }
  World& world = gameObject().world();
  try {
    for (const std::string& name : *model.materials) {
      // The first scene material of that name, compared exactly; an empty slot has no name.
      Material* target = nullptr;
      for (const Handle<Material>& slot : list->materials) {
        if (Material* material = slot.get(); material != nullptr && material->name() == name) {
          target = material;
          break;
        }
      }
      if (target == nullptr) continue;
      detail::MaterialPlan::Item item{name, GetJsonResourcePath(name), target, nullptr};
      item.loaded = Resources::load<Material>(world, item.path);
      plan->items.push_back(std::move(item));
    }
  } catch (const ContentError& e) {
    throw ScenarioFileError(e);
  }
  return plan;
}

Routine LSS_FrontEnd::ApplyMaterialsInfo(std::shared_ptr<detail::MaterialPlan> plan) {
  World& world = gameObject().world();
  if (plan->noList) {
    if (m_isVerbose) world.log().info("Info array was null for type ChangeLightmapLightParams.MaterialInfo");
  } else {
    for (std::size_t i = 0; i < plan->items.size(); ++i) {
      detail::MaterialPlan::Item& item = plan->items[i];
      Material* target = item.target.get();
      if (target == nullptr) continue; // destroyed since the load began
      Material* source = item.loaded.get();
      // A name listed twice is copied twice: its material was released after the first copy.
      if (source == nullptr) source = Resources::load<Material>(world, item.path);
      if (source == nullptr) {
        for (std::size_t k = i + 1; k < plan->items.size(); ++k) {
          if (Material* unused = plan->items[k].loaded.get();
              unused != nullptr && unused != plan->items[k].target.get())
            Resources::unloadAsset(world, unused);
        }
        throw Error("The lighting scenario's material '" + item.name + "' was not found at resource path '" +
                    item.path + "'");
      }
      target->copyPropertiesFromMaterial(*source);
      target->globalIlluminationFlags = GlobalIlluminationFlags::BakedEmissive;
      if (source != target) Resources::unloadAsset(world, source);
    }
  }
  co_await NextFrame{};
}

Routine LSS_FrontEnd::LoadLightProbes(std::shared_ptr<CachedScenario> scenario) {
  if (!scenario->probesBuilt) detail::buildProbes(*scenario);
  if (!scenario->probeError.empty()) throw Error(scenario->probeError);
  try {
    RenderState::of(gameObject().world()).setBakedProbes(scenario->probes);
  } catch (const std::exception&) {
    gameObject().world().log().error(
        "Error when trying to load lightprobes for scenario - Did you bake lighting before building the game?");
  }
  co_await NextFrame{};
}

// --- Active scene -----------------------------------------------------------------------------

void LSS_FrontEnd::ActiveLightedScene(const std::string& sceneName) {
  World& world = gameObject().world();
  Scene* scene = world.scenes().sceneByName(sceneName);
  if (scene == nullptr || !world.scenes().setActiveScene(scene)) {
    throw Error("The scene '" + sceneName + "' can't be made the active scene: it is not loaded");
  }
  world.log().info("Active scene : " + sceneName + "- - - - - - - - ");
}

// --- Life cycle -------------------------------------------------------------------------------

void LSS_FrontEnd::awake() {
  instance = this;
  ScenarioPreparation::of(gameObject().world()).request(m_resourceStorageFolder, m_jsonFileName);
  if (loadOnAwake && m_sceneLoadedSubscription == 0) {
    Handle<LSS_FrontEnd> self(this);
    m_sceneLoadedSubscription = gameObject().world().scenes().onSceneLoaded([self](Scene&, LoadSceneMode) {
      if (LSS_FrontEnd* loader = self.get()) loader->OnSceneLoaded();
    });
  }
}

void LSS_FrontEnd::onDestroy() {
  if (m_sceneLoadedSubscription != 0) gameObject().world().scenes().unsubscribe(m_sceneLoadedSubscription);
  m_sceneLoadedSubscription = 0;
}

void LSS_FrontEnd::OnSceneLoaded() {
  // The scene manager does not expect its subscribers to fail: a scenario that can't be applied
  // is reported, and the next scene load tries again.
  try {
    Load();
  } catch (const ScenarioFileError& e) {
    gameObject().world().log().error(e.what());
  } catch (const ContentError&) {
    throw;
  } catch (const std::exception& e) {
    gameObject().world().log().error(e.what());
  }
}

} // namespace zoq::game
