// Material files.
#include "fuzz_support.hpp"

#include "zoq/engine/render/materials.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Static, so one folder serves every input; each call overwrites the same material file before
  // loading it.
  static const zoq::fuzz::ScratchProject project;
  zoq::fuzz::loadAssetFile(project, "materials/Fuzz.mat.json", zoq::Material::staticType(), zoq::fuzz::text(data, size));
  return 0;
}
