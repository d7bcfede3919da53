#pragma once
// Particle systems: the play state and clock of an emitter. Particles are not simulated one by
// one; the live count follows from the emission rate, the lifetime and the time played.

#include "zoq/engine/core/component.hpp"

#include <cstdint>

namespace zoq {

/// States: stopped (time 0, no particles), playing (time follows game time while the object is
/// active), paused (time and particles stay). Deactivating the object stops it; with
/// `playOnAwake` it plays from 0 each time its object becomes active. `play()` on an inactive
/// object marks it playing; its time moves once the object is active.
class ParticleSystem final : public Component {
  ZOQ_OBJECT(ParticleSystem, Component)
public:
  bool playOnAwake = true;
  /// Seconds of emission per cycle.
  float duration = 5.0f;
  /// Emission starts over after `duration` (otherwise it ends there and the last particles die).
  bool loop = true;
  /// Seconds each particle lives.
  float startLifetime = 5.0f;
  /// Particles emitted per second.
  float rateOverTime = 10.0f;
  int maxParticles = 1000;

  /// Plays from the start when stopped; continues when paused; nothing when already playing.
  void play();
  /// Keeps the time and the particles; only a playing system pauses.
  void pause();
  /// Back to time 0 with no particles.
  void stop();
  [[nodiscard]] bool isPlaying() const { return state_ == State::Playing; }
  [[nodiscard]] bool isPaused() const { return state_ == State::Paused; }
  [[nodiscard]] bool isStopped() const { return state_ == State::Stopped; }
  /// Seconds played since the last start.
  [[nodiscard]] double time() const { return time_; }
  /// Particles alive at the current time.
  [[nodiscard]] int particleCount() const;

  void onEnable() override;
  void onDisable() override;
  void update() override;

private:
  enum class State : std::uint8_t { Stopped, Playing, Paused };
  State state_ = State::Stopped;
  double time_ = 0.0;
};

} // namespace zoq
