#pragma once
// A controller's index trigger toggles a canvas: each full pull (past 0.95) toggles once, and the
// trigger must drop below 0.95 to re-arm (exactly 0.95 neither fires nor re-arms). A pull also
// gives the UI event system `activeObjectEvent` to select.

#include "zoq/engine/core/component.hpp"
#include "zoq/engine/core/game_object.hpp"
#include "zoq/engine/input/input.hpp"

namespace zoq::game {

class OculusController final : public Behaviour {
  ZOQ_OBJECT(OculusController, Behaviour)
public:
  static constexpr float triggerSensitivity = 0.95f;

  Handle<GameObject> canvasToDisplay;
  /// Whose trigger is read ("LTouch", "RTouch" or "Active").
  Controller m_controller = Controller::Active;
  /// Selected in the UI event system on each pull, when set.
  Handle<GameObject> activeObjectEvent;
  bool triggerIsPulled = false;
  /// The trigger value read this frame.
  float f = 0.0f;

  void start() override;
  void update() override;
};

} // namespace zoq::game
