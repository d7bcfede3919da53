/*
 * Makes a light flicker by tweening its range and intensity to random values around the ones it
 * had at start. start() saves those values and may set the light to its initial ones, in which
 * case Init() must be called to fade it back. isInit holds update() back until that fade is over;
 * from then on two timers start new tweens independently.
 */
#include "zoq/game/effects/wiggle_light.hpp"

#include "zoq/engine/core/error.hpp"
#include "zoq/engine/core/game_object.hpp"
#include "zoq/engine/core/world.hpp"
#include "zoq/game/effects/effect_timer.hpp"

namespace zoq::game {

ZOQ_DEFINE_TYPE(WiggleLight, "zoq::game::WiggleLight") {
  t.field<&WiggleLight::needToCallInit>("needToCallInit");
  t.field<&WiggleLight::InitialIntensity>("InitialIntensity");
  t.field<&WiggleLight::InitialRange>("InitialRange");
  t.field<&WiggleLight::activeWiggleRange>("activeWiggleRange");
  t.field<&WiggleLight::rangeFrequence>("rangeFrequence");
  t.field<&WiggleLight::rangeAmplitude>("rangeAmplitude");
  t.field<&WiggleLight::activeWiggleIntensity>("activeWiggleIntensity");
  t.field<&WiggleLight::intensityFrequence>("intensityFrequence");
  t.field<&WiggleLight::intensityAmplitude>("intensityAmplitude");
  t.method<&WiggleLight::Init>("Init");
}

Light& WiggleLight::light() {
  // Looks the light up again whenever the handle is empty, so callers don't depend on an earlier
  // call having filled it.
  Light* found = thatLight.get();
  if (found == nullptr) {
    thatLight = getComponent<Light>();
    found = thatLight.get();
  }
  if (found == nullptr) throw Error("WiggleLight on \"" + gameObject().name() + "\" needs a Light");
  return *found;
}

// The tweens belong to the light they move (as a tween of a light's property lives with the
// light), so a step is one handle look-up.
void WiggleLight::stepIntensity(Object& light, float value) { static_cast<Light&>(light).intensity = value; }

void WiggleLight::stepRange(Object& light, float value) { static_cast<Light&>(light).range = value; }

void WiggleLight::start() {
  Light& l = light();
  // Saved before the initial values overwrite them, since both Init() and update() aim at these.
  realRange = l.range;
  realIntensity = l.intensity;
  isInit = !needToCallInit;
  if (needToCallInit) {
    l.intensity = InitialIntensity;
    l.range = InitialRange;
  }
}

void WiggleLight::Init(float time) {
  Light& l = light();
  TweenSystem& tweens = TweenSystem::of(gameObject().world());
  // The intensity tween of Init belongs to this component: its completion starts the flicker.
  tweenIntensity = tweens.to(*this, l.intensity, realIntensity, time, Ease::Linear,
                             [](Object& self, float value) {
                               // Uses the handle that light() filled above; the check lets the
                               // fade run out quietly if the light is gone.
                               if (Light* light = static_cast<WiggleLight&>(self).thatLight.get()) light->intensity = value;
                             },
                             [](Object& self, float) { static_cast<WiggleLight&>(self).isInit = true; });
  tweenRange = tweens.to(l, l.range, realRange, time, Ease::Linear, &stepRange);
}

void WiggleLight::update() {
  if (!isInit) return;
  World& world = gameObject().world();
  const float dt = world.time().deltaTime;
  // With the switch off, && skips advanceTimer(), so that timer stands still.
  const bool range = activeWiggleRange && advanceTimer(timerRange, rangeFrequence, dt);
  const bool intensity = activeWiggleIntensity && advanceTimer(timerIntensity, intensityFrequence, dt);
  if (!range && !intensity) return;
  Light& l = light();
  if (tweens_ == nullptr) tweens_ = &TweenSystem::of(world);
  if (range) {
    // Offsets are taken from the saved range, not the current one, so they don't accumulate: a
    // saved range of 10 with amplitude 2 gives targets from 8 to 12.
    const float target = realRange + world.random().range(-rangeAmplitude, rangeAmplitude);
    // The interval given to the timer is also the tween's duration.
    tweenRange = tweens_->to(l, l.range, target, rangeFrequence, Ease::Linear, &stepRange);
  }
  if (intensity) {
    const float target = realIntensity + world.random().range(-intensityAmplitude, intensityAmplitude);
    tweenIntensity = tweens_->to(l, l.intensity, target, intensityFrequence, Ease::Linear, &stepIntensity);
  }
}

} // namespace zoq::game
