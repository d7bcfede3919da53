// Lighting scenario files (mapconfig.txt): read into records and checked as a load checks them.
#include "fuzz_support.hpp"

#include "zoq/game/lighting_scenarios/scenario_file.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(zoq::fuzz::text(data, size));
  zoq::fuzz::contentErrorsOnly([&] {
    const zoq::game::LightingScenarioModel model = zoq::game::readScenario(text, "mapconfig.txt");
    zoq::game::validateScenario(model, "Scenarios/Fuzz", "mapconfig.txt");
  });
  return 0;
}
