// Audio mixer files: groups, snapshots and exposed parameters.
#include "fuzz_support.hpp"

#include "zoq/engine/audio/audio.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const zoq::fuzz::ScratchProject project;
  zoq::fuzz::loadAssetFile(project, "audio/Fuzz.mixer.json", zoq::AudioMixer::staticType(), zoq::fuzz::text(data, size));
  return 0;
}
