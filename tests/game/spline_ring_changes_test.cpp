// A tube built every frame follows changes of its ring's vertex count and radius from one frame to
// the next (the ring it keeps between frames is remade when either changes).

#include "test_world.hpp"

#include "zoq/engine/engine.hpp"
#include "zoq/game/creatures/splines.hpp"

#include <gmock/gmock.h>

#include <cmath>

namespace zoq::game {
namespace {

class SplineRingChanges : public zoq::testing::TestWorld {};

TEST_F(SplineRingChanges, EachFrameUsesTheRingOfThatFrame) {
  GameObject* object = world().createGameObject("Tube", &testScene());
  auto* g = object->addComponent<CustomSplineGenerator>();
  for (float x : {0.0f, 1.0f, 2.0f}) g->spline.wayPoints.emplace_back(Vector3{x, 0.0f, 0.0f});
  struct Frame {
    int vertices;
    float radius;
  };
  const Frame frames[] = {{5, 0.1f}, {5, 0.1f}, {5, 0.5f}, {8, 0.5f}, {3, 2.0f}, {3, 2.0f}};
  for (const Frame& f : frames) {
    SCOPED_TRACE(::testing::Message() << f.vertices << " vertices, radius " << f.radius);
    g->verticesPerStep = f.vertices;
    g->meshRadius = f.radius;
    run(1);
    ASSERT_EQ(g->vertices.size(), static_cast<std::size_t>(4 * 3 * f.vertices));
    const int step = 360 / f.vertices;
    for (int ring = 0; ring < 3; ++ring) {
      const Vector3 centre = g->GetPointOnPath(ring);
      for (int j = 0; j < f.vertices; ++j) {
        const float angle = static_cast<float>(step * (j + 1)) * 0.017453292f;
        const Vector3 offset = g->vertices[static_cast<std::size_t>(ring * f.vertices + j)] - centre;
        EXPECT_NEAR(glm::length(offset), f.radius, 1e-4f) << ring << "/" << j;
        EXPECT_NEAR(std::atan2(offset.y, offset.x), std::atan2(std::sin(angle), std::cos(angle)), 1e-3f)
            << ring << "/" << j;
      }
    }
  }
}

} // namespace
} // namespace zoq::game
