#pragma once
// Writes one colour into a property of its renderer's shared material every frame: the sky's
// emission, driven by the `ControlColorEmission` track through `color`.

#include "zoq/engine/core/component.hpp"
#include "zoq/engine/render/color.hpp"
#include "zoq/engine/render/renderers.hpp"
#include "zoq/engine/render/shader_property.hpp"

#include <string>

namespace zoq::game {

class ControlSkyEmission final : public Behaviour {
  ZOQ_OBJECT(ControlSkyEmission, Behaviour)
public:
  /// The colour property written (must be set).
  std::string MatPropertyName;
  /// The colour written (each channel / 255). Timeline tracks write this field.
  Color32 color;

  /// Takes the renderer of its object.
  void onEnable() override;
  /// Writes `color` to `MatPropertyName` of the renderer's shared material. Runs after the
  /// timelines, so a colour a track mixed this frame reaches the material in this frame. Throws
  /// Error when the object has no renderer or material, or `MatPropertyName` is empty.
  void lateUpdate() override;

private:
  Handle<Renderer> rd;
  // The id of `MatPropertyName`, made again on enable when the name changed.
  std::string idName_;
  ShaderPropertyId id_;
  ShaderPropertyHint hint_; // where the property was found last in the material
};

} // namespace zoq::game
