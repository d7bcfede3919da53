/*
 * Toggles a canvas on each pull of the controller's index trigger and moves the UI selection to a
 * chosen object on the same pull. The triggerIsPulled flag turns the analog axis into single
 * presses.
 */
#include "zoq/game/vr/oculus_controller.hpp"

#include "zoq/engine/core/world.hpp"
#include "zoq/engine/ui/ui_events.hpp"

namespace zoq::game {

ZOQ_DEFINE_TYPE(OculusController, "zoq::game::OculusController") {
  t.field<&OculusController::canvasToDisplay>("canvasToDisplay");
  t.field<&OculusController::m_controller>("m_controller");
  t.field<&OculusController::activeObjectEvent>("activeObjectEvent");
  t.field<&OculusController::triggerIsPulled>("triggerIsPulled");
  t.field<&OculusController::f>("f");
}

void OculusController::start() {
  if (GameObject* canvas = canvasToDisplay.get()) canvas->setActive(false);
}

void OculusController::update() {
  f = gameObject().world().headset().getAxis("PrimaryIndexTrigger", m_controller);
  // With a sensitivity of 0.5, readings 0.3, 0.6, 0.9, 0.4, 0.7 toggle at 0.6 and 0.7. A reading
  // equal to the sensitivity changes nothing.
  if (f > triggerSensitivity && !triggerIsPulled) {
    triggerIsPulled = true;
    if (GameObject* canvas = canvasToDisplay.get()) canvas->setActive(!canvas->activeSelf());
    if (GameObject* selected = activeObjectEvent.get()) {
      if (EventSystem* events = EventSystem::current()) events->setSelectedGameObject(selected);
    }
  }
  if (triggerIsPulled && f < triggerSensitivity) triggerIsPulled = false;
}

} // namespace zoq::game
