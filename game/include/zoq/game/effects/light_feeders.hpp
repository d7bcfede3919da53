#pragma once
// Components that copy a light's state into shader properties every frame:
// `LightDirectionControl` feeds a set of global properties (colour, intensity, position,
// attenuation, direction); `LightControlAsset` feeds "_LightIntensity" of a shared material.

#include "zoq/engine/core/component.hpp"
#include "zoq/engine/render/color.hpp"
#include "zoq/engine/render/lights.hpp"
#include "zoq/engine/render/render_state.hpp"
#include "zoq/engine/render/renderers.hpp"
#include "zoq/engine/render/shader_property.hpp"

#include <string>

namespace zoq::game {

class LightDirectionControl final : public Behaviour {
  ZOQ_OBJECT(LightDirectionControl, Behaviour)
public:
  /// Base name N of the colour properties: N, N + "Intensity", N + "Back", N + "LightPosition",
  /// N + "Attenuation".
  std::string ShaderPropertyColorA = "LightDirectionC0";
  Color32 LightColor;
  Color32 LightColorBack;
  float LightAttenuation = 0.0f;
  float LightIntensity = 1.0f;
  /// Name of the direction property.
  std::string ShaderPropertyVector = "LightDirectionV0";
  Handle<Light> m_Light;
  bool IscontrolByLight = false;
  bool inverse = false;

  void start() override;
  void onEnable() override;
  void update() override;
  /// Sets the colours N and N + "Back" to black.
  void onDisable() override;

  /// Writes every property once.
  void init();

private:
  /// Makes the property ids again when a name field changed (looked at before the first frame and
  /// whenever the component is enabled, not every frame).
  void refreshIds();

  RenderState* render_ = nullptr;
  std::string idsColorName_;
  std::string idsVectorName_;
  ShaderPropertyId color_;
  ShaderPropertyId intensity_;
  ShaderPropertyId back_;
  ShaderPropertyId position_;
  ShaderPropertyId attenuation_;
  ShaderPropertyId direction_;
  // Where each of the six globals was found last (written every frame).
  ShaderPropertyHint colorHint_;
  ShaderPropertyHint intensityHint_;
  ShaderPropertyHint backHint_;
  ShaderPropertyHint positionHint_;
  ShaderPropertyHint attenuationHint_;
  ShaderPropertyHint directionHint_;
  bool idsMade_ = false;
};

class LightControlAsset final : public Behaviour {
  ZOQ_OBJECT(LightControlAsset, Behaviour)
public:
  Handle<Light> m_Light;

  void start() override;
  /// "_LightIntensity" of the renderer's shared material = the light's intensity clamped to 0..1
  /// (every renderer sharing that material sees it).
  void update() override;

private:
  Handle<MeshRenderer> m_Mr;
};

} // namespace zoq::game
