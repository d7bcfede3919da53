#pragma once
// Physics queries without dynamics: colliders, ray casts against them, and trigger volumes.
// Nothing moves by itself; colliders follow their transforms. See docs/ui-physics.md.
//
// Colliders take part while they are enabled and their object is active in a loaded scene.
// Shapes are given in the object's local space (centre, size, radius) and follow its world pose
// and scale: a box takes the full transform, a sphere's radius scales by the largest absolute
// scale component, a capsule's radius by the larger of the two scales across its axis and its
// height by the scale along it.
//
// Trigger volumes: once per frame, after the timelines and before lateUpdate(), every trigger
// collider is tested against every other collider (trigger or not; colliders of the same object
// are skipped). A pair that starts to overlap calls onTriggerEnter(other) on every component of
// both objects, one that stops overlapping onTriggerExit(other). A collider that stops taking
// part (disabled, its object deactivated, destroyed) ends its contacts without an exit call on
// either side; enabled again while overlapping, it enters again.

#include "zoq/engine/core/component.hpp"
#include "zoq/engine/core/layer_mask.hpp"
#include "zoq/engine/core/math.hpp"
#include "zoq/engine/core/world.hpp"

#include <cstdint>
#include <limits>
#include <vector>

namespace zoq {

class PhysicsWorld;
namespace detail {
struct WorldShape;
struct ShapeInputs;
} // namespace detail

class Collider : public Behaviour {
  ZOQ_OBJECT(Collider, Behaviour)
public:
  ~Collider() override;

  /// Centre of the shape in the object's local space.
  Vector3 center{0.0f, 0.0f, 0.0f};

  [[nodiscard]] bool isTrigger() const { return isTrigger_; }
  void setIsTrigger(bool trigger);
  /// Enabled and on an active object: tested by ray casts and trigger volumes.
  [[nodiscard]] bool takesPart() const { return physics_ != nullptr; }

  void onEnable() override;
  void onDisable() override;

private:
  friend class PhysicsWorld;
  PhysicsWorld* physics_ = nullptr; // set while taking part
  std::int32_t slot_ = -1;          // index among the world's colliders
  std::int32_t triggerSlot_ = -1;   // index among its triggers
  bool isTrigger_ = false;          // persisted as "isTrigger"
};

class BoxCollider final : public Collider {
  ZOQ_OBJECT(BoxCollider, Collider)
public:
  /// Edge lengths in local space (negative lengths count as their absolute value).
  Vector3 size{1.0f, 1.0f, 1.0f};
};

class SphereCollider final : public Collider {
  ZOQ_OBJECT(SphereCollider, Collider)
public:
  float radius = 0.5f;
};

/// A cylinder with half-sphere ends along one local axis.
class CapsuleCollider final : public Collider {
  ZOQ_OBJECT(CapsuleCollider, Collider)
public:
  float radius = 0.5f;
  /// Total length, ends included (never less than twice the radius in effect).
  float height = 2.0f;
  /// Local axis: 0 X, 1 Y, 2 Z.
  int direction = 1;
};

struct RaycastHit {
  /// World-space point where the ray enters the collider.
  Vector3 point{0.0f, 0.0f, 0.0f};
  /// Unit surface normal at the point, facing the ray's origin side.
  Vector3 normal{0.0f, 0.0f, 0.0f};
  /// Distance from the ray's origin to the point.
  float distance = 0.0f;
  Handle<Collider> collider;

  [[nodiscard]] GameObject* gameObject() const;
  [[nodiscard]] Transform* transform() const;
};

/// Whether a query hits trigger colliders. `UseGlobal` follows `Physics::queriesHitTriggers`
/// of the world (true unless set otherwise).
enum class QueryTriggerInteraction : std::uint8_t { UseGlobal = 0, Ignore = 1, Collide = 2 };

struct Physics {
  static constexpr float kInfinity = std::numeric_limits<float>::infinity();

  /// Nearest collider hit by the ray from `origin` along `direction` (normalised here) within
  /// `maxDistance`, among the colliders taking part whose object's layer is in `layerMask`. A
  /// collider that contains the origin is not hit. A zero or non-finite direction hits nothing.
  static bool raycast(World& world, const Vector3& origin, const Vector3& direction, float maxDistance,
                      LayerMask layerMask, RaycastHit& hit,
                      QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  /// The same in the current world, with the default layers (every layer but "Ignore Raycast").
  static bool raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit, float maxDistance = kInfinity,
                      LayerMask layerMask = LayerMask::defaultRaycastLayers(),
                      QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);

  static bool queriesHitTriggers(World& world);
  static void setQueriesHitTriggers(World& world, bool hit);
};

/// The colliders of a world that take part, its trigger index and the trigger contacts.
class PhysicsWorld final : public FrameSystem, public WorldExtension {
public:
  explicit PhysicsWorld(World& world);
  ~PhysicsWorld() override;
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;
  static PhysicsWorld& of(World& world) { return world.extension<PhysicsWorld>(); }

  [[nodiscard]] std::size_t colliderCount() const { return colliders_.size(); }
  [[nodiscard]] std::size_t triggerCount() const { return triggers_.size(); }
  /// Pairs currently overlapping (as of the last trigger pass).
  [[nodiscard]] std::size_t contactCount() const { return contacts_.size(); }
  [[nodiscard]] bool isTouching(const Collider& a, const Collider& b) const;

  bool queriesHitTriggers = true;

  void add(Collider& collider);
  void remove(Collider& collider);
  void triggerChanged(Collider& collider);

  bool raycast(const Vector3& origin, const Vector3& direction, float maxDistance, LayerMask layerMask, RaycastHit& hit,
               QueryTriggerInteraction triggers) const;

  /// The trigger pass (frame phase Physics).
  void runFrame(World& world) override;

private:
  struct Contact {
    std::int32_t first = 0; // instance ids, first < second
    std::int32_t second = 0;
    Handle<Collider> a;
    Handle<Collider> b;
  };
  struct Event {
    Handle<Collider> a;
    Handle<Collider> b;
    bool enter = false;
  };
  void addTrigger(Collider& collider);
  void removeTrigger(Collider& collider);
  void dispatch(const Event& event);

  World& world_;
  std::vector<Collider*> colliders_;
  std::vector<Collider*> triggers_;
  std::vector<Contact> contacts_; // sorted by (first, second)
  // Scratch space kept between frames, so a pass allocates nothing once warmed up.
  std::vector<Contact> found_;
  std::vector<Event> events_;
  std::vector<Handle<Component>> receivers_;

  // The broad phase. Each collider's world shape is kept, by slot, with what it was made from
  // (its transform's world pose stamp and its own fields) and made again only when that changed.
  // A pass in which no shape changed and no collider came, went or changed kind finds the pairs
  // of the last pass, so it ends there. Otherwise a sweep along one axis over the colliders in
  // order of their bounds, in strips across a second axis, finds the pairs whose bounds meet on
  // both, each once, and only those with a trigger among them are tested further
  // (docs/ui-physics.md).
  void refreshShapes(bool& changed);
  void findPairs();
  void testPair(std::uint32_t current, std::uint32_t other);
  std::vector<detail::WorldShape> shapes_; // by slot
  std::vector<detail::ShapeInputs> inputs_; // by slot
  std::vector<std::uint64_t> stamps_;      // by slot; 0: not made yet
  std::vector<std::uint32_t> order_;       // slots in order of their bounds' minimum along axis_
  // The sweep runs in strips across a second axis, each with its lists of colliders whose bounds
  // are still open along the first: triggers and others apart.
  struct Strip {
    std::vector<std::uint32_t> triggers;
    std::vector<std::uint32_t> solids;
  };
  std::vector<Strip> strips_;
  int crossAxis_ = 2;
  float stripBase_ = 0.0f;
  float stripWidth_ = 1.0f;
  bool membershipChanged_ = true; // a collider came, went or changed kind since the last pass
  bool orderStale_ = true;        // slots changed: order_ is made again, not only kept sorted
  int axis_ = 0;
};

} // namespace zoq
