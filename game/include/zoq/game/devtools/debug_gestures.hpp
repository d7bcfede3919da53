#pragma once
// Controller and key gestures for developers: a grip held long enough switches on a debug object,
// and a key shows or hides a group of objects.

#include "zoq/engine/core/component.hpp"
#include "zoq/engine/core/game_object.hpp"
#include "zoq/engine/core/object.hpp"

#include <string>

namespace zoq::game {

/// Activates `objectToActive` once either hand trigger has been held above 0.95 for more than
/// `timeHold` seconds of unscaled time. Letting go starts the count again from 0; nothing here ever
/// deactivates the object.
class ActiveDebugMode final : public Behaviour {
  ZOQ_OBJECT(ActiveDebugMode, Behaviour)
public:
  Handle<GameObject> objectToActive;
  float timeHold = 3.0f;
  /// The primary and secondary hand triggers read this frame (0..1).
  float f1 = 0.0f;
  float f2 = 0.0f;
  /// Seconds the grip has been held.
  float timerPull = 0.0f;

  void update() override;
};

/// Shows and hides the direct children of its object with a key; they start hidden and the first
/// press shows them.
class ActiveChildrenOnKey final : public Behaviour {
  ZOQ_OBJECT(ActiveChildrenOnKey, Behaviour)
public:
  /// A key name as the input names it ("h", "f1", "space").
  std::string key;
  bool isActive = false;

  void start() override;
  void update() override;

private:
  void showChildren(bool active);
};

} // namespace zoq::game
