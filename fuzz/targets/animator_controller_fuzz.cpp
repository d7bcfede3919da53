// Animator controller files: parameters by name, kind and default.
#include "fuzz_support.hpp"

#include "zoq/engine/animation/animator.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const zoq::fuzz::ScratchProject project;
  zoq::fuzz::loadAssetFile(project, "animation/Fuzz.controller.json", zoq::AnimatorController::staticType(),
                           zoq::fuzz::text(data, size));
  return 0;
}
