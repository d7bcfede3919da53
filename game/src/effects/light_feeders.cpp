/*
 * Feeds light settings to shaders every frame, by two routes. LightDirectionControl writes global
 * shader properties through RenderState: start, enable and each update all end in init(), which
 * takes intensity and colour from a linked light or from its own fields, then adds back colour,
 * position, attenuation and direction. LightControlAsset instead copies a light's intensity into
 * the shared material of the mesh renderer it found in start(). The property ids of the first
 * class are built from two name strings and must exist before anything is written.
 */
#include "zoq/game/effects/light_feeders.hpp"

#include "zoq/engine/core/error.hpp"
#include "zoq/engine/core/game_object.hpp"
#include "zoq/engine/core/transform.hpp"
#include "zoq/engine/core/world.hpp"
#include "zoq/engine/render/render_state.hpp"

namespace zoq::game {

ZOQ_DEFINE_TYPE(LightDirectionControl, "zoq::game::LightDirectionControl") {
  t.field<&LightDirectionControl::ShaderPropertyColorA>("ShaderPropertyColorA");
  t.field<&LightDirectionControl::LightColor>("LightColor");
  t.field<&LightDirectionControl::LightColorBack>("LightColorBack");
  t.field<&LightDirectionControl::LightAttenuation>("LightAttenuation");
  t.field<&LightDirectionControl::LightIntensity>("LightIntensity");
  t.field<&LightDirectionControl::ShaderPropertyVector>("ShaderPropertyVector");
  t.field<&LightDirectionControl::m_Light>("m_Light");
  t.field<&LightDirectionControl::IscontrolByLight>("IscontrolByLight");
  t.field<&LightDirectionControl::inverse>("inverse");
}

// Derives five ids from one base name: with ShaderPropertyColorA set to "_Key" they are "_Key",
// "_KeyIntensity", "_KeyBack", "_KeyLightPosition" and "_KeyAttenuation". The direction id uses
// ShaderPropertyVector unchanged. Comparing both names with those last used lets repeated calls
// return early.
void LightDirectionControl::refreshIds() {
  if (idsMade_ && idsColorName_ == ShaderPropertyColorA && idsVectorName_ == ShaderPropertyVector) return;
  const std::string& n = ShaderPropertyColorA;
  color_ = shader::propertyToId(n);
  intensity_ = shader::propertyToId(n + "Intensity");
  back_ = shader::propertyToId(n + "Back");
  position_ = shader::propertyToId(n + "LightPosition");
  attenuation_ = shader::propertyToId(n + "Attenuation");
  direction_ = shader::propertyToId(ShaderPropertyVector);
  idsColorName_ = ShaderPropertyColorA;
  idsVectorName_ = ShaderPropertyVector;
  idsMade_ = true;
}

void LightDirectionControl::init() {
  // Tests only the flag, not the names, so a name changed while the component runs is not picked
  // up by update(); start and enable do the comparison.
  if (!idsMade_) refreshIds();
  if (render_ == nullptr) render_ = &RenderState::of(gameObject().world());
  RenderState& render = *render_;
  Light* light = m_Light.get();
  // A missing light and a cleared IscontrolByLight both fall through to the component's own
  // values.
  if (light != nullptr && IscontrolByLight) {
    if (light->gameObject().activeInHierarchy()) {
      render.setGlobalFloat(intensity_, light->intensity, intensityHint_);
      render.setGlobalColor(color_, light->color, colorHint_);
    } else {
      render.setGlobalFloat(intensity_, 0.0f, intensityHint_); // the colour stays as it was
    }
  } else {
    render.setGlobalFloat(intensity_, LightIntensity, intensityHint_);
    render.setGlobalColor(color_, color::toColor(LightColor), colorHint_);
  }
  render.setGlobalColor(back_, color::toColor(LightColorBack), backHint_);
  const Transform& t = transform();
  // A root transform's world position and rotation are its local ones: read them inline (the same
  // values position() and forward() give) for the common case of a feeder at the root.
  const bool root = t.parent() == nullptr;
  const Vector3 p = root ? t.localPosition() : t.position();
  render.setGlobalVector(position_, Vector4(p, 0.0f), positionHint_);
  render.setGlobalFloat(attenuation_, LightAttenuation, attenuationHint_);
  const Vector3 forward = root ? t.localRotation() * math::forward : t.forward();
  const Vector3 f = inverse ? -forward : forward;
  render.setGlobalVector(direction_, Vector4(f, 0.0f), directionHint_);
}

void LightDirectionControl::start() {
  refreshIds();
  init();
}
void LightDirectionControl::onEnable() {
  refreshIds();
  init();
}
void LightDirectionControl::update() { init(); }

void LightDirectionControl::onDisable() {
  refreshIds();
  RenderState& render = RenderState::of(gameObject().world());
  // Only the two colours go black; intensity, attenuation, position and direction keep their last
  // values.
  render.setGlobalColor(color_, color::kBlack);
  render.setGlobalColor(back_, color::kBlack);
}

ZOQ_DEFINE_TYPE(LightControlAsset, "zoq::game::LightControlAsset") { t.field<&LightControlAsset::m_Light>("m_Light"); }

void LightControlAsset::start() { m_Mr = getComponent<MeshRenderer>(); }

void LightControlAsset::update() {
  static const ShaderPropertyId lightIntensity = shader::propertyToId("_LightIntensity");
  MeshRenderer* renderer = m_Mr.get();
  if (renderer == nullptr) throw Error("LightControlAsset on \"" + gameObject().name() + "\" needs a mesh renderer");
  Material* shared = renderer->sharedMaterial();
  if (shared == nullptr) throw Error("LightControlAsset on \"" + gameObject().name() + "\" has no material");
  Light* light = m_Light.get();
  if (light == nullptr) throw Error("LightControlAsset on \"" + gameObject().name() + "\" has no light");
  // Clamped to 0..1: an intensity of 3.5 is stored as 1, and 0.4 passes unchanged.
  shared->setFloat(lightIntensity, math::clamp01(light->intensity));
}

} // namespace zoq::game
