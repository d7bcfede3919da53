/*
 * Loads a lighting scenario once each time IsActivated goes from false to true. awake() asks
 * ScenarioPreparation for the scenario in advance, onEnable() finds the front end, and update()
 * compares IsActivated with IsLoad to decide when to call Load().
 */
#include "zoq/game/lighting_scenarios/load_scenario_lightmap.hpp"

#include "zoq/engine/core/error.hpp"
#include "zoq/engine/core/game_object.hpp"
#include "zoq/engine/core/world.hpp"
#include "zoq/game/lighting_scenarios/lss_front_end.hpp"
#include "zoq/game/lighting_scenarios/scenario_file.hpp"
#include "zoq/game/lighting_scenarios/scenario_preparation.hpp"

namespace zoq::game {

ZOQ_DEFINE_TYPE(LoadScenarioLightmap, "zoq::game::LoadScenarioLightmap") {
  t.field<&LoadScenarioLightmap::ScenarioName>("ScenarioName");
  t.field<&LoadScenarioLightmap::IsActivated>("IsActivated");
}

void LoadScenarioLightmap::awake() {
  const LSS_FrontEnd* loader = getComponent<LSS_FrontEnd>();
  // Falls back to "mapconfig.txt" when the object has no LSS_FrontEnd to name the file.
  ScenarioPreparation::of(gameObject().world())
      .request(ScenarioName, loader != nullptr ? std::string_view(loader->jsonFileName()) : "mapconfig.txt");
}

void LoadScenarioLightmap::onEnable() { LFE = getComponent<LSS_FrontEnd>(); }

void LoadScenarioLightmap::update() {
  if (IsActivated && !IsLoad) {
    LSS_FrontEnd* loader = LFE.get();
    if (loader == nullptr) {
      throw Error("LoadScenarioLightmap on '" + gameObject().name() + "' can't load '" + ScenarioName +
                  "': there is no LSS_FrontEnd on its object");
    }
    try {
      loader->Load(ScenarioName);
    } catch (const ScenarioFileError& e) {
      // A scenario that can't be read is not an end to the story: the request stays open, and is
      // tried again next frame.
      gameObject().world().log().error(e.what());
      return;
    }
    // Reached only after Load() returns normally; it stops further loads while IsActivated stays
    // true.
    IsLoad = true;
  } else if (!IsActivated && IsLoad) {
    // Only re-arms the next load; the loaded scenario isn't unloaded here.
    IsLoad = false;
  }
}

} // namespace zoq::game
