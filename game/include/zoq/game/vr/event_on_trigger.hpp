#pragma once
// Fires event lists when another collider enters or leaves this object's trigger volume (which
// collider it was does not matter).

#include "zoq/engine/core/component.hpp"
#include "zoq/engine/reflect/event_list.hpp"

namespace zoq::game {

class EventOnTrigger final : public Behaviour {
  ZOQ_OBJECT(EventOnTrigger, Behaviour)
public:
  EventList TriggerEnter;
  EventList TriggerExit;

  void onTriggerEnter(Collider& other) override;
  void onTriggerExit(Collider& other) override;
};

} // namespace zoq::game
