#pragma once
// The scenario loader: applies a lighting scenario to the loaded scenes.
//
//   LSS_FrontEnd::instance->Load("Scenarios/Night");
//
// `Load()` reads the scenario (a cached copy when the file has not changed), replaces the lightmap
// table, registers every unique id and then runs its apply steps, each a routine that does all of
// its work when it starts and ends one frame later: the records of `gameObjectInfos`,
// `terrainInfos`, `rendererInfos`, `lightInfos` and `flareInfos`, the material overrides, and the
// light-probe values. An error inside one step ends that step only (the routine runner logs it).
// See docs/lighting-scenarios.md.

#include "zoq/engine/core/routine.hpp"
#include "zoq/game/lighting_scenarios/lss_front_end_base.hpp"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zoq::game {

namespace detail {
struct CachedScenario;
struct MaterialPlan;
} // namespace detail

class LSS_FrontEnd final : public LSS_FrontEndBase {
  ZOQ_OBJECT(LSS_FrontEnd, LSS_FrontEndBase)
public:
  /// The most recently loaded loader.
  static inline Handle<LSS_FrontEnd> instance;

  /// The scenario applied by the last `Load()` (null before the first). Shared with the scenario
  /// cache: read it, don't change it.
  std::shared_ptr<const LightingScenarioModel> lightingScenariosData;
  /// Re-apply the current scenario after every scene load (while playing).
  bool loadOnAwake = false;

  /// Makes `folder` the current folder, logs "Loading... <folder> lightmap scenario" and runs
  /// `Load()`. A folder that would leave Resources/ (absolute, or with a ".." part) is refused with
  /// an Error before anything changes.
  void Load(const std::string& folder);
  /// Applies the current folder's scenario. Throws ContentError (missing or invalid file) or Error
  /// (refused folder) before anything changes; once it returns, the lightmap table is the new one,
  /// every unique id is registered and every apply step has done its work.
  void Load();
  /// Makes the loaded scene `sceneName` the active scene and logs
  /// "Active scene : <sceneName>- - - - - - - - ". Throws Error when no such scene is loaded.
  void ActiveLightedScene(const std::string& sceneName);

  /// Sets `instance`; with `loadOnAwake`, subscribes to scene loads.
  void awake() override;
  void onDestroy() override;

private:
  template <class R>
  Routine ApplySceneInfo(std::shared_ptr<detail::CachedScenario> scenario,
                         const std::optional<std::vector<R>> LightingScenarioModel::*infos);
  Routine ApplyMaterialsInfo(std::shared_ptr<detail::MaterialPlan> plan);
  Routine LoadLightProbes(std::shared_ptr<detail::CachedScenario> scenario);
  [[nodiscard]] std::shared_ptr<detail::MaterialPlan> PrepareMaterials(const LightingScenarioModel& model);
  void OnSceneLoaded();

  int m_sceneLoadedSubscription = 0;
};

} // namespace zoq::game
