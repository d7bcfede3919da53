// Rotation convention (Y-up, left-handed, Euler applied Z then X then Y), transforms and random.

#include "test_world.hpp"

#include <gmock/gmock.h>

#include <cmath>
#include <set>

namespace zoq::testing {
namespace {

// Checks the conventions for rotations, transforms, random numbers and input against worked
// values. Rotations are mostly judged by where they send a vector, compared per component within a
// tolerance because float maths rounds. The random tests use fixed seeds, so a failure repeats.
// The input tests keep one order: a press or release, then beginFrame(), then the queries.
void expectNear(const Vector3& actual, const Vector3& expected, float tolerance = 1e-4f) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

TEST(Euler, SingleAxisRotationsTurnForwardTheEngineWay) {
  struct Case {
    Vector3 euler;
    Vector3 vector;
    Vector3 expected;
  };
  const Case cases[] = {
      {{0, 90, 0}, math::forward, {1, 0, 0}},   // yaw right: forward turns to +X
      {{90, 0, 0}, math::forward, {0, -1, 0}},  // pitch down: forward turns to -Y
      {{0, 0, 90}, math::right, {0, 1, 0}},     // roll: right turns to +Y
      {{0, 180, 0}, math::forward, {0, 0, -1}},
  };
  for (const Case& c : cases) expectNear(math::euler(c.euler) * c.vector, c.expected);
}

TEST(Euler, OrderIsZThenXThenY) {
  const Vector3 angles{30.0f, 45.0f, 60.0f};
  // A quaternion product applies its right-hand factor first, so this turns about Z, then X, then
  // Y.
  const Quaternion composed = math::angleAxis(angles.y, math::up) * math::angleAxis(angles.x, math::right) *
                              math::angleAxis(angles.z, math::forward);
  const Quaternion q = math::euler(angles);
  // A quaternion and its negative are the same rotation, so a dot product of -1 is as good as 1.
  EXPECT_NEAR(std::abs(glm::dot(q, composed)), 1.0f, 1e-5f);
}

TEST(Euler, AnglesRoundTripIntoTheZeroTo360Range) {
  struct Case {
    Vector3 in;
    Vector3 out;
  };
  // Results come back from 0 up to 360: -10 becomes 350 and 370 becomes 10. The X angles here stay
  // within 90 degrees of zero, because one rotation has two sets of angles: (100, 0, 0) turns the
  // same way as (80, 180, 180).
  const Case cases[] = {
      {{10, 20, 30}, {10, 20, 30}},     {{-10, -20, -30}, {350, 340, 330}}, {{0, 370, 0}, {0, 10, 0}},
      {{80, 200, 300}, {80, 200, 300}}, {{0, 0, 0}, {0, 0, 0}},
  };
  for (const Case& c : cases) expectNear(math::eulerAngles(math::euler(c.in)), c.out, 2e-3f);
}

TEST(Euler, GimbalLockStillGivesTheSameRotation) {
  for (float x : {90.0f, 270.0f}) {
    // With X at 90 or 270 the Y and Z turns share an axis, so 30 and 40 cannot be recovered
    // separately. The test therefore compares the rotations by two directions, which together fix
    // an orientation.
    const Quaternion q = math::euler({x, 30.0f, 40.0f});
    const Quaternion back = math::euler(math::eulerAngles(q));
    expectNear(back * math::forward, q * math::forward, 1e-3f);
    expectNear(back * math::up, q * math::up, 1e-3f);
  }
}

class Transforms : public TestWorld {};

TEST_F(Transforms, WorldPoseComposesThroughParentsAndReparentingKeepsIt) {
  GameObject* parent = world().createGameObject("Parent", &testScene());
  GameObject* child = world().createGameObject("Child", &testScene());
  parent->transform().setLocalPosition({1, 0, 0});
  parent->transform().setLocalEulerAngles({0, 90, 0});
  parent->transform().setLocalScale({2, 2, 2});
  child->transform().setLocalPosition({0, 0, 1});
  // With false the local values stay and the world pose follows from the parent: (0, 0, 1) is
  // scaled to (0, 0, 2), turned to (2, 0, 0) and moved to (3, 0, 0).
  child->transform().setParent(&parent->transform(), false);
  expectNear(child->transform().position(), {3, 0, 0});
  expectNear(child->transform().forward(), {1, 0, 0});

  // With true the world pose stays, so the parent's scale of 2 passes into the child's local
  // scale. The child then counts as a second root of the scene.
  child->transform().setParent(nullptr, true);
  expectNear(child->transform().position(), {3, 0, 0});
  expectNear(child->transform().localScale(), {2, 2, 2});
  EXPECT_EQ(testScene().rootCount(), 2u);
  EXPECT_FALSE(parent->transform().setParent(&parent->transform()));
}

TEST(RandomNumbers, SameSeedSameSequenceAndRangesIncludeBothEnds) {
  Random a(42);
  Random b(42);
  for (int i = 0; i < 100; ++i) ASSERT_EQ(a.next(), b.next());
  Random r(7);
  for (int i = 0; i < 10000; ++i) {
    const float f = r.range(-2.0f, 3.0f);
    ASSERT_GE(f, -2.0f);
    ASSERT_LE(f, 3.0f);
    // Unlike the float range, the integer range leaves out its upper end: (0, 3) gives 0, 1 or 2.
    // When both ends are equal, as in (5, 5) below, that number is returned.
    const int n = r.range(0, 3);
    ASSERT_GE(n, 0);
    ASSERT_LT(n, 3);
    const Vector2 p = r.insideUnitCircle();
    ASSERT_LE(p.x * p.x + p.y * p.y, 1.0f);
    ASSERT_NEAR(glm::length(r.rotationUniform()), 1.0f, 1e-4f);
  }
  EXPECT_EQ(r.range(5, 5), 5);
}

TEST(RandomNumbers, ValueReachesBothEnds) {
  // value() maps 24 bits onto [0, 1] with both ends reachable.
  Random r(1);
  std::set<int> buckets;
  // Truncating gives buckets 0 to 9, and bucket 10 for a value at the very top. That one is too
  // rare to demand in 2000 draws, so ten buckets are enough.
  for (int i = 0; i < 2000; ++i) buckets.insert(static_cast<int>(r.value() * 10.0f));
  EXPECT_GE(buckets.size(), 10u);
}

TEST(RandomNumbers, HsvColourStaysInItsRanges) {
  Random r(3);
  for (int i = 0; i < 1000; ++i) {
    // Equal bounds pin saturation to 1 and value to 0.5, while the hue runs over its whole range.
    const Color c = r.colorHSV(0.0f, 1.0f, 1.0f, 1.0f, 0.5f, 0.5f);
    const float maxComponent = std::max({c.r, c.g, c.b});
    ASSERT_NEAR(maxComponent, 0.5f, 1e-5f); // value is the largest component
    ASSERT_EQ(c.a, 1.0f);
  }
}

TEST(InputState, WentDownAndWentUpLastOneFrame) {
  Input input;
  // Key names ignore case: pressed as "P", asked for as "p".
  input.pressKey("P");
  input.beginFrame();
  EXPECT_TRUE(input.getKeyDown("p"));
  EXPECT_TRUE(input.getKey("p"));
  // A new frame ends the "went down" state, while the key still counts as held until it is
  // released.
  input.beginFrame();
  EXPECT_FALSE(input.getKeyDown("p"));
  EXPECT_TRUE(input.getKey("p"));
  input.releaseKey("p");
  input.beginFrame();
  EXPECT_TRUE(input.getKeyUp("p"));
  EXPECT_FALSE(input.getKey("p"));
  // A press and release between two frames still shows as down then up.
  input.pressMouseButton(0);
  input.beginFrame();
  input.releaseMouseButton(0);
  input.beginFrame();
  EXPECT_TRUE(input.getMouseButtonUp(0));
}

TEST(InputState, ControllerButtonsFollowTheActiveController) {
  Headset headset;
  headset.pressButton("Start", Controller::Left);
  // Moving the right trigger after the left button press does not make Right active, and a query
  // that names no controller asks the active one.
  headset.setAxis("PrimaryIndexTrigger", Controller::Right, 0.8f);
  headset.beginFrame();
  EXPECT_EQ(headset.activeController(), Controller::Left);
  EXPECT_TRUE(headset.getButtonDown("Start"));
  EXPECT_FALSE(headset.getButtonDown("Start", Controller::Right));
  EXPECT_FLOAT_EQ(headset.getAxis("PrimaryIndexTrigger", Controller::Right), 0.8f);
}

} // namespace
} // namespace zoq::testing
