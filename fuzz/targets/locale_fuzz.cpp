// Locale files: a code and a display name.
#include "fuzz_support.hpp"

#include "zoq/engine/localization/locale.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const zoq::fuzz::ScratchProject project;
  zoq::fuzz::loadAssetFile(project, "locales/Fuzz.json", zoq::Locale::staticType(), zoq::fuzz::text(data, size));
  return 0;
}
