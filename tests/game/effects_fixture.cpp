/*
 * Builds the scene pieces that the effect tests share and hands them out as references. Objects
 * and components belong to the test world, and materials to its asset database, so a reference is
 * valid only while its owner keeps the item. Callers add renderers and lights to objects made here
 * first.
 */
#include "effects_fixture.hpp"

#include <memory>

namespace zoq::game::effects_test {

GameObject& EffectsTest::object(std::string name, GameObject* parent) {
  GameObject* made = world().createGameObject(std::move(name), &testScene());
  if (parent != nullptr) made->transform().setParent(&parent->transform(), false);
  return *made;
}

Material& EffectsTest::material(const std::string& name) {
  auto owned = std::make_unique<Material>(name);
  // The reference is taken before the pointer is moved away, because the moved-from unique_ptr is
  // null afterwards.
  Material& ref = *owned;
  world().assets().add("materials/" + name + ".mat.json", std::move(owned));
  return ref;
}

MeshRenderer& EffectsTest::meshRenderer(GameObject& on, Material* shared) {
  auto* renderer = on.addComponent<MeshRenderer>();
  if (shared != nullptr) renderer->setSharedMaterial(shared);
  return *renderer;
}

Light& EffectsTest::light(GameObject& on, LightType type, float intensity, float range) {
  auto* made = on.addComponent<Light>();
  made->lightType = type;
  made->intensity = intensity;
  made->range = range;
  return *made;
}

void expectColorNear(const Color& actual, const Color& expected, float tolerance) {
  EXPECT_NEAR(actual.r, expected.r, tolerance);
  EXPECT_NEAR(actual.g, expected.g, tolerance);
  EXPECT_NEAR(actual.b, expected.b, tolerance);
  EXPECT_NEAR(actual.a, expected.a, tolerance);
}

} // namespace zoq::game::effects_test
