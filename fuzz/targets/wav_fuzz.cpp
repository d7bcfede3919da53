// WAV audio clips: the RIFF chunks and the format header, whatever they claim.
#include "fuzz_support.hpp"

#include "zoq/engine/audio/audio.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const zoq::fuzz::ScratchProject project;
  zoq::fuzz::loadAssetFile(project, "audio/Fuzz.wav", zoq::AudioClip::staticType(), zoq::fuzz::text(data, size));
  return 0;
}
