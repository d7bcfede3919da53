/*
 * Keeps renderers, lights and global render settings in line with another light, image or
 * transform. Most of the components copy in update, reading the source and writing the derived
 * value to a property block, a material, a light or the render state.
 * SendLightVectorPositionToShader sends its values once per enable instead. Missing lights and
 * renderers go through required, which throws with the component and object named.
 */
#include "zoq/game/effects/followers.hpp"

#include "zoq/engine/core/error.hpp"
#include "zoq/engine/core/game_object.hpp"
#include "zoq/engine/core/transform.hpp"
#include "zoq/engine/core/world.hpp"
#include "zoq/engine/render/render_state.hpp"
#include "zoq/engine/render/shader_property.hpp"

#include <string>

namespace zoq::game {

namespace {

// For a light handle this overload wins over the template below, because a plain function is
// preferred to an equally good template. That gives the message the right word.
Light& required(const Handle<Light>& light, const Component& self, const char* who) {
  Light* found = light.get();
  if (found == nullptr) throw Error(std::string(who) + " on \"" + self.gameObject().name() + "\" has no light");
  return *found;
}

template <class R>
R& required(const Handle<R>& renderer, const Component& self, const char* who) {
  R* found = renderer.get();
  if (found == nullptr) throw Error(std::string(who) + " on \"" + self.gameObject().name() + "\" has no renderer");
  return *found;
}

struct Ids {
  ShaderPropertyId color0 = shader::propertyToId("_Color0");
  ShaderPropertyId color = shader::propertyToId("_Color");
  ShaderPropertyId pointTarget = shader::propertyToId("PointTarget");
  ShaderPropertyId lightPositionFake = shader::propertyToId("_LightPositionFake");
  ShaderPropertyId lightColorFake = shader::propertyToId("_LightColorFake");
  ShaderPropertyId lightIntensity = shader::propertyToId("_LightIntensity");
};

const Ids& ids() {
  // The property names are resolved together on the first call, and every component here shares
  // the result.
  static const Ids instance;
  return instance;
}

} // namespace

ZOQ_DEFINE_TYPE(GetEmissionColor, "zoq::game::GetEmissionColor") {
  t.field<&GetEmissionColor::lg>("lg");
  t.field<&GetEmissionColor::intensityAdd>("intensityAdd");
}

void GetEmissionColor::onEnable() { _renderer = getComponent<Renderer>(); }

void GetEmissionColor::update() {
  const Light& light = required(lg, *this, "GetEmissionColor");
  Renderer& renderer = required(_renderer, *this, "GetEmissionColor");
  // A light this dim hides the renderer altogether. The test uses the light's own intensity, so
  // intensityAdd can't keep the renderer visible.
  if (light.intensity < 0.02f) {
    if (renderer.enabled()) renderer.setEnabled(false);
    return;
  }
  // The flag is written only when it differs, so a steady light causes no repeated enable calls.
  if (!renderer.enabled()) renderer.setEnabled(true);
  // Read the renderer's block, set one colour, set it back: done in place.
  renderer.propertyBlock().setColor(ids().color0, light.color * (light.intensity + intensityAdd), color0Hint_);
}

ZOQ_DEFINE_TYPE(GetFadeColor, "zoq::game::GetFadeColor") { t.field<&GetFadeColor::image>("image"); }

void GetFadeColor::onEnable() { meshr = getComponent<MeshRenderer>(); }

void GetFadeColor::update() {
  const Image* picture = image.get();
  // The image is optional, unlike the renderer: without one nothing is touched and no error is
  // raised.
  if (picture == nullptr) return;
  MeshRenderer& renderer = required(meshr, *this, "GetFadeColor");
  // A fully transparent image switches the renderer off, so nothing is drawn for a fade that can't
  // be seen.
  if (picture->color.a > 0.0f) {
    if (!renderer.enabled()) renderer.setEnabled(true);
    Material* shared = renderer.sharedMaterial();
    if (shared == nullptr) throw Error("GetFadeColor on \"" + gameObject().name() + "\" has no material");
    // This changes the shared material, so the fade shows on every renderer that uses it.
    shared->setColor(ids().color, picture->color);
  } else if (renderer.enabled()) {
    renderer.setEnabled(false);
  }
}

ZOQ_DEFINE_TYPE(GetLightParameter, "zoq::game::GetLightParameter") {
  t.field<&GetLightParameter::m_light>("m_light");
  t.field<&GetLightParameter::intensityMul>("intensityMul");
}

void GetLightParameter::onEnable() { m_ThisLight = getComponent<Light>(); }

void GetLightParameter::update() {
  const Light& source = required(m_light, *this, "GetLightParameter");
  Light& own = required(m_ThisLight, *this, "GetLightParameter");
  own.color = source.color;
  // Intensity is always computed from the source light and never from this light's last value, so
  // a factor of 0.5 halves it once and not again each frame.
  own.intensity = source.intensity * intensityMul;
}

ZOQ_DEFINE_TYPE(GetTargetToShader, "zoq::game::GetTargetToShader") {}

void GetTargetToShader::update() {
  // The render state is looked up on the first update and the pointer kept, so it has to stay
  // valid for as long as this component runs.
  if (render_ == nullptr) render_ = &RenderState::of(gameObject().world());
  render_->setGlobalVector(ids().pointTarget, Vector4(transform().position(), 0.0f));
}

ZOQ_DEFINE_TYPE(SendLightVectorPositionToShader, "zoq::game::SendLightVectorPositionToShader") {
  t.field<&SendLightVectorPositionToShader::LightColor>("LightColor");
  t.field<&SendLightVectorPositionToShader::LightIntensity>("LightIntensity");
}

void SendLightVectorPositionToShader::onEnable() {
  RenderState& render = RenderState::of(gameObject().world());
  // The vector sent is the forward direction, not a place in the world. Turning the object or
  // editing the fields later reaches the shader only at the next enable.
  render.setGlobalVector(ids().lightPositionFake, Vector4(transform().forward(), 0.0f));
  render.setGlobalColor(ids().lightColorFake, LightColor);
  render.setGlobalFloat(ids().lightIntensity, LightIntensity);
}

ZOQ_DEFINE_TYPE(FogColorChangeWithLight, "zoq::game::FogColorChangeWithLight") {
  t.field<&FogColorChangeWithLight::m_Light>("m_Light");
  t.field<&FogColorChangeWithLight::m_FogIntensity>("m_FogIntensity");
  t.field<&FogColorChangeWithLight::m_AddColor>("m_AddColor");
}

void FogColorChangeWithLight::update() {
  const Light& light = required(m_Light, *this, "FogColorChangeWithLight");
  if (render_ == nullptr) render_ = &RenderState::of(gameObject().world());
  // The light's colour is scaled first and the offset added after: a channel of 0.5 with
  // m_FogIntensity 0.4 and an offset of 0.1 gives 0.3. The light's intensity plays no part.
  render_->renderSettings().fogColor =
      light.color * m_FogIntensity + color::toColor(m_AddColor);
}

ZOQ_DEFINE_TYPE(ControlAmbientWithLight, "zoq::game::ControlAmbientWithLight") {
  t.field<&ControlAmbientWithLight::m_Light>("m_Light");
  t.field<&ControlAmbientWithLight::m_multiplyColor>("m_multiplyColor");
}

void ControlAmbientWithLight::update() {
  const Light& light = required(m_Light, *this, "ControlAmbientWithLight");
  if (render_ == nullptr) render_ = &RenderState::of(gameObject().world());
  // This replaces the ambient sky colour on each update, so a value set elsewhere lasts only until
  // the next one. As with the fog, only the light's colour counts.
  render_->renderSettings().ambientSkyColor = light.color * m_multiplyColor;
}

} // namespace zoq::game
