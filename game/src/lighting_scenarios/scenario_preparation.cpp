#include "zoq/game/lighting_scenarios/scenario_preparation.hpp"

#include "zoq/engine/core/game_object.hpp"
#include "zoq/game/lighting_scenarios/lss_front_end_base.hpp"
#include "zoq/game/lighting_scenarios/lss_uid.hpp"

#include "scenario_cache.hpp"

#include <algorithm>
#include <exception>
#include <optional>

namespace zoq::game {

enum class ScenarioPreparation::Stage : std::uint8_t {
  Read,
  Textures,
  Probes,
  GameObjects,
  Terrains,
  Renderers,
  Lights,
  Flares,
  Done,
};

struct ScenarioPreparation::Job {
  std::string folder;
  std::string jsonFileName;
  std::string resourcePath;
  Stage stage = Stage::Read;
  std::size_t cursor = 0;         // next record of the array being resolved
  std::uint64_t resolvedIn = 0;   // mapping version the records so far were resolved in
};

namespace {

using detail::CachedScenario;

/// Resolves records of one array from `job.cursor`, at most `budget` look-ups, into the targets the
/// apply reuses while no registry entry changes meaning. Returns the look-ups made; the job moves
/// on when the array is done.
template <class R>
std::size_t resolveSome(ScenarioPreparation::Job& job, CachedScenario& scenario,
                        const std::optional<std::vector<R>> LightingScenarioModel::*infos, std::size_t budget,
                        bool& arrayDone) {
  arrayDone = false;
  const std::optional<std::vector<R>>& records = (*scenario.model).*infos;
  if (!records) {
    arrayDone = true;
    return 0;
  }
  detail::RecordTargets<R>& cache = scenario.targetsFor<R>();
  const std::uint64_t version = LSS_UID::allGuids.mappingVersion();
  const bool valid = cache.mappingVersion == version && cache.targets.size() == records->size();
  if (!valid) {
    // Resolved in an older mapping (or never): what was found then may mean something else now.
    cache.targets.assign(records->size(), detail::RecordTarget<R>{});
    job.cursor = 0;
  } else if (job.resolvedIn != version) {
    job.cursor = 0; // resolved by an apply since: only the targets it did not reach are looked up
  }
  job.resolvedIn = version;
  cache.mappingVersion = version;

  std::size_t lookups = 0;
  std::size_t i = job.cursor;
  for (; i < records->size() && lookups < budget; ++i) {
    detail::RecordTarget<R>& target = cache.targets[i];
    if (target.alive()) continue;
    ++lookups;
    const R& record = (*records)[i];
    LSS_UID* uid = LSS_UID::allGuids.find(record.GetUniqueID());
    if (uid == nullptr) continue; // looked up again when applied, and reported then
    GameObject& object = uid->gameObject();
    auto* part = R::ComponentObjectOf(object);
    if (part == nullptr) continue;
    target = detail::resolvedTarget(record, *uid, *part);
  }
  job.cursor = i;
  arrayDone = i == records->size();
  return lookups;
}

} // namespace

ScenarioPreparation::ScenarioPreparation(World& world) : world_(world) {
  world.addFrameSystem(FramePhase::Overlay, this);
}

ScenarioPreparation::~ScenarioPreparation() { world_.removeFrameSystem(this); }

void ScenarioPreparation::request(std::string_view folder, std::string_view jsonFileName) {
  if (folder.empty() || detail::resourcePathRefusal(folder) != nullptr) return;
  std::string resourcePath =
      LSS_FrontEndBase::JoinResourcePath(folder, LSS_FrontEndBase::CutExtension(jsonFileName));
  for (const auto& job : jobs_)
    if (job->resourcePath == resourcePath && job->folder == folder) return;
  auto job = std::make_unique<Job>();
  job->folder = std::string(folder);
  job->jsonFileName = std::string(jsonFileName);
  job->resourcePath = std::move(resourcePath);
  jobs_.push_back(std::move(job));
}

void ScenarioPreparation::runFrame(World& world) {
  counters_.lastFrameRecords = 0;
  if (jobs_.empty()) return;
  Job& job = *jobs_.front();
  bool finished = false;
  try {
    std::shared_ptr<CachedScenario> scenario;
    if (job.stage == Stage::Read) {
      const std::uint64_t before = counters_.reads;
      scenario = detail::ScenarioCache::of(world).find(job.resourcePath, job.folder);
      if (!scenario) {
        ++counters_.reads;
        scenario = detail::loadCachedScenario(world, job.jsonFileName, job.folder);
        // Not kept by the cache (its file's identity is unknown): nothing to prepare further.
        if (!detail::ScenarioCache::of(world).find(job.resourcePath, job.folder)) finished = true;
      }
      job.stage = Stage::Textures;
      // A read takes the frame; a scenario found already read goes straight on.
      if (counters_.reads != before || finished) {
        if (finished) jobs_.erase(jobs_.begin());
        return;
      }
    } else {
      scenario = detail::ScenarioCache::of(world).find(job.resourcePath, job.folder);
      // Dropped from the cache (pushed out by others, or its file changed): a switch to it reads
      // it on the spot, as it would have without the request.
      if (!scenario) {
        jobs_.erase(jobs_.begin());
        return;
      }
    }
    if (job.stage == Stage::Textures) {
      job.stage = Stage::Probes;
      if (!scenario->texturesLoaded) {
        ++counters_.textureSets;
        detail::loadLightmapTextures(world, *scenario);
        return;
      }
    }
    if (job.stage == Stage::Probes) {
      job.stage = Stage::GameObjects;
      if (!scenario->probesBuilt) {
        ++counters_.probeSets;
        detail::buildProbes(*scenario);
        return;
      }
    }
    std::size_t left = budget_;
    while (job.stage != Stage::Done && left > 0) {
      bool arrayDone = false;
      std::size_t used = 0;
      switch (job.stage) {
      case Stage::GameObjects:
        used = resolveSome(job, *scenario, &LightingScenarioModel::gameObjectInfos, left, arrayDone);
        break;
      case Stage::Terrains:
        used = resolveSome(job, *scenario, &LightingScenarioModel::terrainInfos, left, arrayDone);
        break;
      case Stage::Renderers:
        used = resolveSome(job, *scenario, &LightingScenarioModel::rendererInfos, left, arrayDone);
        break;
      case Stage::Lights:
        used = resolveSome(job, *scenario, &LightingScenarioModel::lightInfos, left, arrayDone);
        break;
      case Stage::Flares:
        used = resolveSome(job, *scenario, &LightingScenarioModel::flareInfos, left, arrayDone);
        break;
      default: arrayDone = true; break;
      }
      left -= used;
      counters_.recordsResolved += used;
      counters_.lastFrameRecords += used;
      if (arrayDone) {
        job.stage = static_cast<Stage>(static_cast<std::uint8_t>(job.stage) + 1);
        job.cursor = 0;
        job.resolvedIn = 0;
      }
    }
    finished = job.stage == Stage::Done;
  } catch (const std::exception&) {
    // Left to the load that applies it: that load reports the fault, as it always has.
    finished = true;
  }
  if (finished) jobs_.erase(jobs_.begin());
}

} // namespace zoq::game
