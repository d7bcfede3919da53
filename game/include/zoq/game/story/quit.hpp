#pragma once
// The pause menu's quit button.

#include "zoq/engine/core/component.hpp"

namespace zoq::game {

class Quit final : public Behaviour {
  ZOQ_OBJECT(Quit, Behaviour)
public:
  /// Asks the engine to quit the application.
  void QuitTheGame();
};

} // namespace zoq::game
