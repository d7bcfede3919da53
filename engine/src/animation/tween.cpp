/*
 * Moves floats from one value to another over time and hands each new value to a step callback. to
 * adds a tween, runFrame advances it, and it ends by a kill, by reaching its duration or by losing
 * its owner. An ended tween is marked with id 0 and counted in dead_ until compact removes it.
 * During runFrame that removal waits for the end of the loop, because callbacks may call back into
 * this class.
 */
#include "zoq/engine/animation/tween.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace zoq {

// The two-part eases meet at t = 0.5: InOutQuad gives 0.125 at 0.25 and 0.875 at 0.75.
float applyEase(Ease ease, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  switch (ease) {
  case Ease::Linear: return t;
  case Ease::InQuad: return t * t;
  case Ease::OutQuad: return t * (2.0f - t);
  case Ease::InOutQuad: return t < 0.5f ? 2.0f * t * t : 1.0f - 2.0f * (1.0f - t) * (1.0f - t);
  case Ease::InOutCubic: {
    if (t < 0.5f) return 4.0f * t * t * t;
    const float u = 1.0f - t;
    return 1.0f - 4.0f * u * u * u;
  }
  case Ease::InOutSine: return 0.5f * (1.0f - std::cos(std::numbers::pi_v<float> * t));
  }
  return t;
}

TweenSystem::TweenSystem(World& world) : world_(world) {
  tweens_.reserve(64);
  world_.addFrameSystem(FramePhase::Audio, this);
}

TweenSystem::~TweenSystem() { world_.removeFrameSystem(this); }

TweenId TweenSystem::to(Object& owner, float from, float to, float duration, Ease ease, Step step,
                        Complete complete) {
  Tween tween;
  tween.id = nextId_++;
  tween.owner = &owner;
  tween.from = from;
  tween.to = to;
  // Negative and NaN durations become 0, which makes the tween finish on its first pass, before
  // any division by the duration.
  tween.duration = duration > 0.0f ? duration : 0.0f;
  tween.ease = ease;
  tween.step = step;
  tween.complete = complete;
  tweens_.push_back(tween);
  return tween.id;
}

bool TweenSystem::kill(TweenId id) {
  if (id == 0) return false;
  for (Tween& tween : tweens_) {
    if (tween.id == id) {
      tween.id = 0;
      ++dead_;
      // During a pass, removing entries here would shift the list under runFrame's index.
      if (!running_) compact();
      return true;
    }
  }
  return false;
}

std::size_t TweenSystem::killAll(const Object& owner) {
  std::size_t killed = 0;
  for (Tween& tween : tweens_) {
    if (tween.id != 0 && tween.owner.get() == &owner) {
      tween.id = 0;
      ++dead_;
      ++killed;
    }
  }
  if (!running_) compact();
  return killed;
}

bool TweenSystem::isRunning(TweenId id) const {
  // Killed entries awaiting removal have id 0, so a search for 0 could match one.
  if (id == 0) return false;
  return std::any_of(tweens_.begin(), tweens_.end(), [id](const Tween& t) { return t.id == id; });
}

void TweenSystem::compact() {
  if (dead_ == 0) return;
  std::erase_if(tweens_, [](const Tween& t) { return t.id == 0; });
  dead_ = 0;
}

void TweenSystem::runFrame(World& world) {
  const float delta = world.time().deltaTime;
  running_ = true;
  const std::size_t count = tweens_.size(); // tweens started by callbacks wait for the next pass
  for (std::size_t i = 0; i < count; ++i) {
    Tween& tween = tweens_[i];
    if (tween.id == 0) continue;
    Object* owner = tween.owner.get();
    if (owner == nullptr) {
      tween.id = 0;
      ++dead_;
      continue;
    }
    tween.elapsed += delta;
    const bool done = tween.elapsed >= tween.duration;
    float value = tween.to;
    if (!done) {
      // Linear, the common ease, without the call.
      const float t = tween.elapsed / tween.duration;
      value = tween.from + (tween.to - tween.from) *
                               (tween.ease == Ease::Linear ? std::clamp(t, 0.0f, 1.0f) : applyEase(tween.ease, t));
    }
    // Callbacks may start tweens (the list may move) or kill this one: keep what is needed.
    const Handle<Object> handle = tween.owner;
    const Step step = tween.step;
    const Complete complete = tween.complete;
    const float end = tween.to;
    // Marked before the callbacks run, so inside them isRunning is already false for this id and
    // kill finds nothing.
    if (done) {
      tween.id = 0;
      ++dead_;
    }
    if (step != nullptr) step(*owner, value);
    // step may have destroyed the owner, so the handle is asked again.
    if (done && complete != nullptr && handle.get() != nullptr) complete(*owner, end);
  }
  running_ = false;
  compact();
}

} // namespace zoq
