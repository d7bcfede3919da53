#include "zoq/engine/engine.hpp"
#include "zoq/game/game.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace zoq::game::registration_test {

/// Every type name defined with ZOQ_DEFINE_TYPE or ZOQ_DEFINE_RECORD in the sources below `folder`.
std::vector<std::string> definedTypeNames(const std::filesystem::path& folder) {
  static const std::regex definition(R"(ZOQ_DEFINE_(?:TYPE|RECORD)\(\s*\w+\s*,\s*"([^"]+)\"\s*\))");
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    if (entry.path().extension() != ".cpp") continue;
    std::ifstream file(entry.path());
    std::stringstream text;
    text << file.rdbuf();
    const std::string source = text.str();
    for (auto it = std::sregex_iterator(source.begin(), source.end(), definition); it != std::sregex_iterator(); ++it)
      names.push_back((*it)[1].str());
  }
  return names;
}

// A type that no registration function touches stays unknown to content until something happens to
// use it from code. Each test runs in a process of its own under ctest, so nothing else has touched
// the types before this one looks.
TEST(Registration, EveryDefinedTypeIsKnownAfterTheRegistrationFunctionsRan) {
  registerEngineTypes();
  registerGameTypes();
  const std::filesystem::path root(ZOQ_SOURCE_DIR);
  for (const char* folder : {"engine/src", "game/src"}) {
    const std::vector<std::string> names = definedTypeNames(root / folder);
    EXPECT_FALSE(names.empty()) << folder;
    for (const std::string& name : names)
      EXPECT_NE(TypeRegistry::find(name), nullptr) << name << " (" << folder << ") is not registered";
  }
}

} // namespace zoq::game::registration_test
