#pragma once
// Shared set-up of the light and material effect tests: objects in a test scene, materials owned by
// the asset database, lights and renderers.

#include "test_world.hpp"

#include "zoq/engine/engine.hpp"

#include <string>
#include <string_view>

namespace zoq::game::effects_test {

class EffectsTest : public zoq::testing::TestWorld {
protected:
  /// A new active object in the test scene, under `parent` when given.
  GameObject& object(std::string name, GameObject* parent = nullptr);
  /// A shared material asset (owned by the asset database).
  Material& material(const std::string& name);
  /// A mesh renderer with `shared` in slot 0.
  MeshRenderer& meshRenderer(GameObject& on, Material* shared);
  Light& light(GameObject& on, LightType type = LightType::Point, float intensity = 1.0f, float range = 10.0f);
  RenderState& render() { return RenderState::of(world()); }
  /// Messages logged at error level.
  std::vector<std::string> errors() const { return messages(LogLevel::Error); }
};

void expectColorNear(const Color& actual, const Color& expected, float tolerance = 1e-5f);

} // namespace zoq::game::effects_test
