/*
 * Shows hidden objects on a controller gesture or a key press. One component adds up how long a
 * grip is held and activates its target once that is long enough; the other flips its direct
 * children on and off with a key. Each keeps its own state between frames and works from update.
 */
#include "zoq/game/devtools/debug_gestures.hpp"

#include "zoq/engine/core/transform.hpp"
#include "zoq/engine/core/world.hpp"
#include "zoq/engine/input/input.hpp"
#include "zoq/engine/reflect/reflection.hpp"

#include <vector>

namespace zoq::game {

ZOQ_DEFINE_TYPE(ActiveDebugMode, "zoq::game::ActiveDebugMode") {
  t.field<&ActiveDebugMode::objectToActive>("objectToActive");
  t.field<&ActiveDebugMode::timeHold>("timeHold");
  t.field<&ActiveDebugMode::f1>("f1");
  t.field<&ActiveDebugMode::f2>("f2");
  t.field<&ActiveDebugMode::timerPull>("timerPull");
}

ZOQ_DEFINE_TYPE(ActiveChildrenOnKey, "zoq::game::ActiveChildrenOnKey") {
  t.field<&ActiveChildrenOnKey::key>("key");
  t.field<&ActiveChildrenOnKey::isActive>("isActive");
}

namespace {
constexpr float kGripThreshold = 0.95f;
} // namespace

void ActiveDebugMode::update() {
  World& world = gameObject().world();
  const Headset& headset = world.headset();
  // Either hand's grip counts: the left controller's hand trigger is the primary one, the right's
  // the secondary one.
  f1 = headset.getAxis("PrimaryHandTrigger", Controller::Left);
  f2 = headset.getAxis("PrimaryHandTrigger", Controller::Right);
  // The hands share one timer, so a hold can pass from one to the other. It restarts only when
  // both grips are at 0.95 or below.
  if (f1 > kGripThreshold || f2 > kGripThreshold) {
    // Unscaled time lets the hold complete while game time is slowed or stopped.
    timerPull += world.time().unscaledDeltaTime;
  } else {
    timerPull = 0.0f;
  }
  // Stays true for the rest of the hold, so the target is activated again each frame; letting go
  // does not hide it.
  if (timerPull > timeHold) {
    if (GameObject* target = objectToActive.get()) target->setActive(true);
  }
}

void ActiveChildrenOnKey::start() { showChildren(false); }

void ActiveChildrenOnKey::update() {
  if (key.empty() || !gameObject().world().input().getKeyDown(key)) return;
  isActive = !isActive;
  showChildren(isActive);
}

void ActiveChildrenOnKey::showChildren(bool active) {
  // Copied first: a child's hooks may change the hierarchy while it is switched.
  std::vector<Handle<GameObject>> children;
  const Transform& own = gameObject().transform();
  for (std::size_t i = 0; i < own.childCount(); ++i) children.emplace_back(&own.child(i)->gameObject());
  // Handles are checked one by one, so a child destroyed by an earlier sibling's hook is skipped.
  for (const Handle<GameObject>& child : children)
    if (GameObject* object = child.get()) object->setActive(active);
}

} // namespace zoq::game
