// Data asset files: any reflected asset type named by the file's "type".
#include "fuzz_support.hpp"

#include "zoq/engine/core/object.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const zoq::fuzz::ScratchProject project;
  zoq::fuzz::loadAssetFile(project, "data/Fuzz.json", zoq::Object::staticType(), zoq::fuzz::text(data, size));
  return 0;
}
