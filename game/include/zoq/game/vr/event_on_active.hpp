#pragma once
// Fires every entry of its UI event lists, whatever their kind, each time it is enabled. Real UI
// events that reach it are taken and ignored.

#include "zoq/engine/ui/ui_events.hpp"

#include <array>

namespace zoq::game {

class EventOnActive final : public EventTrigger {
  ZOQ_OBJECT(EventOnActive, EventTrigger)
public:
  /// The kinds in the order they fire when enabled; within a kind, entries fire in list order.
  // clang-format off
  static constexpr std::array<EventTriggerType, 17> kFiringOrder{
      EventTriggerType::BeginDrag,    EventTriggerType::Cancel,      EventTriggerType::Deselect,
      EventTriggerType::Drag,         EventTriggerType::Drop,        EventTriggerType::EndDrag,
      EventTriggerType::InitializePotentialDrag,                     EventTriggerType::Move,
      EventTriggerType::PointerClick, EventTriggerType::PointerDown, EventTriggerType::PointerEnter,
      EventTriggerType::PointerExit,  EventTriggerType::PointerUp,   EventTriggerType::Scroll,
      EventTriggerType::Select,       EventTriggerType::Submit,      EventTriggerType::UpdateSelected};
  // clang-format on

  void onEnable() override;
  void onUIEvent(EventTriggerType kind, const PointerEventData& data) override;
};

} // namespace zoq::game
