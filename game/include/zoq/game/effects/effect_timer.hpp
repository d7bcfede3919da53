#pragma once
// The timer rule the timed effect components share.

namespace zoq::game {

/// Adds `deltaTime` to `timer`; when the timer is then strictly greater than `period` it is reset
/// to 0 (the overshoot is dropped) and the caller acts: true. A period of 0 acts on every frame
/// with a positive frame time.
inline bool advanceTimer(float& timer, float period, float deltaTime) {
  timer += deltaTime;
  if (!(timer > period)) return false;
  timer = 0.0f;
  return true;
}

} // namespace zoq::game
