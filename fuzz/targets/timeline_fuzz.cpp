// Timeline asset files: tracks, clips, markers and their checks.
#include "fuzz_support.hpp"

#include "zoq/engine/timeline/timeline.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const zoq::fuzz::ScratchProject project;
  zoq::fuzz::loadAssetFile(project, "timelines/Fuzz.json", zoq::TimelineAsset::staticType(), zoq::fuzz::text(data, size));
  return 0;
}
