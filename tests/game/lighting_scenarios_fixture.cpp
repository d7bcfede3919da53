/*
 * Gives each test its own copy of the fixture project on disk, opens it, installs it in the test
 * world and runs the lit scene for one frame, so the test starts with a live scene and an empty
 * log. The write helpers add files to that copy, and the lookups reach objects by path. The static
 * links and the id registry outlive a world, so they are reset before the scene loads and again
 * once the world is gone.
 */
#include "lighting_scenarios_fixture.hpp"

#include <unistd.h>

#include <fstream>

namespace zoq::game::lighting_test {

namespace fs = std::filesystem;

LightingProject::LightingProject() {
  resetClassWideState();
  static int counter = 0;
  // The process id separates test processes running at once, and the counter separates tests
  // within one.
  base_ = fs::temp_directory_path() / ("zoq_lighting_" + std::to_string(::getpid()) + "_" + std::to_string(++counter));
  fs::remove_all(base_);
  fs::create_directories(base_);
  fs::copy(fs::path(ZOQ_FIXTURES_DIR) / "lighting" / "project", dir(), fs::copy_options::recursive);
  project_ = Project::open(dir());
  project_->install(world());
  world().scenes().loadScene("Lit", LoadSceneMode::Single);
  run(1);
  clearLog();
}

LightingProject::~LightingProject() {
  world_.reset(); // before the project it refers to
  resetClassWideState();
  // With an error code, remove_all reports failure without throwing, which would end the program
  // in a destructor.
  std::error_code ec;
  fs::remove_all(base_, ec);
}

void LightingProject::resetClassWideState() {
  LSS_UID::allGuids.clear();
  LSS_UID::managerInstance = nullptr;
  LSS_FrontEnd::instance = nullptr;
}

void LightingProject::writeScenario(std::string_view folder, std::string_view json) const {
  const fs::path path = resources() / folder / "mapconfig.txt";
  fs::create_directories(path.parent_path());
  // The temporary stream closes at the end of the statement, so the text is on file before the
  // test goes on.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << json;
}

void LightingProject::writeTexture(std::string_view folder, std::string_view name) const {
  const fs::path path = resources() / folder / (std::string(name) + ".json");
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << R"({"type": "zoq::Texture", "width": 4, "height": 4})";
}

void LightingProject::writeMaterial(std::string_view folder, std::string_view name, std::string_view json) const {
  const fs::path path = resources() / folder / (std::string(name) + ".mat.json");
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << json;
}

GameObject& LightingProject::object(std::string_view path) const {
  // find() sees active objects only; the tests also look at inactive ones.
  std::vector<Object*> all;
  world_->findObjectsOfTypeAll(GameObject::staticType(), all);
  for (Object* o : all) {
    auto* go = static_cast<GameObject*>(o);
    if (go->path() == path) return *go;
  }
  throw Error("no object at " + std::string(path));
}

Material& LightingProject::sceneMaterial(std::size_t slot) const {
  return *component<LSS_Components::LSS_Material>("/Loader").materials.at(slot);
}

std::string LightingProject::textureName(const Handle<Texture>& texture) const {
  if (!texture) return "-";
  // "Resources/Scenarios/Day/X.json" comes out as "Scenarios/Day/X".
  std::string path = world_->assets().pathOf(*texture);
  const std::string prefix = "Resources/";
  if (path.starts_with(prefix)) path.erase(0, prefix.size());
  if (path.ends_with(".json")) path.erase(path.size() - 5);
  return path;
}

void LightingProject::loadAdditively(std::string_view name) {
  world().scenes().loadScene(name, LoadSceneMode::Additive);
  run(1);
}

} // namespace zoq::game::lighting_test
