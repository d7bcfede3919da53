#pragma once
// Float tweens: a value carried from a start to an end over a duration of game time, with an ease,
// handed each step to a callback of its owner, and a completion callback. See docs/animation.md.

#include "zoq/engine/core/object.hpp"
#include "zoq/engine/core/world.hpp"

#include <cstdint>
#include <vector>

namespace zoq {

enum class Ease : std::uint8_t { Linear, InQuad, OutQuad, InOutQuad, InOutCubic, InOutSine };

/// The eased fraction of `t` (0..1 in, 0..1 out).
float applyEase(Ease ease, float t);

/// Identifies a started tween; 0 is none.
using TweenId = std::uint64_t;

/// Advances every running tween of a world once per frame, by the frame's game time, in phase 6
/// (registered with the audio play heads, before the timelines). Tweens run in the order they were
/// started, so of two tweens writing one value the later one's write stands. Starting a tween never
/// stops another. A tween started during the pass (from a callback) first moves in the next frame.
///
/// The callbacks are plain functions given the owner, so a running tween allocates nothing; the
/// list grows only when more tweens run at once than ever before. A tween whose owner is destroyed
/// is dropped silently at its next step.
class TweenSystem final : public FrameSystem, public WorldExtension {
public:
  /// Receives each step's value (the end value on the last step).
  using Step = void (*)(Object& owner, float value);
  /// Runs once after the last step, given the end value.
  using Complete = void (*)(Object& owner, float endValue);

  explicit TweenSystem(World& world);
  ~TweenSystem() override;
  TweenSystem(const TweenSystem&) = delete;
  TweenSystem& operator=(const TweenSystem&) = delete;
  static TweenSystem& of(World& world) { return world.extension<TweenSystem>(); }

  /// Starts a tween from `from` to `to` over `duration` seconds of game time. Each frame it calls
  /// `step` with from + (to − from) × ease(elapsed / duration); once the elapsed time reaches the
  /// duration it calls `step` with `to`, then `complete`. A duration of 0 or less finishes at the
  /// next pass (one step with `to`).
  TweenId to(Object& owner, float from, float to, float duration, Ease ease, Step step, Complete complete = nullptr);
  /// Stops a tween without its last step or completion. False when it is not running.
  bool kill(TweenId id);
  /// Stops every tween of `owner`; returns how many.
  std::size_t killAll(const Object& owner);
  [[nodiscard]] bool isRunning(TweenId id) const;
  [[nodiscard]] std::size_t runningCount() const { return tweens_.size() - dead_; }

  void runFrame(World& world) override;

private:
  struct Tween {
    TweenId id = 0;
    Handle<Object> owner;
    float from = 0.0f;
    float to = 0.0f;
    float duration = 0.0f;
    float elapsed = 0.0f;
    Ease ease = Ease::Linear;
    Step step = nullptr;
    Complete complete = nullptr;
  };
  void compact();

  World& world_;
  std::vector<Tween> tweens_; // start order; id 0 marks a stopped tween until compaction
  std::size_t dead_ = 0;
  TweenId nextId_ = 1;
  bool running_ = false;
};

} // namespace zoq
