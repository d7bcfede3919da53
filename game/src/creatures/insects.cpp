/*
 * Drives the animators of two insects from the keyboard by switching bool parameters. Each update
 * tests the keys in source order, so when several match, the later line decides a parameter they
 * share. Some keys also start a routine that waits briefly and then switches the animator on to a
 * follow-up state.
 */
#include "zoq/game/creatures/insects.hpp"

#include "zoq/engine/core/game_object.hpp"
#include "zoq/engine/core/world.hpp"

#include <initializer_list>
#include <string_view>

namespace zoq::game {
namespace {

/// The named parameters on, then the others off, in the order written.
void apply(Animator* animator, std::initializer_list<std::string_view> on, std::initializer_list<std::string_view> off) {
  // The routines fetch the animator again after their wait and rely on this test when there is
  // none.
  if (animator == nullptr) return;
  for (std::string_view name : on) animator->setBool(name, true);
  // Runs second, so a name given in both lists would end up off.
  for (std::string_view name : off) animator->setBool(name, false);
}

} // namespace

ZOQ_DEFINE_TYPE(Cockroach, "zoq::game::Cockroach") { t.field<&Cockroach::cockroach>("cockroach"); }

void Cockroach::start() { cockroach = getComponent<Animator>(); }

void Cockroach::update() {
  const Input& input = gameObject().world().input();
  Animator* a = cockroach.get();
  if (input.getKey("1")) apply(a, {"idle"}, {"walk"});
  if (input.getKey("down")) apply(a, {"walk"}, {"idle", "run"});
  if (input.getKey("up")) apply(a, {"run"}, {"walk"});
  if (input.getKey("2")) {
    // The hit shows at once; idle2() replaces it with idle 0.2 seconds later.
    apply(a, {"hit"}, {"walk", "run", "idle"});
    startRoutine(idle2());
  }
  if (input.getKey("3")) {
    apply(a, {"attack"}, {"idle", "walk", "run"});
    startRoutine(walk2());
  }
  if (input.getKey("4")) apply(a, {"death"}, {"walk", "run"});
  if (input.getKey("right")) {
    apply(a, {"turn_right"}, {"walk", "run"});
    startRoutine(walk());
  }
  if (input.getKey("left")) {
    apply(a, {"turn_left"}, {"walk", "run"});
    startRoutine(walk());
  }
}

Routine Cockroach::idle2() {
  co_await WaitSeconds{0.2};
  apply(cockroach.get(), {"idle"}, {"walk", "hit"});
}

// Ends the attack of key 3 after half a second. It clears both turns as well, so a turn begun
// meanwhile stops too.
Routine Cockroach::walk2() {
  co_await WaitSeconds{0.5};
  apply(cockroach.get(), {"walk"}, {"turn_right", "turn_left", "attack"});
}

// Same change as walk2(), but after a full second, which is how long a turn lasts before walking
// resumes.
Routine Cockroach::walk() {
  co_await WaitSeconds{1.0};
  apply(cockroach.get(), {"walk"}, {"turn_right", "turn_left", "attack"});
}

Routine Cockroach::idle() {
  co_await WaitSeconds{2.0};
  apply(cockroach.get(), {"idle"}, {"walk", "hit"});
}

ZOQ_DEFINE_TYPE(Fly, "zoq::game::Fly") { t.field<&Fly::fly>("fly"); }

void Fly::start() { fly = getComponent<Animator>(); }

void Fly::update() {
  const Input& input = gameObject().world().input();
  Animator* a = fly.get();
  if (input.getKey("s")) apply(a, {"idle"}, {"walk", "rubbing", "turnright", "turnleft"});
  if (input.getKey("w")) apply(a, {"walk"}, {"idle"});
  if (input.getKey("r") || input.getKey("space")) {
    apply(a, {"takeoff"}, {"walk", "idle"});
    startRoutine(flying());
  }
  // Key s matches twice in one pass: idle goes on above, then landing here, and idle() switches
  // landing off 0.1 seconds later.
  if (input.getKey("f") || input.getKey("s")) {
    apply(a, {"landing"}, {"flying", "flyleft", "flyright"});
    startRoutine(idle());
  }
  if (input.getKey("e")) apply(a, {"rubbing"}, {"idle"});
  if (input.getKey("w")) apply(a, {"flying"}, {"flyleft", "flyright"});
  if (input.getKey("a")) apply(a, {"flyleft"}, {"flying", "flyright"});
  if (input.getKey("d")) apply(a, {"flyright"}, {"flying", "flyleft"});
  // Keys a and d each set a flying and a turning parameter. With both down, the d lines run last,
  // leaving flyright and turnright on, flyleft and turnleft off.
  if (input.getKey("a")) apply(a, {"turnleft"}, {"turnright", "idle"});
  if (input.getKey("d")) apply(a, {"turnright"}, {"turnleft", "idle"});
  if (input.getKey("keypad 0")) apply(a, {"die"}, {"flying"});
}

Routine Fly::flying() {
  co_await WaitSeconds{0.1};
  if (Animator* a = fly.get()) { // off first, as written
    a->setBool("takeoff", false);
    a->setBool("flying", true);
  }
}

Routine Fly::idle() {
  co_await WaitSeconds{0.1};
  apply(fly.get(), {"idle"}, {"flying", "landing"});
}

} // namespace zoq::game
