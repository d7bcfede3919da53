#pragma once
// Feeds two lightmap textures and a blend factor to the shaders as global shader properties:
// "_CustomLightmap0", "_CustomLightmap1" and "_lerpControl". Shaders of the scene blend the two by
// the factor; the `ControlLightmap` and `ControlLerpLightMap` tracks drive it.

#include "zoq/engine/core/component.hpp"
#include "zoq/engine/render/materials.hpp"

namespace zoq::game {

class ChangeLightmap final : public Behaviour {
  ZOQ_OBJECT(ChangeLightmap, Behaviour)
public:
  /// Blend factor between `m_LM0` (0) and `m_LM1` (1).
  float m_lerpControl = 0.0f;
  Handle<Texture> m_LM0;
  Handle<Texture> m_LM1;

  /// Publishes the two textures.
  void awake() override;
  /// Publishes the two textures again.
  void onEnable() override;
  /// Publishes `m_lerpControl`, after the timelines have mixed it this frame.
  void lateUpdate() override;

  static constexpr const char* kLightmap0 = "_CustomLightmap0";
  static constexpr const char* kLightmap1 = "_CustomLightmap1";
  static constexpr const char* kLerpControl = "_lerpControl";

private:
  void PublishTextures() const;
};

} // namespace zoq::game
