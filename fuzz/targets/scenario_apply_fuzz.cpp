// Applying a lighting scenario: the file read, then its records applied to the objects of the
// lighting fixture scene (unique ids, renderers, lights, materials, lightmaps, probes).
#include "fuzz_support.hpp"

#include "zoq/game/lighting_scenarios/lss_front_end.hpp"
#include "zoq/game/lighting_scenarios/lss_uid.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const zoq::fuzz::ScratchProject project("tests/fixtures/lighting/project");
  zoq::fuzz::registerTypes();
  project.write("Resources/Scenarios/Fuzz/mapconfig.txt", zoq::fuzz::text(data, size));
  zoq::fuzz::contentOrRunErrors([&] {
    const std::unique_ptr<zoq::Project> opened = project.open();
    zoq::World world;
    opened->install(world);
    world.scenes().loadScene("Lit", zoq::LoadSceneMode::Single);
    world.step();
    if (zoq::game::LSS_FrontEnd* loader = zoq::game::LSS_FrontEnd::instance.get()) {
      loader->Load("Scenarios/Fuzz");
      for (int frame = 0; frame < 3; ++frame) world.step();
    }
  });
  zoq::game::LSS_UID::allGuids.clear();
  zoq::game::LSS_UID::managerInstance = nullptr;
  zoq::game::LSS_FrontEnd::instance = nullptr;
  return 0;
}
