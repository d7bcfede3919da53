// Input scripts: read and checked, then applied frame by frame to a world with a probe scene.
#include "fuzz_support.hpp"

#include "input_script.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const zoq::fuzz::ScratchProject project;
  zoq::fuzz::registerTypes();
  zoq::fuzz::contentErrorsOnly([&] {
    zoq::app::InputSchedule schedule(zoq::app::parseInputScript(zoq::fuzz::text(data, size), "input.json"), 10.0);
    const std::unique_ptr<zoq::Project> opened = project.open();
    zoq::World world;
    opened->install(world);
    opened->start(world);
    for (std::int64_t frame = 1; frame <= 8; ++frame) {
      schedule.apply(world, frame, zoq::app::EventPhase::BeforeStep);
      world.step();
      schedule.apply(world, frame, zoq::app::EventPhase::AfterStep);
    }
  });
  return 0;
}
