/*
 * Puts raw bytes into one file of a temporary project and loads that file as an asset.
 * loadAssetFile() opens the project and builds a World anew on each call, while the folder and the
 * registered types carry over between calls. A ContentError ends the load quietly; other standard
 * exceptions reach unexpected(), which aborts.
 */
#include "fuzz_support.hpp"

#include "zoq/game/game.hpp"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#ifndef ZOQ_SOURCE_DIR
#error "ZOQ_SOURCE_DIR names the source tree (for the fixtures)"
#endif

namespace zoq::fuzz {

namespace fs = std::filesystem;

ScratchProject::ScratchProject(const std::string& fixture) {
  // mkdtemp() overwrites the six X characters in place, so it needs a writable string.
  std::string pattern = (fs::temp_directory_path() / "zoq-fuzz-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) unexpected("mkdtemp failed");
  folder_ = fs::path(pattern) / "project";
  if (fixture.empty()) {
    fs::create_directories(folder_ / "scenes");
    write("project.json", R"({"name": "fuzz", "scenes": ["scenes/Start.json"]})");
    write("scenes/Start.json", R"({"objects": [{"name": "Root"}]})");
  } else {
    fs::copy(fs::path(ZOQ_SOURCE_DIR) / fixture, folder_, fs::copy_options::recursive);
  }
}

ScratchProject::~ScratchProject() {
  // The error_code overload reports failure without throwing, which would terminate the process
  // inside a destructor.
  std::error_code ignored;
  fs::remove_all(folder_.parent_path(), ignored);
}

void ScratchProject::write(const std::string& relative, std::string_view bytes) const {
  const fs::path path = folder_ / relative;
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) unexpected("cannot write a scratch file");
}

void registerTypes() {
  static const bool once = [] {
    registerEngineTypes();
    game::registerGameTypes();
    return true;
  }();
  (void)once;
}

void unexpected(const char* what) {
  std::fprintf(stderr, "zoq fuzz: unexpected exception: %s\n", what);
  // abort() skips static destructors, so a static ScratchProject leaves its folder behind.
  std::abort();
}

void loadAssetFile(const ScratchProject& project, const std::string& relative, const TypeInfo& type,
                   std::string_view bytes) {
  registerTypes();
  project.write(relative, bytes);
  contentErrorsOnly([&] {
    // Declared before the world, so the project is destroyed after it.
    const std::unique_ptr<Project> opened = project.open();
    World world;
    world.log().setCapture(false);
    opened->install(world);
    (void)opened->loadAsset(world, relative, type, "fuzz", "");
  });
}

} // namespace zoq::fuzz
