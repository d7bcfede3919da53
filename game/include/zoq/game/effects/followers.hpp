#pragma once
// Followers: each frame they copy a light's colour and intensity (or an object's position and
// direction) into a property block, a material, a light, a global shader property, the fog colour
// or the ambient colour.

#include "zoq/engine/core/component.hpp"
#include "zoq/engine/render/color.hpp"
#include "zoq/engine/render/lights.hpp"
#include "zoq/engine/render/materials.hpp"
#include "zoq/engine/render/render_state.hpp"
#include "zoq/engine/render/renderers.hpp"
#include "zoq/engine/ui/ui.hpp"

namespace zoq::game {

/// "_Color0" of its renderer's block = the light's colour × (intensity + `intensityAdd`); the
/// renderer is hidden while the light's intensity is below 0.02.
class GetEmissionColor final : public Behaviour {
  ZOQ_OBJECT(GetEmissionColor, Behaviour)
public:
  Handle<Light> lg;
  float intensityAdd = 0.0f;

  void onEnable() override;
  void update() override;

private:
  Handle<Renderer> _renderer;
  ShaderPropertyHint color0Hint_; // where "_Color0" was found last in the renderer's block
};

/// "_Color" of its mesh renderer's shared material = the image's colour; hidden at alpha 0.
class GetFadeColor final : public Behaviour {
  ZOQ_OBJECT(GetFadeColor, Behaviour)
public:
  Handle<Image> image;

  void onEnable() override;
  void update() override;

private:
  Handle<MeshRenderer> meshr;
};

/// Its own light copies `m_light`'s colour and intensity (× `intensityMul`).
class GetLightParameter final : public Behaviour {
  ZOQ_OBJECT(GetLightParameter, Behaviour)
public:
  Handle<Light> m_light;
  float intensityMul = 0.0f;

  void onEnable() override;
  void update() override;

private:
  Handle<Light> m_ThisLight;
};

/// Global vector "PointTarget" = the object's world position.
class GetTargetToShader final : public Behaviour {
  ZOQ_OBJECT(GetTargetToShader, Behaviour)
public:
  void update() override;

private:
  RenderState* render_ = nullptr; // the world's, which outlives its components
};

/// When enabled (only then): "_LightPositionFake" = the object's forward, "_LightColorFake",
/// "_LightIntensity".
class SendLightVectorPositionToShader final : public Behaviour {
  ZOQ_OBJECT(SendLightVectorPositionToShader, Behaviour)
public:
  Color LightColor;
  float LightIntensity = 1.0f;

  void onEnable() override;
};

/// Fog colour = light colour × `m_FogIntensity` + `m_AddColor`.
class FogColorChangeWithLight final : public Behaviour {
  ZOQ_OBJECT(FogColorChangeWithLight, Behaviour)
public:
  Handle<Light> m_Light;
  float m_FogIntensity = 1.0f;
  Color32 m_AddColor{0, 0, 0, 1};

  void update() override;

private:
  RenderState* render_ = nullptr;
};

/// Ambient sky colour = light colour × `m_multiplyColor`.
class ControlAmbientWithLight final : public Behaviour {
  ZOQ_OBJECT(ControlAmbientWithLight, Behaviour)
public:
  Handle<Light> m_Light;
  float m_multiplyColor = 1.0f;

  void update() override;

private:
  RenderState* render_ = nullptr;
};

} // namespace zoq::game
