#include "zoq/engine/render/particles.hpp"

#include "zoq/engine/core/game_object.hpp"
#include "zoq/engine/core/world.hpp"

#include <algorithm>
#include <cmath>

namespace zoq {

ZOQ_DEFINE_TYPE(ParticleSystem, "zoq::ParticleSystem") {
  t.field<&ParticleSystem::playOnAwake>("playOnAwake");
  t.field<&ParticleSystem::duration>("duration");
  t.field<&ParticleSystem::loop>("loop");
  t.field<&ParticleSystem::startLifetime>("startLifetime");
  t.field<&ParticleSystem::rateOverTime>("rateOverTime");
  t.field<&ParticleSystem::maxParticles>("maxParticles");
  t.method<&ParticleSystem::play>("Play");
  t.method<&ParticleSystem::pause>("Pause");
  t.method<&ParticleSystem::stop>("Stop");
}

void ParticleSystem::play() {
  if (state_ == State::Stopped) time_ = 0.0;
  state_ = State::Playing;
}

void ParticleSystem::pause() {
  if (state_ == State::Playing) state_ = State::Paused;
}

void ParticleSystem::stop() {
  state_ = State::Stopped;
  time_ = 0.0;
}

int ParticleSystem::particleCount() const {
  if (state_ == State::Stopped || !(rateOverTime > 0.0f) || !(startLifetime > 0.0f)) return 0;
  // A particle emitted at time s lives over [s, s + lifetime): those alive now were emitted within
  // the last lifetime, and only while the emitter was emitting.
  const double from = std::max(0.0, time_ - static_cast<double>(startLifetime));
  const double to = loop ? time_ : std::min(time_, static_cast<double>(std::max(0.0f, duration)));
  if (to <= from) return 0;
  const double emitted = std::floor((to - from) * static_cast<double>(rateOverTime));
  return static_cast<int>(std::min(emitted, static_cast<double>(std::max(0, maxParticles))));
}

void ParticleSystem::onEnable() {
  if (playOnAwake) {
    stop();
    play();
  }
}

void ParticleSystem::onDisable() { stop(); }

void ParticleSystem::update() {
  if (state_ != State::Playing) return;
  time_ += static_cast<double>(gameObject().world().time().deltaTime);
  // A one-shot system is over once its last particle has died.
  if (!loop &&
      time_ >= static_cast<double>(std::max(0.0f, duration)) + static_cast<double>(std::max(0.0f, startLifetime))) {
    stop();
  }
}

} // namespace zoq
