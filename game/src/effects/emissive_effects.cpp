/*
 * Animates the emission colour of an object's own material. WiggleEmissive picks a new random
 * intensity each period and tweens towards it, while IntermittenceEmissive swaps between two fixed
 * colours. Both fetch their material in start and keep a handle to it, so start must run before
 * update has anything to write to.
 */
#include "zoq/game/effects/emissive_effects.hpp"

#include "zoq/engine/core/error.hpp"
#include "zoq/engine/core/game_object.hpp"
#include "zoq/engine/core/world.hpp"
#include "zoq/game/effects/effect_timer.hpp"

#include <string>

namespace zoq::game {

ShaderPropertyId emissionColorId() {
  // The lookup runs on the first call and not during static initialisation, and later calls reuse
  // the result.
  static const ShaderPropertyId id = shader::propertyToId("_EmissionColor");
  return id;
}

namespace {

/// The own material instance of slot 0 of the object's renderer.
Material& ownMaterial(const Component& self, const char* who) {
  Renderer* renderer = self.getComponent<Renderer>();
  if (renderer == nullptr) throw Error(std::string(who) + " on \"" + self.gameObject().name() + "\" needs a renderer");
  // Taking the instance keeps the animation off other objects that share the same material.
  Material* material = renderer->material();
  if (material == nullptr) throw Error(std::string(who) + " on \"" + self.gameObject().name() + "\" has no material");
  return *material;
}

Material& touch(const Handle<Material>& mat, const Component& self, const char* who) {
  Material* material = mat.get();
  if (material == nullptr) throw Error(std::string(who) + " on \"" + self.gameObject().name() + "\" lost its material");
  return *material;
}

} // namespace

ZOQ_DEFINE_TYPE(WiggleEmissive, "zoq::game::WiggleEmissive") {
  t.field<&WiggleEmissive::intensityFrequence>("intensityFrequence");
  t.field<&WiggleEmissive::initialIntensity>("initialIntensity");
  t.field<&WiggleEmissive::intensityAmplitude>("intensityAmplitude");
}

void WiggleEmissive::start() {
  Material& material = ownMaterial(*this, "WiggleEmissive");
  mat = &material;
  // The starting colour is kept as the base that each step scales, so the changes don't build up
  // from frame to frame.
  realColor = material.getColor(emissionColorId());
  oldIntensity = initialIntensity;
}

// The tween passes back the object it was started with. The cast relies on update giving it *this.
void WiggleEmissive::step(Object& self, float value) {
  auto& me = static_cast<WiggleEmissive&>(self);
  // A material lost in the middle of a tween is skipped quietly here; update is where the loss is
  // reported.
  if (Material* material = me.mat.get()) material->setColor(emissionColorId(), me.realColor * color::linearToGamma(value));
}

void WiggleEmissive::update() {
  World& world = gameObject().world();
  if (!advanceTimer(timerIntensity, intensityFrequence, world.time().deltaTime)) return;
  (void)touch(mat, *this, "WiggleEmissive");
  // Targets are spread around initialIntensity, not around the last value, so the glow can't drift
  // away. With 2 and an amplitude of 0.5 they lie between 1.5 and 2.5.
  const float target = initialIntensity + world.random().range(-intensityAmplitude, intensityAmplitude);
  // The tween lasts as long as the wait between targets. Its end callback stores the value
  // reached, and the next tween starts from there: 2 to 2.3, then from 2.3 onwards.
  tweenIntensity = TweenSystem::of(world).to(*this, oldIntensity, target, intensityFrequence, Ease::Linear, &step,
                                             [](Object& self, float end) {
                                               static_cast<WiggleEmissive&>(self).oldIntensity = end;
                                             });
}

ZOQ_DEFINE_TYPE(IntermittenceEmissive, "zoq::game::IntermittenceEmissive") {
  t.field<&IntermittenceEmissive::timeSwitch>("timeSwitch");
  t.field<&IntermittenceEmissive::colorA>("colorA");
  t.field<&IntermittenceEmissive::colorB>("colorB");
}

void IntermittenceEmissive::start() {
  Material& material = ownMaterial(*this, "IntermittenceEmissive");
  mat = &material;
  // The flag and the material are set together, so the first timed switch goes to colorB.
  isColorA = true;
  material.setColor(emissionColorId(), colorA);
}

void IntermittenceEmissive::update() {
  if (!advanceTimer(timer, timeSwitch, gameObject().world().time().deltaTime)) return;
  isColorA = !isColorA;
  touch(mat, *this, "IntermittenceEmissive").setColor(emissionColorId(), isColorA ? colorA : colorB);
}

} // namespace zoq::game
