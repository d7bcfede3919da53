/*
 * Tracks the enabled colliders of a world, answers raycasts against them, and tells components
 * when colliders start or stop touching a trigger. Colliders join through onEnable and leave
 * through onDisable or their destructor. Each runFrame refreshes the cached shapes, finds touching
 * pairs with a sweep, compares them with the previous pass and dispatches the differences. The
 * arrays colliders_, shapes_, inputs_ and stamps_ are parallel: a collider's slot_ indexes all
 * four, so they must grow and shrink together.
 */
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

// The flag changes first because triggerChanged reads it to decide between joining and leaving the
// trigger list.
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

// Clearing the links keeps colliders that outlive this object from calling into it from their
// destructors or onDisable.
PhysicsWorld::~PhysicsWorld() {
  for (Collider* c : colliders_) {
    c->physics_ = nullptr;
    c->slot_ = -1;
    c->triggerSlot_ = -1;
  }
  world_.removeFrameSystem(this);
}

// Does nothing for a collider that already belongs to a physics world. The shape, inputs and stamp
// pushed here are placeholders for refreshShapes to fill in during a later pass.
void PhysicsWorld::add(Collider& collider) {
  if (collider.physics_ != nullptr) return;
  collider.physics_ = this;
  collider.slot_ = static_cast<std::int32_t>(colliders_.size());
  colliders_.push_back(&collider);
  shapes_.emplace_back();
  inputs_.emplace_back();
  stamps_.push_back(0);
  membershipChanged_ = true;
  orderStale_ = true;
  if (collider.isTrigger_) addTrigger(collider);
}

// Removes without shifting the arrays, by moving the last collider into the freed slot. With A, B,
// C in slots 0 to 2, removing A puts C in slot 0; removing C just pops, as its slot then equals
// the new size.
void PhysicsWorld::remove(Collider& collider) {
  if (collider.physics_ != this) return;
  if (collider.triggerSlot_ >= 0) removeTrigger(collider);
  const auto slot = static_cast<std::size_t>(collider.slot_);
  Collider* last = colliders_.back();
  colliders_.pop_back();
  if (slot < colliders_.size()) {
    colliders_[slot] = last;
    last->slot_ = static_cast<std::int32_t>(slot);
    shapes_[slot] = shapes_.back();
    inputs_[slot] = inputs_.back();
    stamps_[slot] = stamps_.back();
  }
  shapes_.pop_back();
  inputs_.pop_back();
  stamps_.pop_back();
  membershipChanged_ = true;
  // order_ stores slot numbers, and the move may have changed what they refer to.
  orderStale_ = true;
  collider.physics_ = nullptr;
  collider.slot_ = -1;
  // Its contacts end at the next pass, without exit calls (see the header comment).
}

// Slots stay the same, so order_ remains usable; membershipChanged_ still forces a new comparison,
// since the set of pairs can differ without movement.
void PhysicsWorld::triggerChanged(Collider& collider) {
  if (collider.physics_ != this) return;
  membershipChanged_ = true;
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

// Answers from the last pass, not from current poses. The lookup relies on contacts_ being sorted
// by id pair with the smaller id first, so the argument order does not matter.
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
  // Written as a negated comparison so that a NaN length fails too. An infinite maxDistance is
  // allowed.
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
  // Tests the colliders in turn, passing the best distance so far as the limit. The shape is built
  // from the current pose, as shapes_ may date from an earlier pass.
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
  // A miss leaves the caller's hit untouched.
  if (best == nullptr) return false;
  hit.point = origin + dir * bestDistance;
  hit.normal = bestNormal;
  hit.distance = bestDistance;
  hit.collider = const_cast<Collider*>(best);
  return true;
}

// --- Trigger pass -------------------------------------------------------------------------

void PhysicsWorld::runFrame(World&) {
  // Existing contacts still need a pass when the last trigger has gone, so that they can end.
  if (triggers_.empty() && contacts_.empty()) return;

  bool changed = membershipChanged_;
  // Cleared before the hooks run, so colliders they add or remove count for the next pass.
  membershipChanged_ = false;
  if (!triggers_.empty()) refreshShapes(changed);
  // Same colliders, same shapes: the same pairs touch as at the last pass, and nothing is called.
  if (!changed) return;

  found_.clear();
  if (!triggers_.empty()) {
    findPairs();
    std::sort(found_.begin(), found_.end(), [](const Contact& x, const Contact& y) {
      return std::pair{x.first, x.second} < std::pair{y.first, y.second};
    });
  }

  // Compare with the last pass: new pairs enter, lost pairs exit (when both still take part).
  events_.clear();
  // Walks two lists sorted by id pair in step. Old (1,2), (3,4) and new (1,2), (2,5): (1,2) is in
  // both and gives no event, (2,5) is smaller than (3,4) and enters, then (3,4) is left over and
  // exits.
  std::size_t i = 0;
  std::size_t j = 0;
  // A removed collider has a null physics_, so its lost pairs raise no exit; one that has just
  // stopped being a trigger still takes part and does.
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
  // Swapped before dispatching, so isTouching called from a hook already sees the new state; the
  // old buffer is reused by the next pass.
  contacts_.swap(found_);

  // Exits first, then enters, each in pair order. Handlers may change the world: every call
  // checks its objects again.
  for (const Event& e : events_)
    if (!e.enter) dispatch(e);
  for (const Event& e : events_)
    if (e.enter) dispatch(e);
}

// Rebuilds a shape only when the pose stamp or the collider's own inputs differ. changed is set to
// true then and otherwise left alone, so a membership change noted by the caller is kept.
void PhysicsWorld::refreshShapes(bool& changed) {
  for (std::size_t i = 0; i < colliders_.size(); ++i) {
    const Collider& collider = *colliders_[i];
    const std::uint64_t stamp = collider.transform().worldPoseStamp();
    const detail::ShapeInputs inputs = detail::shapeInputs(collider);
    if (stamp == stamps_[i] && inputs == inputs_[i]) continue;
    shapes_[i] = detail::worldShape(collider);
    stamps_[i] = stamp;
    inputs_[i] = inputs;
    changed = true;
  }
}

// Sweeps the colliders in order of their lower bound along axis_, testing each against those still
// open. Axis and strips are chosen afresh only when the order is stale; after mere movement the
// old choice still finds the same pairs, because stripOf clamps positions outside the range.
void PhysicsWorld::findPairs() {
  const std::size_t count = colliders_.size();
  if (orderStale_ || order_.size() != count) {
    // Sweep along the axis on which the shapes spread most, in strips across the next one.
    Vector3 low(std::numeric_limits<float>::max());
    Vector3 high(std::numeric_limits<float>::lowest());
    Vector3 extent(0.0f);
    std::size_t shaped = 0;
    for (const detail::WorldShape& s : shapes_) {
      if (s.kind == detail::ShapeKind::None) continue;
      low = glm::min(low, s.center);
      high = glm::max(high, s.center);
      extent += s.boundsMax - s.boundsMin;
      ++shaped;
    }
    const Vector3 spread = glm::max(high - low, Vector3(0.0f));
    // For a spread of (10, 2, 6) the sweep runs along x, and z, the larger of the other two,
    // becomes crossAxis_.
    axis_ = spread.x >= spread.y && spread.x >= spread.z ? 0 : (spread.y >= spread.z ? 1 : 2);
    const int a1 = (axis_ + 1) % 3;
    const int a2 = (axis_ + 2) % 3;
    crossAxis_ = spread[a1] >= spread[a2] ? a1 : a2;
    // Strips about twice as wide as a shape on average, at most 64 of them.
    const float meanExtent = shaped > 0 ? extent[crossAxis_] / static_cast<float>(shaped) : 1.0f;
    stripBase_ = shaped > 0 ? low[crossAxis_] : 0.0f;
    // With a mean extent of 1 and a spread of 6, strips are 2 wide and 6 / 2 + 1 gives 4 of them.
    // A spread of 640 widens them to 10, and the count is capped at 64. The tiny minimum avoids
    // dividing by zero when extent and spread are both zero.
    stripWidth_ = std::max({2.0f * meanExtent, spread[crossAxis_] / 64.0f, 1e-6f});
    if (!std::isfinite(stripWidth_) || !std::isfinite(stripBase_)) {
      stripBase_ = 0.0f;
      stripWidth_ = std::numeric_limits<float>::max();
    }
    const auto wanted = static_cast<std::size_t>(std::min(64.0f, spread[crossAxis_] / stripWidth_ + 1.0f));
    strips_.resize(std::max<std::size_t>(1, wanted));
    order_.resize(count);
    for (std::size_t i = 0; i < count; ++i) order_[i] = static_cast<std::uint32_t>(i);
    std::sort(order_.begin(), order_.end(), [this](std::uint32_t a, std::uint32_t b) {
      return shapes_[a].boundsMin[axis_] < shapes_[b].boundsMin[axis_];
    });
    orderStale_ = false;
  } else {
    // The same colliders as last time, a few of them moved: insertion sort keeps this linear.
    for (std::size_t i = 1; i < count; ++i) {
      const std::uint32_t slot = order_[i];
      const float key = shapes_[slot].boundsMin[axis_];
      std::size_t j = i;
      while (j > 0 && shapes_[order_[j - 1]].boundsMin[axis_] > key) {
        order_[j] = order_[j - 1];
        --j;
      }
      order_[j] = slot;
    }
  }

  // Colliders whose bounds are still open along the axis, per strip, triggers and others apart: a
  // trigger is tested against both, any other collider against the triggers only. A collider
  // sits in every strip its bounds cross; a pair is reported in one strip only, the one holding
  // the larger of their two lower bounds across.
  const std::size_t stripCount = strips_.size();
  for (Strip& strip : strips_) {
    strip.triggers.clear();
    strip.solids.clear();
  }
  const auto stripOf = [this, stripCount](float value) -> std::size_t {
    const float at = (value - stripBase_) / stripWidth_;
    if (!(at > 0.0f)) return 0; // below the base, or not a number
    // Limited as a float first, because converting one too large for std::size_t is undefined; the
    // last strip takes whatever lies beyond.
    return std::min(stripCount - 1, static_cast<std::size_t>(std::min(at, 1e9f)));
  };
  // Tests current against the open colliders of one strip and compacts the list in place. Lower
  // bounds rise along order_, so one that closed before low cannot meet a later collider and is
  // dropped for good.
  const auto sweep = [&](std::vector<std::uint32_t>& active, std::uint32_t current, std::size_t strip, float low) {
    std::size_t kept = 0;
    const float across = shapes_[current].boundsMin[crossAxis_];
    for (std::size_t k = 0; k < active.size(); ++k) {
      const std::uint32_t other = active[k];
      if (shapes_[other].boundsMax[axis_] < low) continue; // closed before this one opens
      active[kept++] = other;
      // The bounds first: they sit side by side in shapes_, the colliders' objects do not.
      if (!detail::boundsOverlap(shapes_[current], shapes_[other])) continue;
      // Example with base 0 and width 2: bounds 1 to 5 cross strips 0 to 2, and 3 to 7 cross
      // strips 1 to 3. They meet in strips 1 and 2, but the larger lower bound, 3, lies in strip
      // 1, so only that strip reports the pair.
      if (stripOf(std::max(across, shapes_[other].boundsMin[crossAxis_])) != strip) continue;
      testPair(current, other);
    }
    active.resize(kept);
  };
  for (const std::uint32_t slot : order_) {
    const detail::WorldShape& shape = shapes_[slot];
    if (shape.kind == detail::ShapeKind::None) continue;
    const float low = shape.boundsMin[axis_];
    const bool trigger = colliders_[slot]->isTrigger_;
    const std::size_t first = stripOf(shape.boundsMin[crossAxis_]);
    const std::size_t last = stripOf(shape.boundsMax[crossAxis_]);
    for (std::size_t s = first; s <= last; ++s) {
      // The collider joins the strip after the sweeps, so it is not tested against itself.
      Strip& strip = strips_[s];
      sweep(strip.triggers, slot, s, low);
      if (trigger) sweep(strip.solids, slot, s, low);
      (trigger ? strip.triggers : strip.solids).push_back(slot);
    }
  }
}

void PhysicsWorld::testPair(std::uint32_t current, std::uint32_t other) {
  Collider* a = colliders_[current];
  Collider* b = colliders_[other];
  if (&a->gameObject() == &b->gameObject()) return;
  if (!detail::overlap(shapes_[current], shapes_[other])) return;
  // Smaller id first: ids 9 and 4 are stored as (4, 9) whichever was swept first, so the pair is
  // recognised in the next pass.
  const bool aFirst = a->instanceId() < b->instanceId();
  Contact contact;
  contact.first = aFirst ? a->instanceId() : b->instanceId();
  contact.second = aFirst ? b->instanceId() : a->instanceId();
  contact.a = aFirst ? a : b;
  contact.b = aFirst ? b : a;
  found_.push_back(contact);
}

// Tells both sides, a's components about b and then b's about a. The receivers are gathered as
// handles first, because a hook may destroy components or change the list being walked; an
// inactive object gets no calls.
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
        // Content errors go on to the caller of runFrame; other exceptions are logged, so one
        // failing hook does not silence the rest.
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
