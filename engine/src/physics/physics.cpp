#include "zoq/engine/physics/physics.hpp"

#include "physics/physics_shapes.hpp"

#include "zoq/engine/core/error.hpp"
#include "zoq/engine/core/game_object.hpp"
#include "zoq/engine/core/log.hpp"
#include "zoq/engine/core/transform.hpp"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

namespace zoq {

ZOQ_DEFINE_TYPE(Collider, "zoq::Collider") {
  t.field<&Collider::isTrigger_>("isTrigger");
  t.field<&Collider::center>("center");
}

ZOQ_DEFINE_TYPE(BoxCollider, "zoq::BoxCollider") { t.field<&BoxCollider::size>("size"); }

ZOQ_DEFINE_TYPE(SphereCollider, "zoq::SphereCollider") { t.field<&SphereCollider::radius>("radius"); }

ZOQ_DEFINE_TYPE(CapsuleCollider, "zoq::CapsuleCollider") {
  t.field<&CapsuleCollider::radius>("radius");
  t.field<&CapsuleCollider::height>("height");
  t.field<&CapsuleCollider::direction>("direction");
}

// --- Colliders ----------------------------------------------------------------------------

Collider::~Collider() {
  // Normally gone through onDisable; this covers a collider never given its hooks.
  if (physics_ != nullptr) physics_->remove(*this);
}

void Collider::setIsTrigger(bool trigger) {
  if (trigger == isTrigger_) return;
  isTrigger_ = trigger;
  if (physics_ != nullptr) physics_->triggerChanged(*this);
}

void Collider::onEnable() { PhysicsWorld::of(gameObject().world()).add(*this); }

void Collider::onDisable() {
  if (physics_ != nullptr) physics_->remove(*this);
}

GameObject* RaycastHit::gameObject() const {
  const Collider* c = collider.get();
  return c != nullptr ? &c->gameObject() : nullptr;
}

Transform* RaycastHit::transform() const {
  const Collider* c = collider.get();
  return c != nullptr ? &c->transform() : nullptr;
}

// --- Queries ------------------------------------------------------------------------------

bool Physics::raycast(World& world, const Vector3& origin, const Vector3& direction, float maxDistance,
                      LayerMask layerMask, RaycastHit& hit, QueryTriggerInteraction triggers) {
  return PhysicsWorld::of(world).raycast(origin, direction, maxDistance, layerMask, hit, triggers);
}

bool Physics::raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit, float maxDistance,
                      LayerMask layerMask, QueryTriggerInteraction triggers) {
  return raycast(World::current(), origin, direction, maxDistance, layerMask, hit, triggers);
}

bool Physics::queriesHitTriggers(World& world) { return PhysicsWorld::of(world).queriesHitTriggers; }

void Physics::setQueriesHitTriggers(World& world, bool hit) { PhysicsWorld::of(world).queriesHitTriggers = hit; }

// --- The physics world --------------------------------------------------------------------

PhysicsWorld::PhysicsWorld(World& world) : world_(world) { world_.addFrameSystem(FramePhase::Physics, this); }

PhysicsWorld::~PhysicsWorld() {
  for (Collider* c : colliders_) {
    c->physics_ = nullptr;
    c->slot_ = -1;
    c->triggerSlot_ = -1;
  }
  world_.removeFrameSystem(this);
}

void PhysicsWorld::add(Collider& collider) {
  if (collider.physics_ != nullptr) return;
  collider.physics_ = this;
  collider.slot_ = static_cast<std::int32_t>(colliders_.size());
  colliders_.push_back(&collider);
  if (collider.isTrigger_) addTrigger(collider);
}

void PhysicsWorld::remove(Collider& collider) {
  if (collider.physics_ != this) return;
  if (collider.triggerSlot_ >= 0) removeTrigger(collider);
  const auto slot = static_cast<std::size_t>(collider.slot_);
  Collider* last = colliders_.back();
  colliders_.pop_back();
  if (slot < colliders_.size()) {
    colliders_[slot] = last;
    last->slot_ = static_cast<std::int32_t>(slot);
  }
  collider.physics_ = nullptr;
  collider.slot_ = -1;
  // Its contacts end at the next pass, without exit calls (see the header comment).
}

void PhysicsWorld::triggerChanged(Collider& collider) {
  if (collider.physics_ != this) return;
  if (collider.isTrigger_) {
    addTrigger(collider);
  } else {
    removeTrigger(collider);
  }
}

void PhysicsWorld::addTrigger(Collider& collider) {
  if (collider.triggerSlot_ >= 0) return;
  collider.triggerSlot_ = static_cast<std::int32_t>(triggers_.size());
  triggers_.push_back(&collider);
}

void PhysicsWorld::removeTrigger(Collider& collider) {
  if (collider.triggerSlot_ < 0) return;
  const auto slot = static_cast<std::size_t>(collider.triggerSlot_);
  Collider* last = triggers_.back();
  triggers_.pop_back();
  if (slot < triggers_.size()) {
    triggers_[slot] = last;
    last->triggerSlot_ = static_cast<std::int32_t>(slot);
  }
  collider.triggerSlot_ = -1;
}

bool PhysicsWorld::isTouching(const Collider& a, const Collider& b) const {
  const std::int32_t first = std::min(a.instanceId(), b.instanceId());
  const std::int32_t second = std::max(a.instanceId(), b.instanceId());
  const auto it = std::lower_bound(contacts_.begin(), contacts_.end(), std::pair{first, second},
                                   [](const Contact& c, const std::pair<std::int32_t, std::int32_t>& key) {
                                     return std::pair{c.first, c.second} < key;
                                   });
  return it != contacts_.end() && it->first == first && it->second == second;
}

bool PhysicsWorld::raycast(const Vector3& origin, const Vector3& direction, float maxDistance, LayerMask layerMask,
                           RaycastHit& hit, QueryTriggerInteraction triggers) const {
  const float length = glm::length(direction);
  if (!(length > 0.0f) || !std::isfinite(length) || !std::isfinite(origin.x + origin.y + origin.z) ||
      std::isnan(maxDistance) || maxDistance < 0.0f) {
    return false;
  }
  const Vector3 dir = direction / length;
  const bool hitTriggers = triggers == QueryTriggerInteraction::Collide ||
                           (triggers == QueryTriggerInteraction::UseGlobal && queriesHitTriggers);
  const Collider* best = nullptr;
  float bestDistance = maxDistance;
  Vector3 bestNormal{0.0f};
  for (const Collider* c : colliders_) {
    if (!layerMask.contains(c->gameObject().layer())) continue;
    if (c->isTrigger_ && !hitTriggers) continue;
    float distance = 0.0f;
    Vector3 normal{0.0f};
    if (!detail::raycast(detail::worldShape(*c), origin, dir, bestDistance, distance, normal)) continue;
    // Equal distances keep the collider found first; the order of the list is deterministic.
    if (best == nullptr || distance < bestDistance) {
      best = c;
      bestDistance = distance;
      bestNormal = normal;
    }
  }
  if (best == nullptr) return false;
  hit.point = origin + dir * bestDistance;
  hit.normal = bestNormal;
  hit.distance = bestDistance;
  hit.collider = const_cast<Collider*>(best);
  return true;
}

// --- Trigger pass -------------------------------------------------------------------------

void PhysicsWorld::runFrame(World&) {
  if (triggers_.empty() && contacts_.empty()) return;

  // World shapes once per pass, by collider slot.
  found_.clear();
  if (!triggers_.empty()) {
    shapes_.resize(colliders_.size());
    for (std::size_t i = 0; i < colliders_.size(); ++i) shapes_[i] = detail::worldShape(*colliders_[i]);
    for (Collider* trigger : triggers_) {
      const detail::WorldShape& shape = shapes_[static_cast<std::size_t>(trigger->slot_)];
      if (shape.kind == detail::ShapeKind::None) continue;
      const GameObject* object = &trigger->gameObject();
      for (std::size_t i = 0; i < colliders_.size(); ++i) {
        Collider* other = colliders_[i];
        if (other == trigger || &other->gameObject() == object) continue;
        // Two triggers meet once: from the one with the lower id.
        if (other->isTrigger_ && other->instanceId() < trigger->instanceId()) continue;
        if (!detail::overlap(shape, shapes_[i])) continue;
        Contact contact;
        contact.first = std::min(trigger->instanceId(), other->instanceId());
        contact.second = std::max(trigger->instanceId(), other->instanceId());
        contact.a = trigger->instanceId() < other->instanceId() ? trigger : other;
        contact.b = trigger->instanceId() < other->instanceId() ? other : trigger;
        found_.push_back(contact);
      }
    }
    std::sort(found_.begin(), found_.end(), [](const Contact& x, const Contact& y) {
      return std::pair{x.first, x.second} < std::pair{y.first, y.second};
    });
  }

  // Compare with the last pass: new pairs enter, lost pairs exit (when both still take part).
  events_.clear();
  std::size_t i = 0;
  std::size_t j = 0;
  auto takesPart = [this](const Handle<Collider>& h) {
    const Collider* c = h.get();
    return c != nullptr && c->physics_ == this;
  };
  while (i < contacts_.size() || j < found_.size()) {
    const bool haveOld = i < contacts_.size();
    const bool haveNew = j < found_.size();
    if (haveOld && haveNew && contacts_[i].first == found_[j].first && contacts_[i].second == found_[j].second) {
      ++i;
      ++j;
    } else if (haveOld && (!haveNew || std::pair{contacts_[i].first, contacts_[i].second} <
                                           std::pair{found_[j].first, found_[j].second})) {
      const Contact& gone = contacts_[i++];
      if (takesPart(gone.a) && takesPart(gone.b)) events_.push_back(Event{gone.a, gone.b, false});
    } else {
      const Contact& fresh = found_[j++];
      events_.push_back(Event{fresh.a, fresh.b, true});
    }
  }
  contacts_.swap(found_);

  // Exits first, then enters, each in pair order. Handlers may change the world: every call
  // checks its objects again.
  for (const Event& e : events_)
    if (!e.enter) dispatch(e);
  for (const Event& e : events_)
    if (e.enter) dispatch(e);
}

void PhysicsWorld::dispatch(const Event& event) {
  auto notify = [&](const Handle<Collider>& self, const Handle<Collider>& other) {
    Collider* own = self.get();
    if (own == nullptr || !own->gameObject().activeInHierarchy()) return;
    receivers_.clear();
    for (const auto& c : own->gameObject().components()) receivers_.emplace_back(c.get());
    for (const Handle<Component>& h : receivers_) {
      Component* receiver = h.get();
      Collider* partner = other.get();
      if (receiver == nullptr || partner == nullptr) return;
      if (!receiver->gameObject().activeInHierarchy()) return;
      try {
        if (event.enter) {
          receiver->onTriggerEnter(*partner);
        } else {
          receiver->onTriggerExit(*partner);
        }
      } catch (const ContentError&) {
        throw;
      } catch (const std::exception& error) {
        world_.log().error(error.what());
      } catch (...) {
        world_.log().error("unknown exception in a trigger hook of " + receiver->toString());
      }
    }
  };
  notify(event.a, event.b);
  notify(event.b, event.a);
}

} // namespace zoq
