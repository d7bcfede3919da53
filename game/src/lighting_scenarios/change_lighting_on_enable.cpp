/*
 * Loads the scenario named in loadFloader from awake(), not on each enable, through an
 * LSS_FrontEnd found in the world.
 */
#include "zoq/game/lighting_scenarios/change_lighting_on_enable.hpp"

#include "zoq/engine/core/error.hpp"
#include "zoq/engine/core/game_object.hpp"
#include "zoq/engine/core/world.hpp"
#include "zoq/game/lighting_scenarios/lss_front_end.hpp"
#include "zoq/game/lighting_scenarios/scenario_file.hpp"

namespace zoq::game {

ZOQ_DEFINE_TYPE(ChangeLightingOnEnable, "zoq::game::ChangeLightingOnEnable") {
  t.field<&ChangeLightingOnEnable::loadFloader>("loadFloader");
}

void ChangeLightingOnEnable::awake() {
  World& world = gameObject().world();
  auto* loader = world.findObjectOfType<LSS_FrontEnd>();
  if (loader == nullptr) {
    throw Error("ChangeLightingOnEnable on '" + gameObject().name() + "' can't load '" + loadFloader +
                "': no LSS_FrontEnd is loaded");
  }
  try {
    // Only a ScenarioFileError is turned into a log line; other exceptions, like the one for a
    // missing loader above, reach the caller.
    loader->Load(loadFloader);
  } catch (const ScenarioFileError& e) {
    world.log().error(e.what());
  }
}

} // namespace zoq::game
