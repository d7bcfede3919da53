// Ray casts against colliders and trigger volumes.

#include "test_world.hpp"

#include <gmock/gmock.h>

#include <stdexcept>

namespace zoq::testing {

/// Journals the trigger hooks it receives, with the other collider's object name.
class TriggerLog : public Behaviour {
  ZOQ_OBJECT(TriggerLog, Behaviour)
public:
  // One journal serves all instances, so entries from different objects stand in the order their
  // hooks ran. It outlives a single test, which is why the fixture's constructor clears it.
  static std::vector<std::string>& journal() {
    static std::vector<std::string> entries;
    return entries;
  }
  bool throwOnEnter = false;
  bool destroyOtherOnEnter = false;

  void update() override { journal().push_back(gameObject().name() + ".update"); }
  void lateUpdate() override { journal().push_back(gameObject().name() + ".lateUpdate"); }
  // The entry is written before anything else, so it is there even if the hook then throws, and
  // the other object's name is read while that object still exists. After destroyImmediate()
  // `other` must not be touched.
  void onTriggerEnter(Collider& other) override {
    journal().push_back(gameObject().name() + ".enter:" + other.gameObject().name());
    if (destroyOtherOnEnter) gameObject().world().destroyImmediate(&other.gameObject());
    if (throwOnEnter) throw std::runtime_error("enter failed on " + gameObject().name());
  }
  void onTriggerExit(Collider& other) override {
    journal().push_back(gameObject().name() + ".exit:" + other.gameObject().name());
  }
};

ZOQ_DEFINE_TYPE(TriggerLog, "zoq::test::TriggerLog") {}

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Absolute tolerance for distances, points and normals; the table's expected values are rounded
// floats.
constexpr float kTolerance = 1e-4f;

class PhysicsTest : public TestWorld {
protected:
  // The position is set while the object has no parent. A test that later calls setParent(...,
  // false) turns the same numbers into an offset from that parent.
  GameObject* object(const std::string& name, Vector3 position, int layer = 0) {
    GameObject* o = world().createGameObject(name, &testScene());
    o->transform().setPosition(position);
    o->setLayer(layer);
    return o;
  }
  // The size is set after the component is added, so the collider must pick up field changes made
  // later. The object owns the collider; the returned pointer stops being valid when the object is
  // destroyed.
  BoxCollider* box(const std::string& name, Vector3 position, Vector3 size = {1, 1, 1}, int layer = 0) {
    auto* c = object(name, position, layer)->addComponent<BoxCollider>();
    c->size = size;
    return c;
  }
  SphereCollider* sphere(const std::string& name, Vector3 position, float radius = 0.5f, int layer = 0) {
    auto* c = object(name, position, layer)->addComponent<SphereCollider>();
    c->radius = radius;
    return c;
  }
  /// A ray cast along +Z from (x, y, -10) with the default layers.
  bool castForward(RaycastHit& hit, float x = 0.0f, float y = 0.0f,
                   QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal) {
    // Distances count from z = -10, so a unit box at z = 5 is hit at 14.5. The reach is unlimited,
    // which leaves layers, triggers and order to decide the hit.
    return Physics::raycast(world(), {x, y, -10.0f}, {0, 0, 1}, Physics::kInfinity, LayerMask::defaultRaycastLayers(),
                            hit, triggers);
  }
  // An empty string means the ray met nothing.
  std::string hitName(float x = 0.0f, float y = 0.0f) {
    RaycastHit hit;
    return castForward(hit, x, y) ? hit.gameObject()->name() : "";
  }
  /// The trigger hooks journaled so far (without the frame hooks).
  static std::vector<std::string> triggerEvents() {
    // Filters on the text of the entry, so an object whose own name contains ".enter:" or ".exit:"
    // would confuse it.
    std::vector<std::string> out;
    for (const std::string& e : TriggerLog::journal())
      if (e.find(".enter:") != std::string::npos || e.find(".exit:") != std::string::npos) out.push_back(e);
    return out;
  }

  PhysicsTest() { TriggerLog::journal().clear(); }
};

// --- Ray casts ----------------------------------------------------------------------------

struct ShapeCase {
  const char* name;
  // Adds the collider and returns it, so the test can check that the hit names this very
  // component.
  std::function<Collider*(GameObject&)> make;
  Vector3 position;
  Vector3 euler;
  Vector3 scale;
  Vector3 origin;
  Vector3 direction;
  float distance; // expected; negative: no hit
  Vector3 normal;
};

// Each row places one collider alone in the world and casts one ray, then compares the hit with
// values worked out by hand. Rotation, scale and the collider's own centre all have to enter the
// result, and the normal must come back in world space.
TEST_F(PhysicsTest, ARayHitsEachShapeAtItsWorldPoseAndScale) {
  // The outer call fixes the shape and the inner lambda adds it to a given object. Capturing by
  // copy matters: the inner lambda is stored in the table and runs after the outer call's
  // parameters are gone.
  auto boxOf = [](Vector3 size, Vector3 center = {}) {
    return [=](GameObject& o) -> Collider* {
      auto* c = o.addComponent<BoxCollider>();
      c->size = size;
      c->center = center;
      return c;
    };
  };
  // A sphere scales by its largest axis: radius 0.5 at scale (1, 3, 1) becomes 1.5, so a centre at
  // 5 is hit at 3.5.
  auto sphereOf = [](float radius, Vector3 center = {}) {
    return [=](GameObject& o) -> Collider* {
      auto* c = o.addComponent<SphereCollider>();
      c->radius = radius;
      c->center = center;
      return c;
    };
  };
  // Direction 1 is the y axis and 2 the z axis. The height includes both caps: height 3 along z
  // reaches 1.5 from the centre, so 5 - 1.5 = 3.5, and with z scaled by 2 it reaches 3, giving
  // 2.0.
  auto capsuleOf = [](float radius, float height, int direction) {
    return [=](GameObject& o) -> Collider* {
      auto* c = o.addComponent<CapsuleCollider>();
      c->radius = radius;
      c->height = height;
      c->direction = direction;
      return c;
    };
  };
  const Vector3 one{1, 1, 1};
  // Used both as "no rotation" and as the normal of rows that expect a miss, where the normal is
  // not looked at.
  const Vector3 none{0, 0, 0};
  // The grazed sphere shows how a row is worked out: the centre lies 0.6 beside the ray and the
  // radius is 1, so the ray enters sqrt(1 - 0.36) = 0.8 before the centre, at 5 - 0.8 = 4.2, with
  // normal (0, -0.6, -0.8). A centre moves with the scale: offset 1 at z scale 2 puts the box at
  // 7, its half depth is 1, and the hit is at 6. A ray that starts inside a shape does not hit it.
  const std::vector<ShapeCase> cases{
      {"unit box", boxOf(one), {0, 0, 5}, none, one, {0, 0, 0}, {0, 0, 1}, 4.5f, {0, 0, -1}},
      {"box from the side", boxOf(one), {0, 0, 5}, none, one, {-10, 0, 5}, {1, 0, 0}, 9.5f, {-1, 0, 0}},
      {"box scaled along z", boxOf(one), {0, 0, 5}, none, {1, 1, 4}, {0, 0, 0}, {0, 0, 1}, 3.0f, {0, 0, -1}},
      {"box with a centre", boxOf(one, {0, 0, 1}), {0, 0, 5}, none, {1, 1, 2}, {0, 0, 0}, {0, 0, 1}, 6.0f, {0, 0, -1}},
      // Turned 30 degrees about y, the box's front face leans: the ray meets it 0.5 / cos 30 in
      // front of the centre.
      {"box turned about y",
       boxOf(one),
       {0, 0, 5},
       {0, 30, 0},
       one,
       {0, 0, 0},
       {0, 0, 1},
       5.0f - 0.57735027f,
       {-0.5f, 0, -0.8660254f}},
      {"long box stood up along the ray",
       boxOf({1, 4, 1}),
       {0, 0, 5},
       {90, 0, 0},
       one,
       {0, 0, 0},
       {0, 0, 1},
       3.0f,
       {0, 0, -1}},
      // A long thin box turned 90 degrees about Y lies across the ray: its length is now along x.
      {"thin box turned across",
       boxOf({0.2f, 1, 4}),
       {1.5f, 0, 5},
       {0, 90, 0},
       one,
       {0, 0, 0},
       {0, 0, 1},
       4.9f,
       {0, 0, -1}},
      {"thin box turned away misses",
       boxOf({4, 1, 0.2f}),
       {1.5f, 0, 5},
       {0, 90, 0},
       one,
       {0, 0, 0},
       {0, 0, 1},
       -1.0f,
       none},
      {"flat box (no depth)", boxOf({1, 1, 0}), {0, 0, 5}, none, one, {0, 0, 0}, {0, 0, 1}, 5.0f, {0, 0, -1}},
      {"sphere", sphereOf(0.5f), {0, 0, 5}, none, one, {0, 0, 0}, {0, 0, 1}, 4.5f, {0, 0, -1}},
      {"sphere scaled by its largest axis",
       sphereOf(0.5f),
       {0, 0, 5},
       none,
       {1, 3, 1},
       {0, 0, 0},
       {0, 0, 1},
       3.5f,
       {0, 0, -1}},
      {"sphere grazed off centre",
       sphereOf(1.0f),
       {0, 0.6f, 5},
       none,
       one,
       {0, 0, 0},
       {0, 0, 1},
       4.2f,
       {0, -0.6f, -0.8f}},
      {"sphere missed", sphereOf(0.5f), {0, 0.6f, 5}, none, one, {0, 0, 0}, {0, 0, 1}, -1.0f, none},
      {"capsule along y, side", capsuleOf(0.5f, 3, 1), {0, 1, 5}, none, one, {0, 0, 0}, {0, 0, 1}, 4.5f, {0, 0, -1}},
      {"capsule along y, end cap",
       capsuleOf(0.5f, 3, 1),
       {0, 0, 5},
       none,
       one,
       {0, 10, 5},
       {0, -1, 0},
       8.5f,
       {0, 1, 0}},
      {"capsule along z, end cap", capsuleOf(0.5f, 3, 2), {0, 0, 5}, none, one, {0, 0, 0}, {0, 0, 1}, 3.5f, {0, 0, -1}},
      {"capsule height scaled",
       capsuleOf(0.5f, 3, 2),
       {0, 0, 5},
       none,
       {1, 1, 2},
       {0, 0, 0},
       {0, 0, 1},
       2.0f,
       {0, 0, -1}},
      {"beyond the distance", boxOf(one), {0, 0, 500}, none, one, {0, 0, 0}, {0, 0, 1}, -1.0f, none},
      {"behind the origin", boxOf(one), {0, 0, -5}, none, one, {0, 0, 0}, {0, 0, 1}, -1.0f, none},
      {"origin inside a box", boxOf(one), {0, 0, 0}, none, one, {0, 0, 0}, {0, 0, 1}, -1.0f, none},
      {"origin inside a sphere", sphereOf(1.0f), {0, 0, 0.5f}, none, one, {0, 0, 0}, {0, 0, 1}, -1.0f, none},
      {"zero-scale box", boxOf(one), {0, 0, 5}, none, {0, 0, 1}, {0, 0, 0}, {0, 0, 1}, -1.0f, none},
  };
  for (const ShapeCase& c : cases) {
    SCOPED_TRACE(c.name);
    GameObject* o = world().createGameObject(c.name, &testScene());
    // The pose is complete before the collider is added, and the ray is cast without running a
    // frame, so the query has to work from the current transform.
    o->transform().setPosition(c.position);
    o->transform().setEulerAngles(c.euler);
    o->transform().setLocalScale(c.scale);
    Collider* collider = c.make(*o);
    RaycastHit hit;
    // The reach of 100 is what makes the box at z = 500 a miss; the mask admits every layer so
    // that only geometry decides.
    const bool hitSomething = Physics::raycast(world(), c.origin, c.direction, 100.0f, LayerMask::everything(), hit);
    if (c.distance < 0.0f) {
      EXPECT_FALSE(hitSomething);
    } else {
      // Stops the test on a miss, since the hit's fields mean nothing then.
      ASSERT_TRUE(hitSomething);
      EXPECT_EQ(hit.collider.get(), collider);
      EXPECT_NEAR(hit.distance, c.distance, kTolerance);
      // Holds because every direction in the table has length 1; a longer one would need
      // normalising here.
      const Vector3 expectedPoint = c.origin + c.direction * c.distance;
      EXPECT_NEAR(glm::distance(hit.point, expectedPoint), 0.0f, kTolerance);
      // The table's normals are rounded, and normalize() brings them back to unit length. A zero
      // normal would divide by zero, but those rows took the branch above.
      EXPECT_NEAR(glm::distance(hit.normal, glm::normalize(c.normal)), 0.0f, kTolerance);
    }
    // Removes the shape so that the next row's ray meets only its own.
    world().destroyImmediate(o);
  }
}

// The nearest collider is created second, so neither "first found" nor "last found" passes by
// luck. Its surface lies at z = 1.5, which is 11.5 from the ray's start at -10.
TEST_F(PhysicsTest, TheNearestOfSeveralCollidersIsHitWhateverTheirOrder) {
  box("Far", {0, 0, 8});
  sphere("Near", {0, 0, 2});
  box("Middle", {0, 0, 5});
  RaycastHit hit;
  ASSERT_TRUE(castForward(hit));
  EXPECT_EQ(hit.gameObject()->name(), "Near");
  EXPECT_NEAR(hit.distance, 11.5f, kTolerance);
}

TEST_F(PhysicsTest, ANonUnitDirectionIsNormalisedAndAZeroDirectionHitsNothing) {
  box("Target", {0, 0, 5});
  RaycastHit hit;
  // The distance comes back in world units: 4.5 to the face of the box. Measured in multiples of
  // the direction it would be 0.225.
  ASSERT_TRUE(Physics::raycast(world(), {0, 0, 0}, {0, 0, 20}, 10.0f, LayerMask::everything(), hit));
  EXPECT_NEAR(hit.distance, 4.5f, kTolerance);
  // A zero vector has no direction to normalise, so the query reports no hit instead of computing
  // with NaN.
  EXPECT_FALSE(Physics::raycast(world(), {0, 0, 0}, {0, 0, 0}, 10.0f, LayerMask::everything(), hit));
  // The face is at 4.5, half a unit beyond this reach.
  EXPECT_FALSE(Physics::raycast(world(), {0, 0, 0}, {0, 0, 1}, 4.0f, LayerMask::everything(), hit));
}

TEST_F(PhysicsTest, LayerMasksChooseWhichObjectsARayMeets) {
  const int ui = world().nameToLayer("UI");
  ASSERT_EQ(ui, 5);
  box("Front", {0, 0, 2}, {1, 1, 1}, /*layer*/ 0);
  box("Button", {0, 0, 5}, {1, 1, 1}, ui);
  // Nearest of the three, so it hides the others from any ray whose mask includes its layer.
  box("Ignored", {0, 0, 1}, {1, 1, 1}, world().nameToLayer("Ignore Raycast"));
  RaycastHit hit;

  // The default layers skip "Ignore Raycast" but keep the others.
  ASSERT_TRUE(castForward(hit));
  EXPECT_EQ(hit.gameObject()->name(), "Front");

  // Only the UI layer counts, so the ray passes through both nearer boxes.
  ASSERT_TRUE(Physics::raycast(world(), {0, 0, -10}, {0, 0, 1}, 100.0f, LayerMask::ofLayer(ui), hit));
  EXPECT_EQ(hit.gameObject()->name(), "Button");
  ASSERT_TRUE(Physics::raycast(world(), {0, 0, -10}, {0, 0, 1}, 100.0f, LayerMask::everything(), hit));
  EXPECT_EQ(hit.gameObject()->name(), "Ignored");
  // An empty mask meets nothing, and neither does the mask of a layer that none of the boxes is
  // on.
  EXPECT_FALSE(Physics::raycast(world(), {0, 0, -10}, {0, 0, 1}, 100.0f, LayerMask{}, hit));
  EXPECT_FALSE(Physics::raycast(world(), {0, 0, -10}, {0, 0, 1}, 100.0f, LayerMask::ofLayer(31), hit));
}

TEST_F(PhysicsTest, LayerMaskNamesComeFromTheCurrentWorld) {
  EXPECT_EQ(LayerMask::nameToLayer("UI"), 5);
  EXPECT_EQ(LayerMask::nameToLayer("Nope"), -1);
  // An unknown name adds no bits and raises no error: the result is 1 | 32 = 33. A mask read from
  // JSON is stricter and throws on an unknown name.
  EXPECT_EQ(LayerMask::getMask({"Default", "UI", "Nope"}).value, (1u << 0) | (1u << 5));
  // Layers run from 0 to 31. Shifting a 32-bit value by -1 or 32 is undefined in C++, so numbers
  // just outside the range are tried; neither may end up selecting layer 0.
  EXPECT_FALSE(LayerMask::ofLayer(-1).contains(0));
  EXPECT_FALSE(LayerMask::ofLayer(32).contains(0));
  EXPECT_TRUE(LayerMask::everything().contains(31));
}

TEST_F(PhysicsTest, InactiveObjectsAndDisabledCollidersAreNotHit) {
  BoxCollider* front = box("Front", {0, 0, 2});
  box("Back", {0, 0, 5});
  EXPECT_EQ(hitName(), "Front");

  // No frame runs between a change and the next ray, so enabling, activating and destroying have
  // to show in queries at once.
  front->setEnabled(false);
  EXPECT_EQ(hitName(), "Back");
  front->setEnabled(true);
  EXPECT_EQ(hitName(), "Front");

  front->gameObject().setActive(false);
  EXPECT_EQ(hitName(), "Back");
  front->gameObject().setActive(true);
  world().destroyImmediate(&front->gameObject());
  EXPECT_EQ(hitName(), "Back");
}

TEST_F(PhysicsTest, CollidersUnderAnInactiveParentAreNotHit) {
  GameObject* parent = object("Parent", {0, 0, 0});
  BoxCollider* child = box("Child", {0, 0, 3});
  // The parent stands unrotated and unscaled at the origin, so the child stays at z = 3 whether
  // the call keeps its world or its local position.
  child->transform().setParent(&parent->transform());
  EXPECT_EQ(hitName(), "Child");
  // The child's own active flag is untouched; being under an inactive parent is enough to take it
  // out of queries.
  parent->setActive(false);
  EXPECT_EQ(hitName(), "");
}

TEST_F(PhysicsTest, TriggersAreHitUnlessTheQueryOrTheWorldSaysOtherwise) {
  box("Trigger", {0, 0, 2})->setIsTrigger(true);
  box("Solid", {0, 0, 5});
  RaycastHit hit;
  ASSERT_TRUE(castForward(hit));
  EXPECT_EQ(hit.gameObject()->name(), "Trigger");
  ASSERT_TRUE(castForward(hit, 0, 0, QueryTriggerInteraction::Ignore));
  EXPECT_EQ(hit.gameObject()->name(), "Solid");

  // Changes only what UseGlobal means for this world. A query that passes Collide or Ignore keeps
  // its own choice, as the last cast shows.
  Physics::setQueriesHitTriggers(world(), false);
  ASSERT_TRUE(castForward(hit));
  EXPECT_EQ(hit.gameObject()->name(), "Solid");
  ASSERT_TRUE(castForward(hit, 0, 0, QueryTriggerInteraction::Collide));
  EXPECT_EQ(hit.gameObject()->name(), "Trigger");
}

TEST_F(PhysicsTest, AHitThatOutlivesItsColliderReadsAsAbsent) {
  BoxCollider* target = box("Target", {0, 0, 5});
  RaycastHit hit;
  ASSERT_TRUE(castForward(hit));
  // The hit holds a handle, not a bare pointer, so get() gives null once the collider is
  // destroyed, and gameObject() and transform() follow suit.
  world().destroyImmediate(&target->gameObject());
  EXPECT_EQ(hit.collider.get(), nullptr);
  EXPECT_EQ(hit.gameObject(), nullptr);
  EXPECT_EQ(hit.transform(), nullptr);
}

TEST_F(PhysicsTest, ACollidersLayerMaskIsReadFromNumbersOrLayerNames) {
  struct Case {
    const char* json;
    std::uint32_t mask;
    bool fails;
  };
  // -1 and 4294967295 both set all 32 bits, while 4294967296 is one more than fits and is refused.
  // Names are accepted only inside an array: a bare "UI" fails, and an empty array is a valid
  // empty mask.
  const std::vector<Case> cases{
      {"32", 32u, false},
      {"-1", 0xFFFFFFFFu, false},
      {"4294967295", 0xFFFFFFFFu, false},
      {"[\"UI\", \"Default\"]", (1u << 5) | 1u, false},
      {"[]", 0u, false},
      {"4294967296", 0, true},
      {"[\"NoSuchLayer\"]", 0, true},
      {"\"UI\"", 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    JsonDocument doc = JsonDocument::parse(c.json, "mask.json");
    ReadContext context("mask.json");
    LayerMask mask;
    if (c.fails) {
      EXPECT_THROW(Codec<LayerMask>::read(context, doc.root(), mask), ContentError);
    } else {
      Codec<LayerMask>::read(context, doc.root(), mask);
      EXPECT_EQ(mask.value, c.mask);
    }
  }
}

// --- Trigger volumes ----------------------------------------------------------------------

TEST_F(PhysicsTest, AColliderMovingThroughATriggerEntersOnceAndExitsOnce) {
  // Size 2 puts the faces at -1 and 1 on each axis.
  BoxCollider* volume = box("Volume", {0, 0, 0}, {2, 2, 2});
  volume->setIsTrigger(true);
  volume->gameObject().addComponent<TriggerLog>();
  SphereCollider* head = sphere("Head", {0, 0, -5}, 0.25f);
  head->gameObject().addComponent<TriggerLog>();

  run(2);
  EXPECT_THAT(triggerEvents(), IsEmpty());
  head->transform().setPosition({0, 0, -1.2f}); // touches the face at -1 within its radius
  // Three frames in contact give a single enter on each side: hooks report changes, not a lasting
  // touch. The head's front is at -1.2 + 0.25 = -0.95, just inside the face.
  run(3);
  EXPECT_THAT(triggerEvents(), ElementsAre("Volume.enter:Head", "Head.enter:Volume"));
  EXPECT_TRUE(PhysicsWorld::of(world()).isTouching(*volume, *head));
  // Moves within the volume, so the contact goes on and nothing is reported.
  head->transform().setPosition({0, 0, 0.5f});
  run(1);
  // The head's near side is now at 2.75, clear of the face at 1.
  head->transform().setPosition({0, 0, 3});
  run(2);
  // In each pair the trigger's object hears first, then the other one.
  EXPECT_THAT(triggerEvents(),
              ElementsAre("Volume.enter:Head", "Head.enter:Volume", "Volume.exit:Head", "Head.exit:Volume"));
  EXPECT_EQ(PhysicsWorld::of(world()).contactCount(), 0u);
}

TEST_F(PhysicsTest, TriggerHooksRunAfterUpdateAndBeforeLateUpdate) {
  BoxCollider* volume = box("Volume", {0, 0, 0});
  volume->setIsTrigger(true);
  volume->gameObject().addComponent<TriggerLog>();
  // The prop has no log, so the journal holds the volume's hooks alone and their order within one
  // frame can be read directly.
  box("Prop", {0, 0, 0.5f});
  run(1);
  EXPECT_THAT(TriggerLog::journal(), ElementsAre("Volume.update", "Volume.enter:Prop", "Volume.lateUpdate"));
}

TEST_F(PhysicsTest, EveryComponentOfBothObjectsHearsIncludingDisabledOnes) {
  BoxCollider* volume = box("Volume", {0, 0, 0});
  volume->setIsTrigger(true);
  volume->gameObject().addComponent<TriggerLog>();
  // The second log is disabled, yet its enter is expected: trigger hooks go to components whether
  // or not they are enabled.
  volume->gameObject().addComponent<TriggerLog>()->setEnabled(false);
  box("Prop", {0, 0, 0.5f})->gameObject().addComponent<TriggerLog>();
  run(1);
  EXPECT_THAT(triggerEvents(), ElementsAre("Volume.enter:Prop", "Volume.enter:Prop", "Prop.enter:Volume"));
}

// Two overlapping triggers are one pair. Each side is told once and contactCount() is 1, not one
// contact per trigger.
TEST_F(PhysicsTest, TwoTriggersMeetOnceAndTwoPlainCollidersNever) {
  BoxCollider* a = box("A", {0, 0, 0});
  a->setIsTrigger(true);
  a->gameObject().addComponent<TriggerLog>();
  BoxCollider* b = box("B", {0, 0, 0.5f});
  b->setIsTrigger(true);
  b->gameObject().addComponent<TriggerLog>();
  // Placed 10 units away so that they overlap each other but neither trigger.
  box("Solid1", {10, 0, 0});
  box("Solid2", {10, 0, 0.5f}); // two plain colliders overlapping: no trigger involved
  run(2);
  EXPECT_THAT(triggerEvents(), ElementsAre("A.enter:B", "B.enter:A"));
  EXPECT_EQ(PhysicsWorld::of(world()).contactCount(), 1u);
}

// The volume hears an enter whenever the head takes part again, but no exit when it drops out, be
// it by disabling, deactivating or destroying. That makes three enters: at the start, after
// re-enabling and after reactivating.
TEST_F(PhysicsTest, AColliderThatStopsTakingPartEndsItsContactsWithoutExitAndEntersAgainLater) {
  BoxCollider* volume = box("Volume", {0, 0, 0}, {2, 2, 2});
  volume->setIsTrigger(true);
  volume->gameObject().addComponent<TriggerLog>();
  SphereCollider* head = sphere("Head", {0, 0, 0});

  run(1);
  head->setEnabled(false);
  // A frame has to run while the head is out, so that the old contact is dropped before it comes
  // back; the same goes for the steps below.
  run(1);
  head->setEnabled(true);
  run(1);
  head->gameObject().setActive(false);
  run(1);
  head->gameObject().setActive(true);
  run(1);
  world().destroyImmediate(&head->gameObject());
  run(1);
  EXPECT_THAT(triggerEvents(), ElementsAre("Volume.enter:Head", "Volume.enter:Head", "Volume.enter:Head"));
  EXPECT_EQ(PhysicsWorld::of(world()).contactCount(), 0u);

  // The same for the trigger itself.
  sphere("Visitor", {0, 0, 0.5f});
  run(1);
  // Switching off the trigger side follows the same rule: the visitor's contact ends silently and
  // starts with a fresh enter.
  volume->setEnabled(false);
  run(1);
  volume->setEnabled(true);
  run(1);
  EXPECT_THAT(triggerEvents(), ElementsAre("Volume.enter:Head", "Volume.enter:Head", "Volume.enter:Head",
                                           "Volume.enter:Visitor", "Volume.enter:Visitor"));
}

TEST_F(PhysicsTest, AColliderThatIsNoLongerATriggerExitsWhileStillOverlapping) {
  BoxCollider* volume = box("Volume", {0, 0, 0});
  volume->setIsTrigger(true);
  volume->gameObject().addComponent<TriggerLog>();
  box("Prop", {0, 0, 0.5f});
  run(1);
  // Both colliders still take part here, so the end of the contact is announced with an exit,
  // unlike when one of them is disabled.
  volume->setIsTrigger(false);
  run(1);
  EXPECT_THAT(triggerEvents(), ElementsAre("Volume.enter:Prop", "Volume.exit:Prop"));
  EXPECT_EQ(PhysicsWorld::of(world()).triggerCount(), 0u);
}

TEST_F(PhysicsTest, AThrowingTriggerHookIsLoggedAndTheOtherSideStillHears) {
  BoxCollider* volume = box("Volume", {0, 0, 0});
  volume->setIsTrigger(true);
  volume->gameObject().addComponent<TriggerLog>()->throwOnEnter = true;
  box("Prop", {0, 0, 0.5f})->gameObject().addComponent<TriggerLog>();
  // The exception must not leave the frame. Its text goes to the error log and delivery goes on
  // with the prop's hook.
  run(1);
  EXPECT_THAT(triggerEvents(), ElementsAre("Volume.enter:Prop", "Prop.enter:Volume"));
  EXPECT_THAT(messages(LogLevel::Error), ElementsAre("enter failed on Volume"));
}

TEST_F(PhysicsTest, AHookThatDestroysTheOtherObjectEndsItsNotificationsSafely) {
  BoxCollider* volume = box("Volume", {0, 0, 0});
  volume->setIsTrigger(true);
  // The flag stays set, so this hook destroys each object that enters, first the prop and later
  // "Other".
  volume->gameObject().addComponent<TriggerLog>()->destroyOtherOnEnter = true;
  // Comes after the destroying log on the same object, so it shows whether delivery goes on once
  // the prop is gone.
  volume->gameObject().addComponent<TriggerLog>();
  box("Prop", {0, 0, 0.5f})->gameObject().addComponent<TriggerLog>();
  box("Other", {0, 0, -0.5f});
  run(2);
  // The second log of the volume and the prop itself hear nothing once the prop is gone; the
  // next contact is still delivered; the lost one ends without an exit.
  EXPECT_THAT(triggerEvents(), ElementsAre("Volume.enter:Prop", "Volume.enter:Other"));
  EXPECT_EQ(world().find("Other"), nullptr);
  EXPECT_EQ(PhysicsWorld::of(world()).contactCount(), 0u);
}

TEST_F(PhysicsTest, CollidersOfTheTriggersOwnObjectAreNoContact) {
  BoxCollider* volume = box("Volume", {0, 0, 0});
  volume->setIsTrigger(true);
  // The sphere sits right inside the trigger; only belonging to the same object keeps the two from
  // being a contact.
  volume->gameObject().addComponent<SphereCollider>();
  run(1);
  EXPECT_EQ(PhysicsWorld::of(world()).contactCount(), 0u);
}

TEST_F(PhysicsTest, TriggerShapesOverlapAsTheirGeometrySays) {
  // Offsets and rotations are relative to a shared parent, so one row describes the pair while the
  // parent moves and turns both. The trailing defaulted fields let most rows leave out the
  // trigger's and the parent's rotation.
  struct Case {
    const char* name;
    std::function<void(GameObject&)> trigger;
    std::function<void(GameObject&)> other;
    Vector3 offset; // of the other object
    Vector3 otherEuler;
    bool touching;
    Vector3 triggerEuler{};
    Vector3 parentEuler{}; // both under a parent turned so: no world axis separates them
  };
  auto boxOf = [](Vector3 size) { return [=](GameObject& o) { o.addComponent<BoxCollider>()->size = size; }; };
  auto sphereOf = [](float r) { return [=](GameObject& o) { o.addComponent<SphereCollider>()->radius = r; }; };
  auto capsuleOf = [](float r, float h) {
    return [=](GameObject& o) {
      auto* c = o.addComponent<CapsuleCollider>();
      c->radius = r;
      c->height = h;
    };
  };
  const Vector3 one{1, 1, 1};
  // Most rows come in pairs just either side of the limit. By the corner the gap is sqrt(0.4² +
  // 0.4²) = 0.566, more than the radius 0.5, although on each axis alone the shapes overlap. A
  // capsule of height 3 on a box touches up to 0.5 + 1.5 = 2.0, hence 1.95 and 2.05. Crossed
  // capsules touch up to 0.25 + 0.25 = 0.5, hence 0.45 and 0.55.
  const std::vector<Case> cases{
      {"spheres apart", sphereOf(0.5f), sphereOf(0.5f), {1.01f, 0, 0}, {}, false},
      {"spheres touching", sphereOf(0.5f), sphereOf(0.5f), {0.99f, 0, 0}, {}, true},
      {"sphere by a box corner, outside", boxOf(one), sphereOf(0.5f), {0.9f, 0.9f, 0}, {}, false},
      {"sphere by a box face", boxOf(one), sphereOf(0.5f), {0.95f, 0.2f, 0}, {}, true},
      {"boxes apart", boxOf(one), boxOf(one), {1.05f, 0, 0}, {}, false},
      // Turned 45 degrees, the second box reaches 0.707 towards the first: 1.2 apart still overlap.
      {"box turned towards a box", boxOf(one), boxOf(one), {1.2f, 0, 0}, {0, 45, 0}, true},
      {"box turned, further", boxOf(one), boxOf(one), {1.25f, 0, 0}, {0, 45, 0}, false},
      // One box turned about y, the other about z: their leading edges cross at 1.414 apart, and
      // between 1.414 and 1.915 only the axis across both edges separates them.
      {"edge across edge, apart", boxOf(one), boxOf(one), {1.6f, 0, 0}, {0, 0, 45}, false, {0, 45, 0}, {20, 30, 10}},
      {"edge across edge, crossing", boxOf(one), boxOf(one), {1.35f, 0, 0}, {0, 0, 45}, true, {0, 45, 0}, {20, 30, 10}},
      {"capsule beside a box", boxOf(one), capsuleOf(0.25f, 3), {0.8f, 0, 0}, {}, false},
      {"capsule end on a box", boxOf(one), capsuleOf(0.25f, 3), {0, 1.95f, 0}, {}, true},
      {"capsule end above a box", boxOf(one), capsuleOf(0.25f, 3), {0, 2.05f, 0}, {}, false},
      {"capsule lying across a box top", boxOf(one), capsuleOf(0.25f, 3), {0, 0.7f, 0}, {0, 0, 90}, true},
      {"capsules crossing", capsuleOf(0.25f, 3), capsuleOf(0.25f, 3), {0, 0, 0.45f}, {0, 0, 90}, true},
      {"capsules passing", capsuleOf(0.25f, 3), capsuleOf(0.25f, 3), {0, 0, 0.55f}, {0, 0, 90}, false},
      {"capsule and sphere", capsuleOf(0.25f, 3), sphereOf(0.5f), {0.7f, 1.0f, 0}, {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Away from the origin, so a test of overlap that mixed up local and world positions would
    // give wrong answers.
    GameObject* parent = object("Parent", {3, -2, 7});
    parent->transform().setEulerAngles(c.parentEuler);
    GameObject* a = object("A", {0, 0, 0});
    // With false the local values are kept, so the position given at creation becomes an offset
    // from the parent. Rotations are set after parenting for the same reason: they are local to
    // it.
    a->transform().setParent(&parent->transform(), false);
    a->transform().setLocalEulerAngles(c.triggerEuler);
    c.trigger(*a);
    a->getComponent<Collider>()->setIsTrigger(true);
    GameObject* b = object("B", c.offset);
    b->transform().setParent(&parent->transform(), false);
    b->transform().setLocalEulerAngles(c.otherEuler);
    c.other(*b);
    // Contacts are worked out during a frame, so one has to run before isTouching() is asked.
    run(1);
    EXPECT_EQ(PhysicsWorld::of(world()).isTouching(*a->getComponent<Collider>(), *b->getComponent<Collider>()),
              c.touching);
    world().destroyImmediate(parent);
    run(1);
  }
}

TEST_F(PhysicsTest, ScaledParentsScaleTheirChildrensTriggerVolumes) {
  GameObject* parent = object("Parent", {0, 0, 0});
  parent->transform().setLocalScale({4, 4, 4});
  BoxCollider* volume = box("Volume", {0, 0, 0});
  // Keeps the local scale of 1, so the parent's 4 makes the unit box 4 wide, reaching 2 from the
  // centre. The prop has no parent and spans 1.7 to 1.9 in world units.
  volume->transform().setParent(&parent->transform(), false);
  volume->setIsTrigger(true);
  SphereCollider* prop = sphere("Prop", {1.8f, 0, 0}, 0.1f); // inside the 4-unit box, outside a unit box
  run(1);
  EXPECT_TRUE(PhysicsWorld::of(world()).isTouching(*volume, *prop));
}

TEST_F(PhysicsTest, AFrameWithoutTriggersTestsNothing) {
  // All twenty boxes share one spot, so every pair overlaps; with no trigger among them there is
  // still no contact. The collider count shows that they were registered and not simply
  // overlooked.
  for (int i = 0; i < 20; ++i) box("Box" + std::to_string(i), {0, 0, 0});
  run(1);
  EXPECT_EQ(PhysicsWorld::of(world()).triggerCount(), 0u);
  EXPECT_EQ(PhysicsWorld::of(world()).contactCount(), 0u);
  EXPECT_EQ(PhysicsWorld::of(world()).colliderCount(), 20u);
}

} // namespace
} // namespace zoq::testing
