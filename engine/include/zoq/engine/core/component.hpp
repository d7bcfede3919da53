#pragma once
// Components: the behaviour attached to game objects, with the life-cycle hooks the frame loop
// calls (see docs/frame-order.md for the order).

#include "zoq/engine/core/object.hpp"
#include "zoq/engine/reflect/reflection.hpp"
#include "zoq/engine/core/routine.hpp"

#include <array>
#include <functional>
#include <string_view>

namespace zoq {

class Collider;
class GameObject;
class Transform;

class Component : public Object {
  ZOQ_OBJECT(Component, Object)
public:
  Component() = default;
  ~Component() override;

  [[nodiscard]] GameObject& gameObject() const { return *gameObject_; }
  /// The object, or null for a component not (yet) attached to one.
  [[nodiscard]] GameObject* attachedTo() const { return gameObject_; }
  [[nodiscard]] Transform& transform() const;

  /// Components without an enabled flag (transforms, for example) always count as enabled.
  [[nodiscard]] virtual bool hasEnabledFlag() const { return false; }
  [[nodiscard]] bool enabled() const { return enabled_; }
  void setEnabled(bool enabled);
  /// Enabled and on an object that is active in the hierarchy of a loaded scene.
  [[nodiscard]] bool isActiveAndEnabled() const;

  /// First component of type T on the same object.
  template <class T>
  [[nodiscard]] T* getComponent() const;

  // Life-cycle hooks. Overriding update, lateUpdate or onGUI puts the class on that per-frame list.
  virtual void awake() {}
  virtual void onEnable() {}
  virtual void onDisable() {}
  virtual void start() {}
  virtual void update() {}
  virtual void lateUpdate() {}
  virtual void onGUI() {}
  virtual void onDestroy() {}
  virtual void onApplicationFocus(bool /*hasFocus*/) {}
  virtual void onApplicationPause(bool /*paused*/) {}
  /// Another collider started or stopped overlapping a trigger volume this object takes part in
  /// (called on every component of both objects; see physics.hpp).
  virtual void onTriggerEnter(Collider& /*other*/) {}
  virtual void onTriggerExit(Collider& /*other*/) {}

  // Routines and delayed calls owned by this component.
  RoutineId startRoutine(Routine routine);
  void stopRoutine(RoutineId id);
  void stopAllRoutines();
  /// Calls `call` after `delay` seconds of game time, unless this component is destroyed first.
  void invokeAfter(double delay, std::function<void()> call);
  /// Calls the reflected operation `method` after `delay` seconds of game time.
  void invoke(std::string_view method, double delay);
  void cancelInvokes();

private:
  friend class GameObject;
  friend class World;
  friend class UpdateLists;
  friend class Behaviour; // persists `enabled_` as "enabled"

  GameObject* gameObject_ = nullptr;
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool live_ = false;           // onEnable ran and onDisable has not
  bool pendingStart_ = false;   // queued for start()
  std::array<std::int32_t, 3> listSlot_{-1, -1, -1};
  std::int32_t typeSlot_ = -1;
};

/// A component with an enabled flag (persisted as "enabled").
class Behaviour : public Component {
  ZOQ_OBJECT(Behaviour, Component)
public:
  [[nodiscard]] bool hasEnabledFlag() const override { return true; }
};

namespace detail {
template <class C>
std::uint32_t componentHookMask() {
  if constexpr (std::is_base_of_v<Component, C>) {
    std::uint32_t mask = 0;
    if constexpr (!std::is_same_v<decltype(&C::update), void (Component::*)()>) mask |= kHookUpdate;
    if constexpr (!std::is_same_v<decltype(&C::lateUpdate), void (Component::*)()>) mask |= kHookLateUpdate;
    if constexpr (!std::is_same_v<decltype(&C::onGUI), void (Component::*)()>) mask |= kHookGUI;
    return mask;
  } else {
    return 0;
  }
}
} // namespace detail

} // namespace zoq
