// Image headers (the texture reader looks at the header for the size and format).
#include "fuzz_support.hpp"

#include "zoq/engine/render/materials.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const zoq::fuzz::ScratchProject project;
  zoq::fuzz::loadAssetFile(project, "textures/Fuzz.png", zoq::Texture::staticType(), zoq::fuzz::text(data, size));
  return 0;
}
