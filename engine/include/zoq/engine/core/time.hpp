#pragma once
// Game time. The frame loop owns the clock and advances it by a fixed step; nothing else reads a
// wall clock, so runs are reproducible.

#include <cstdint>

namespace zoq {

struct Time {
  /// Game time in seconds since the start (scaled by `timeScale`).
  double time = 0.0;
  /// Unscaled time in seconds since the start.
  double unscaledTime = 0.0;
  /// Game time of this frame's step in seconds (0 before the first frame).
  float deltaTime = 0.0f;
  /// The frame's step without `timeScale`.
  float unscaledDeltaTime = 0.0f;
  /// Multiplies the step into game time. 0 freezes game time (unscaled time still runs).
  float timeScale = 1.0f;
  /// Number of frames started so far; the first frame is 1.
  std::int64_t frameCount = 0;
};

} // namespace zoq
