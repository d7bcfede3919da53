// Object template files, loaded as a scene's reference to a template would load them.
#include "fuzz_support.hpp"

#include "zoq/engine/core/game_object.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const zoq::fuzz::ScratchProject project;
  zoq::fuzz::loadAssetFile(project, "templates/Fuzz.json", zoq::GameObject::staticType(), zoq::fuzz::text(data, size));
  return 0;
}
