/*
 * Fires the event kinds of kFiringOrder in turn whenever the component is enabled, and does
 * nothing with the UI events it receives.
 */
#include "zoq/game/vr/event_on_active.hpp"

#include "zoq/engine/reflect/reflection.hpp"

namespace zoq::game {

ZOQ_DEFINE_TYPE(EventOnActive, "zoq::game::EventOnActive") {}

void EventOnActive::onEnable() {
  for (EventTriggerType kind : kFiringOrder) fire(kind);
}

void EventOnActive::onUIEvent(EventTriggerType /*kind*/, const PointerEventData& /*data*/) {}

} // namespace zoq::game
