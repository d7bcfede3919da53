// Turning objects: rotations about an axis in local or world space, look-at with world up.

#include "test_world.hpp"

#include "zoq/engine/engine.hpp"

#include <gmock/gmock.h>

namespace zoq {
namespace {

constexpr float kTolerance = 1e-4f;

void expectNear(const Vector3& actual, const Vector3& expected, const char* what) {
  EXPECT_NEAR(actual.x, expected.x, kTolerance) << what;
  EXPECT_NEAR(actual.y, expected.y, kTolerance) << what;
  EXPECT_NEAR(actual.z, expected.z, kTolerance) << what;
}

class TransformTurnsTest : public zoq::testing::TestWorld {};

TEST_F(TransformTurnsTest, RotateTakesTheAxisInLocalOrWorldSpace) {
  GameObject* object = world().createGameObject("Object", &testScene());
  Transform& t = object->transform();
  // Pitched down 90 degrees: its own up axis now points along the world's forward.
  t.setEulerAngles({90.0f, 0.0f, 0.0f});
  Transform& copy = world().createGameObject("Copy", &testScene())->transform();
  copy.setEulerAngles({90.0f, 0.0f, 0.0f});

  t.rotate(math::up, 90.0f, Space::Self);      // about its own up (the world's forward)
  copy.rotate(math::up, 90.0f, Space::World);  // about the world's up
  expectNear(t.forward(), Vector3{1.0f, 0.0f, 0.0f}, "self: forward swung about its own up");
  expectNear(copy.forward(), Vector3{0.0f, -1.0f, 0.0f}, "world: forward lies on the axis and stays");
  expectNear(t.up(), Vector3{0.0f, 0.0f, 1.0f}, "self: up unchanged by a turn about itself");
  expectNear(copy.up(), Vector3{1.0f, 0.0f, 0.0f}, "world: up swung toward +x");
}

TEST_F(TransformTurnsTest, RotateUnderARotatedParentKeepsWorldAxesWorld) {
  GameObject* parent = world().createGameObject("Parent", &testScene());
  parent->transform().setEulerAngles({0.0f, 90.0f, 0.0f});
  GameObject* child = world().createGameObject("Child", &testScene());
  child->transform().setParent(&parent->transform(), false);
  child->transform().rotate(math::right, 90.0f, Space::World);
  // The child faces +x (its parent's heading); the world's x axis is its own forward, so the turn
  // leaves forward alone and rolls up over.
  expectNear(child->transform().forward(), Vector3{1.0f, 0.0f, 0.0f}, "forward");
  expectNear(child->transform().up(), Vector3{0.0f, 0.0f, 1.0f}, "up");
}

TEST_F(TransformTurnsTest, LookAtPointsForwardAtTheTargetWithWorldUpKeptUp) {
  struct Case {
    Vector3 from;
    Vector3 target;
  };
  const Case cases[] = {
      {{0, 0, 0}, {0, 0, 5}}, {{0, 0, 0}, {3, 0, 0}}, {{1, 2, 3}, {-4, 6, 0}}, {{0, 0, 0}, {0, -2, -2}}};
  for (const Case& c : cases) {
    GameObject* object = world().createGameObject("Looker", &testScene());
    Transform& t = object->transform();
    t.setPosition(c.from);
    t.lookAt(c.target);
    expectNear(t.forward(), glm::normalize(c.target - c.from), "forward");
    EXPECT_NEAR(t.right().y, 0.0f, kTolerance) << "no roll: right stays level";
    EXPECT_GT(t.up().y, 0.0f) << "up stays up";
  }
  GameObject* object = world().createGameObject("Still", &testScene());
  object->transform().setEulerAngles({0.0f, 30.0f, 0.0f});
  const Quaternion before = object->transform().rotation();
  object->transform().lookAt(object->transform().position());
  EXPECT_EQ(object->transform().rotation(), before) << "a target at its own position changes nothing";
}

TEST(LookRotation, ZeroAndVerticalDirections) {
  const Quaternion zero = math::lookRotation(Vector3{0.0f});
  EXPECT_EQ(zero, math::identity());
  const Quaternion down = math::lookRotation(Vector3{0.0f, -1.0f, 0.0f});
  expectNear(down * math::forward, Vector3{0.0f, -1.0f, 0.0f}, "straight down");
}

} // namespace
} // namespace zoq
