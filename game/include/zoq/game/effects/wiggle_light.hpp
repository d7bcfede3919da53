#pragma once
// Makes a light drift: every period a new target for its range and/or intensity, drawn around the
// values it had at start and reached in one period by a linear tween. Optionally waits, showing
// initial values, until `Init` brings it to its own values.

#include "zoq/engine/animation/tween.hpp"
#include "zoq/engine/core/component.hpp"
#include "zoq/engine/render/lights.hpp"

namespace zoq::game {

class WiggleLight final : public Behaviour {
  ZOQ_OBJECT(WiggleLight, Behaviour)
public:
  /// The light starts at the initial values and stays still until `Init` is called.
  bool needToCallInit = false;
  float InitialIntensity = 0.0f;
  float InitialRange = 0.0f;
  bool activeWiggleRange = false;
  /// Period of a range change (seconds).
  float rangeFrequence = 0.0f;
  /// Largest deviation of the range.
  float rangeAmplitude = 0.0f;
  bool activeWiggleIntensity = false;
  float intensityFrequence = 0.0f;
  float intensityAmplitude = 0.0f;

  /// Tweens intensity and range from their current values back to the light's own over `time`
  /// seconds; the flicker starts once the intensity tween completes.
  void Init(float time);

  void start() override;
  void update() override;

  [[nodiscard]] bool initialised() const { return isInit; }

private:
  Light& light();
  static void stepIntensity(Object& light, float value);
  static void stepRange(Object& light, float value);

  float timerRange = 0.0f;
  float timerIntensity = 0.0f;
  float realRange = 0.0f;
  float realIntensity = 0.0f;
  TweenId tweenRange = 0;
  TweenId tweenIntensity = 0;
  Handle<Light> thatLight;
  bool isInit = false;
  TweenSystem* tweens_ = nullptr; // the world's, which outlives its components
};

} // namespace zoq::game
