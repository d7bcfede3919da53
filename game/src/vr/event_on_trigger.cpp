/*
 * Forwards trigger entry and exit to two events that can be wired up separately; the listeners are
 * not told which collider caused them.
 */
#include "zoq/game/vr/event_on_trigger.hpp"

#include "zoq/engine/reflect/reflection.hpp"

namespace zoq::game {

ZOQ_DEFINE_TYPE(EventOnTrigger, "zoq::game::EventOnTrigger") {
  t.field<&EventOnTrigger::TriggerEnter>("TriggerEnter");
  t.field<&EventOnTrigger::TriggerExit>("TriggerExit");
}

void EventOnTrigger::onTriggerEnter(Collider& /*other*/) { TriggerEnter.invoke(); }
void EventOnTrigger::onTriggerExit(Collider& /*other*/) { TriggerExit.invoke(); }

} // namespace zoq::game
