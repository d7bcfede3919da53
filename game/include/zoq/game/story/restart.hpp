#pragma once
// Keyboard restart: the Return key hides and shows two objects, stops and removes every timeline
// player, unloads every scene but "main", and two seconds later loads the loader scene again.

#include "zoq/engine/core/component.hpp"
#include "zoq/engine/core/game_object.hpp"
#include "zoq/engine/core/object.hpp"

namespace zoq::game {

class Restart final : public Behaviour {
  ZOQ_OBJECT(Restart, Behaviour)
public:
  /// Deactivated when the restart begins (optional).
  Handle<GameObject> ObjToDisactive;
  /// Activated when the restart begins (optional).
  Handle<GameObject> ObjToActive;

  /// One second after the restart began: stops every active timeline player again.
  void RestartProject();
  /// One second later: loads "mainLoader" in single mode, at once rather than over frames.
  void ReallyRestart();

  /// A restart is under way (a second Return press is ignored).
  [[nodiscard]] bool restarting() const { return restarting_; }

  void update() override;

private:
  bool restarting_ = false;
};

} // namespace zoq::game
