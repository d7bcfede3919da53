/*
 * Forwards a component's requests to its owner: the transform comes from gameObject_, while
 * routines, delayed calls and enabled changes go on to the owner's world. Apart from
 * isActiveAndEnabled, which tests for null, these calls need gameObject_ to be set, as
 * GameObject::addComponent does.
 */
#include "zoq/engine/core/component.hpp"

#include "zoq/engine/core/game_object.hpp"
#include "zoq/engine/core/transform.hpp"
#include "zoq/engine/core/world.hpp"

namespace zoq {

ZOQ_DEFINE_ROOT_TYPE(Component, "zoq::Component", ::zoq::TypeKind::Component) {}

ZOQ_DEFINE_TYPE(Behaviour, "zoq::Behaviour") { t.field<&Behaviour::enabled_>("enabled"); }

Component::~Component() = default;

Transform& Component::transform() const { return gameObject_->transform(); }

void Component::setEnabled(bool enabled) {
  // An unchanged value stops here, so the world hears only of real flips.
  if (!hasEnabledFlag() || enabled_ == enabled) return;
  enabled_ = enabled;
  gameObject_->world().componentEnabledChanged(*this);
}

bool Component::isActiveAndEnabled() const {
  return gameObject_ != nullptr && gameObject_->activeInHierarchy() && (!hasEnabledFlag() || enabled_);
}

RoutineId Component::startRoutine(Routine routine) {
  return gameObject_->world().startRoutine(*this, std::move(routine));
}
void Component::stopRoutine(RoutineId id) { gameObject_->world().stopRoutine(id); }
void Component::stopAllRoutines() { gameObject_->world().stopRoutines(*this); }

void Component::invokeAfter(double delay, std::function<void()> call) {
  gameObject_->world().invokeAfter(*this, delay, std::move(call));
}

void Component::invoke(std::string_view method, double delay) {
  // The name is copied into a string because the viewed text may be gone when the delayed call
  // runs.
  invokeAfter(delay, [this, name = std::string(method)] { invokeMethod(*this, name, EventArg{}); });
}

void Component::cancelInvokes() { gameObject_->world().cancelInvokes(*this); }

} // namespace zoq
