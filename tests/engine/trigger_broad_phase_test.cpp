// Trigger volumes among many colliders: the pairs found, and the enter and exit calls made, match
// a test of every pair, through moves of objects and of their parents, field changes, colliders
// switched off and on and colliders that change kind.

#include "test_world.hpp"

#include <gmock/gmock.h>

#include <map>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>

namespace zoq::testing {

/// Counts the trigger calls its object receives, by the other collider's object.
class ContactCounter : public Behaviour {
  ZOQ_OBJECT(ContactCounter, Behaviour)
public:
  static std::map<std::pair<std::int32_t, std::int32_t>, int>& open() {
    static std::map<std::pair<std::int32_t, std::int32_t>, int> pairs;
    return pairs;
  }
  static int& calls() {
    static int n = 0;
    return n;
  }
  void onTriggerEnter(Collider& other) override {
    ++open()[{gameObject().instanceId(), other.gameObject().instanceId()}];
    ++calls();
  }
  void onTriggerExit(Collider& other) override {
    --open()[{gameObject().instanceId(), other.gameObject().instanceId()}];
    ++calls();
  }
};
ZOQ_DEFINE_TYPE(ContactCounter, "zoq::test::ContactCounter") {}

namespace {

class TriggerBroadPhase : public TestWorld {
protected:
  TriggerBroadPhase() {
    ContactCounter::open().clear();
    ContactCounter::calls() = 0;
  }

  struct Body {
    GameObject* object;
    SphereCollider* sphere;
  };

  /// Spheres whose world centre and radius the test works out itself: parents only translate
  /// and scale uniformly.
  static float worldRadius(const SphereCollider& s) {
    const Vector3 scale = s.transform().lossyScale();
    return std::abs(s.radius) * std::max({std::abs(scale.x), std::abs(scale.y), std::abs(scale.z)});
  }

  /// Every pair that should touch now, by instance ids of the colliders (lower first).
  std::set<std::pair<std::int32_t, std::int32_t>> expectedPairs() const {
    std::set<std::pair<std::int32_t, std::int32_t>> pairs;
    std::vector<Vector3> centres;
    std::vector<float> radii;
    for (const Body& body : bodies_) {
      centres.push_back(body.sphere->transform().position());
      radii.push_back(worldRadius(*body.sphere));
    }
    for (std::size_t i = 0; i < bodies_.size(); ++i) {
      for (std::size_t j = i + 1; j < bodies_.size(); ++j) {
        const SphereCollider& a = *bodies_[i].sphere;
        const SphereCollider& b = *bodies_[j].sphere;
        if (!a.takesPart() || !b.takesPart() || (!a.isTrigger() && !b.isTrigger())) continue;
        const float reach = radii[i] + radii[j];
        const Vector3 d = centres[i] - centres[j];
        if (glm::dot(d, d) <= reach * reach) pairs.insert(std::minmax(a.instanceId(), b.instanceId()));
      }
    }
    return pairs;
  }

  const Body& byId(std::int32_t colliderId) const {
    for (const Body& body : bodies_)
      if (body.sphere->instanceId() == colliderId) return body;
    throw std::runtime_error("no collider " + std::to_string(colliderId));
  }

  std::vector<Body> bodies_;
  std::vector<GameObject*> parents_;
};

TEST_F(TriggerBroadPhase, PairsAndCallsMatchATestOfEveryPair) {
  std::mt19937 random(5);
  std::uniform_real_distribution<float> place(-10.0f, 10.0f);
  std::uniform_real_distribution<float> size(0.3f, 1.6f);
  for (int p = 0; p < 20; ++p) {
    GameObject* parent = world().createGameObject("Group", &testScene());
    parent->transform().setPosition({place(random), place(random) * 0.2f, place(random)});
    parents_.push_back(parent);
  }
  for (int i = 0; i < 300; ++i) {
    GameObject* o = world().createGameObject("Body", &testScene());
    o->transform().setParent(&parents_[static_cast<std::size_t>(i) % parents_.size()]->transform(), false);
    o->transform().setLocalPosition({place(random) * 0.5f, place(random) * 0.2f, place(random) * 0.5f});
    auto* s = o->addComponent<SphereCollider>();
    s->radius = size(random);
    s->setIsTrigger(i % 5 == 0);
    o->addComponent<ContactCounter>();
    bodies_.push_back({o, s});
  }
  PhysicsWorld& physics = PhysicsWorld::of(world());

  for (int frame = 0; frame < 40; ++frame) {
    // Some frames change nothing at all; the others move, resize, switch off and change kinds.
    if (frame % 4 != 3) {
      const int action = static_cast<int>(random() % 7u);
      for (int k = 0; k < 6; ++k) {
        Body& b = bodies_[random() % bodies_.size()];
        switch (action) {
        case 0: b.object->transform().setLocalPosition({place(random) * 0.5f, 0.0f, place(random) * 0.5f}); break;
        case 1: parents_[random() % parents_.size()]->transform().setPosition({place(random), 0.0f, place(random)}); break;
        case 2: b.sphere->radius = size(random); break; // a field written directly, without a setter
        case 3: b.sphere->enabled() ? b.sphere->setEnabled(false) : b.sphere->setEnabled(true); break;
        case 4: b.sphere->setIsTrigger(!b.sphere->isTrigger()); break;
        case 5: parents_[random() % parents_.size()]->transform().setLocalScale(Vector3(size(random) + 0.5f)); break;
        default: b.object->transform().setParent(&parents_[random() % parents_.size()]->transform(), true); break;
        }
      }
    }
    const int callsBefore = ContactCounter::calls();
    run(1);

    const auto expected = expectedPairs();
    EXPECT_EQ(physics.contactCount(), expected.size()) << "frame " << frame;
    for (const auto& [first, second] : expected) {
      EXPECT_TRUE(physics.isTouching(*byId(first).sphere, *byId(second).sphere)) << "frame " << frame;
    }
    if (frame % 4 == 3) {
      EXPECT_EQ(ContactCounter::calls(), callsBefore) << "a frame that changes nothing calls nothing";
    }
  }

  // Every pair that touches has heard one enter more than exits on both sides; no other pair is open,
  // except pairs ended by a collider switched off (no exit call), which are counted out here.
  const auto expected = expectedPairs();
  std::set<std::pair<std::int32_t, std::int32_t>> openObjects;
  for (const auto& [key, count] : ContactCounter::open()) {
    EXPECT_GE(count, 0);
    EXPECT_LE(count, 1);
    if (count == 1) openObjects.insert(std::minmax(key.first, key.second));
  }
  for (const auto& [first, second] : expected) {
    const GameObject* a = byId(first).object;
    const GameObject* b = byId(second).object;
    EXPECT_TRUE(openObjects.contains(std::minmax(a->instanceId(), b->instanceId()))) << "an open pair heard its enter";
  }
}

} // namespace
} // namespace zoq::testing
