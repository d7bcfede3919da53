// ControlSkyEmission: the colour field reaches the shared material's property every frame, after
// the timelines of that frame.

#include "effects_fixture.hpp"

#include "zoq/game/effects/control_sky_emission.hpp"

#include <gmock/gmock.h>

namespace zoq::game::effects_test {
namespace {

using ::testing::HasSubstr;

class SkyEmissionTest : public EffectsTest {};

TEST_F(SkyEmissionTest, WritesTheColourToTheSharedMaterialEveryFrame) {
  Material& sky = material("Sky");
  GameObject& dome = object("Dome");
  MeshRenderer& renderer = meshRenderer(dome, &sky);
  GameObject& other = object("Other");
  meshRenderer(other, &sky);
  auto* emission = dome.addComponent<ControlSkyEmission>();
  emission->MatPropertyName = "_EmissionColor";
  emission->color = Color32{255, 0, 51, 255};
  run();
  expectColorNear(sky.getColor("_EmissionColor"), Color{1.0f, 0.0f, 0.2f, 1.0f});
  EXPECT_FALSE(renderer.sharedMaterial()->isInstance()); // no instance is made: the shared asset changes

  // Another writer is overwritten on the next frame; a new colour shows at once.
  sky.setColor("_EmissionColor", Color{0.0f, 1.0f, 0.0f, 1.0f});
  emission->color = Color32{0, 0, 255, 0};
  run();
  expectColorNear(sky.getColor("_EmissionColor"), Color{0.0f, 0.0f, 1.0f, 0.0f});
  EXPECT_THAT(errors(), ::testing::IsEmpty());
}

TEST_F(SkyEmissionTest, MissingRendererMaterialOrNameFailsEachFrameWithAnError) {
  struct Case {
    const char* what;
    bool renderer;
    bool material;
    const char* name;
    const char* error;
  };
  const Case cases[] = {
      {"no renderer", false, false, "_Color", "has no renderer"},
      {"no material", true, false, "_Color", "has no material"},
      {"no property name", true, true, "", "needs MatPropertyName"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    clearLog();
    GameObject& dome = object(c.what);
    if (c.renderer) meshRenderer(dome, c.material ? &material(std::string("M ") + c.what) : nullptr);
    dome.addComponent<ControlSkyEmission>()->MatPropertyName = c.name;
    run(2);
    const auto logged = errors();
    ASSERT_EQ(logged.size(), 2u);
    EXPECT_THAT(logged[0], HasSubstr(c.error));
    world().destroyImmediate(&dome);
  }
}

} // namespace
} // namespace zoq::game::effects_test
