// The sound-wave circle follows its object's rotation and its repeat count from one frame to the
// next (what it keeps between frames is remade when either changes).

#include "test_world.hpp"

#include "zoq/engine/engine.hpp"
#include "zoq/engine/render/renderers.hpp"
#include "zoq/game/creatures/audio_reactive.hpp"

#include <gmock/gmock.h>

#include <cmath>

namespace zoq::game {
namespace {

// Each test starts from an empty fixture on TestWorld; the objects it needs are built in its own
// body.
class CircularSoundWaveFrames : public zoq::testing::TestWorld {};

TEST_F(CircularSoundWaveFrames, TheCircleFollowsRotationAndRepeatChanges) {
  GameObject* object = world().createGameObject("Wave", &testScene());
  object->transform().setPosition({1.0f, 2.0f, 3.0f});
  // Components go on while the object is inactive, so the wave wakes with its LineRenderer already
  // beside it; wave->line is read below without being assigned here.
  object->setActive(false);
  object->addComponent<LineRenderer>();
  auto* wave = object->addComponent<CircularSoundWave>();
  object->setActive(true);

  struct Frame {
    float degrees; // about the vertical axis
    int repeat;
  };
  // The steps are no change, rotation alone, repeat alone, both at once, then repeat 0 and back to
  // 2 at the same angle, so points kept from an earlier frame would show.
  const Frame frames[] = {{0.0f, 1}, {0.0f, 1}, {90.0f, 1}, {90.0f, 3}, {30.0f, 2}, {30.0f, 0}, {30.0f, 2}};
  for (const Frame& f : frames) {
    SCOPED_TRACE(::testing::Message() << f.degrees << " degrees, repeat " << f.repeat);
    const Quaternion turn = math::angleAxis(f.degrees, Vector3{0.0f, 1.0f, 0.0f});
    object->transform().setRotation(turn);
    wave->repeat = f.repeat;
    run(1);
    const auto points = wave->line->positions();
    // A repeat of 3 gives 384 points; 0 must leave the line empty.
    const std::size_t n = f.repeat > 0 ? static_cast<std::size_t>(128 * f.repeat) : 0;
    ASSERT_EQ(points.size(), n);
    for (std::size_t i = 0; i < n; ++i) {
      // Point n would close the circle and is left out: with n = 128, i = 32 is a quarter turn.
      const float theta = static_cast<float>(i) / static_cast<float>(n) * 360.0f * 0.017453292f;
      const Vector3 expected =
          Vector3{1.0f, 2.0f, 3.0f} + turn * Vector3{std::cos(theta), std::sin(theta), 0.0f} * wave->baseRadius;
      EXPECT_NEAR(points[i].x, expected.x, 1e-4f) << i;
      EXPECT_NEAR(points[i].y, expected.y, 1e-4f) << i;
      EXPECT_NEAR(points[i].z, expected.z, 1e-4f) << i;
    }
  }
}

} // namespace
} // namespace zoq::game
