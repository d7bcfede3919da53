#pragma once
// Emission animated on the renderer's own material instance: a random flicker of the emission
// intensity (`WiggleEmissive`) and a periodic switch between two colours (`IntermittenceEmissive`).

#include "zoq/engine/animation/tween.hpp"
#include "zoq/engine/core/component.hpp"
#include "zoq/engine/render/color.hpp"
#include "zoq/engine/render/renderers.hpp"
#include "zoq/engine/render/shader_property.hpp"

namespace zoq::game {

/// "_EmissionColor", interned once.
ShaderPropertyId emissionColorId();

class WiggleEmissive final : public Behaviour {
  ZOQ_OBJECT(WiggleEmissive, Behaviour)
public:
  /// Period of an intensity change (seconds).
  float intensityFrequence = 0.0f;
  /// The centre of the flicker.
  float initialIntensity = 0.0f;
  float intensityAmplitude = 0.0f;

  void start() override;
  void update() override;

private:
  static void step(Object& self, float value);

  Handle<Material> mat;
  Color realColor;
  float oldIntensity = 0.0f;
  float timerIntensity = 0.0f;
  TweenId tweenIntensity = 0;
};

class IntermittenceEmissive final : public Behaviour {
  ZOQ_OBJECT(IntermittenceEmissive, Behaviour)
public:
  float timeSwitch = 0.0f;
  Color colorA;
  Color colorB;

  void start() override;
  void update() override;

private:
  bool isColorA = true;
  float timer = 0.0f;
  Handle<Material> mat;
};

} // namespace zoq::game
