#pragma once
// Keyboard-driven insect animation testers. Each sets its animator's boolean parameters while keys
// are held (every frame a key is held, not only when it goes down) and starts short delayed resets
// that return the insect to rest. Movement and states live in the animator's controller, which is
// content. See docs/creatures.md.

#include "zoq/engine/animation/animator.hpp"
#include "zoq/engine/core/component.hpp"
#include "zoq/engine/core/routine.hpp"

namespace zoq::game {

/// Keys: 1 idle, down arrow walk, up arrow run, 2 hit, 3 attack, 4 death, right/left arrows turn.
class Cockroach final : public Behaviour {
  ZOQ_OBJECT(Cockroach, Behaviour)
public:
  /// The animator on the same object, looked up before the first frame.
  Handle<Animator> cockroach;

  void start() override;
  void update() override;

  // The delayed resets, each its own routine so any number run at once.
  Routine idle2();
  Routine walk2();
  Routine walk();
  /// Never started by the component itself.
  Routine idle();
};

/// Keys: S rest and land, W walk and fly, R or Space take off, F land, E rub, A and D steer,
/// keypad 0 die.
class Fly final : public Behaviour {
  ZOQ_OBJECT(Fly, Behaviour)
public:
  /// The animator on the same object, looked up before the first frame.
  Handle<Animator> fly;

  void start() override;
  void update() override;

  Routine flying();
  Routine idle();
};

} // namespace zoq::game
