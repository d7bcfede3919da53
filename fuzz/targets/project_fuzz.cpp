// project.json: the scene list, start scene, locales, layers, tags and headset settings, then the
// project put into a world and its scenes built once (they exist in the scratch project).
#include "fuzz_support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const zoq::fuzz::ScratchProject project;
  zoq::fuzz::registerTypes();
  project.write("project.json", zoq::fuzz::text(data, size));
  zoq::fuzz::contentErrorsOnly([&] {
    const std::unique_ptr<zoq::Project> opened = project.open();
    zoq::World world;
    opened->install(world);
    opened->validate(world);
  });
  return 0;
}
