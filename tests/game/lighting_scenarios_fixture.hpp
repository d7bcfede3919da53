#pragma once
// Shared set-up of the lighting scenario tests: the fixture project (a lit scene, and the Day and
// Night scenarios in Resources/) copied to a fresh folder, installed in a world, with the lit scene
// loaded. Tests write further scenarios into the copy.

#include "test_world.hpp"

#include "zoq/engine/engine.hpp"
#include "zoq/engine/render/lights.hpp"
#include "zoq/engine/render/render_state.hpp"
#include "zoq/engine/render/renderers.hpp"
#include "zoq/engine/assets/resources.hpp"
#include "zoq/game/lighting_scenarios/lss_components.hpp"
#include "zoq/game/lighting_scenarios/lss_front_end.hpp"
#include "zoq/game/lighting_scenarios/lss_uid.hpp"

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zoq::game::lighting_test {

class LightingProject : public zoq::testing::TestWorld {
public:
  /// Registry and class-wide links back to the start (they span worlds, as they span scene loads).
  static void resetClassWideState();

protected:
  LightingProject();
  ~LightingProject() override;
  LightingProject(const LightingProject&) = delete;
  LightingProject& operator=(const LightingProject&) = delete;

  [[nodiscard]] std::filesystem::path dir() const { return base_ / "project"; }
  [[nodiscard]] std::filesystem::path resources() const { return dir() / "Resources"; }

  /// Writes Resources/<folder>/mapconfig.txt.
  void writeScenario(std::string_view folder, std::string_view json) const;
  /// Writes a 4×4 texture asset Resources/<folder>/<name>.json.
  void writeTexture(std::string_view folder, std::string_view name) const;
  /// Writes a material Resources/<folder>/<name>.mat.json.
  void writeMaterial(std::string_view folder, std::string_view name, std::string_view json) const;

  [[nodiscard]] GameObject& object(std::string_view path) const;
  template <class T>
  [[nodiscard]] T& component(std::string_view path) const {
    T* found = object(path).getComponent<T>();
    if (found == nullptr) throw Error("no component of that type on " + std::string(path));
    return *found;
  }
  [[nodiscard]] LSS_FrontEnd& loader() const { return component<LSS_FrontEnd>("/Loader"); }
  [[nodiscard]] RenderState& render() { return RenderState::of(world()); }
  /// The scene material of that name (from the loader's material list), by slot.
  [[nodiscard]] Material& sceneMaterial(std::size_t slot) const;
  /// A texture's path relative to Resources/ without ending, or "-" for none.
  [[nodiscard]] std::string textureName(const Handle<Texture>& texture) const;

  /// Loads a scene of the build list additively and runs the frame that activates it.
  void loadAdditively(std::string_view name);

  std::filesystem::path base_;
  std::unique_ptr<Project> project_;
};

} // namespace zoq::game::lighting_test
