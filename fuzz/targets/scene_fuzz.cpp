// Scene files: objects, components, fields and references, built as the start scene and then run
// for a few frames (hooks run on whatever the scene holds).
#include "fuzz_support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const zoq::fuzz::ScratchProject project;
  zoq::fuzz::registerTypes();
  project.write("scenes/Start.json", zoq::fuzz::text(data, size));
  zoq::fuzz::contentErrorsOnly([&] {
    const std::unique_ptr<zoq::Project> opened = project.open();
    zoq::World world;
    opened->install(world);
    opened->validate(world);
    opened->start(world);
    for (int frame = 0; frame < 3; ++frame) world.step();
  });
  return 0;
}
