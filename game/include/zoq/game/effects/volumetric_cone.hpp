#pragma once
// Scales a cone mesh to a spot light's beam and feeds the beam material through a property block.

#include "zoq/engine/core/component.hpp"
#include "zoq/engine/render/lights.hpp"
#include "zoq/engine/render/materials.hpp"
#include "zoq/engine/render/renderers.hpp"

namespace zoq::game {

class VolumetricCone final : public Behaviour {
  ZOQ_OBJECT(VolumetricCone, Behaviour)
public:
  Handle<Light> light;
  Handle<MeshRenderer> geometry;
  bool updateShapeInEditor = true;
  bool updateShapeInGame = false;
  bool updateColorInEditor = true;
  bool updateColorInGame = false;
  float fresnelPower = 0.0f;
  float fresnelScale = 0.0f;
  float rangeFactor = 1.0f;
  float intensityFactor = 1.0f;

  /// Takes the play-time switches and makes the property block.
  void awake() override;
  /// Shape update, then colour update.
  void update() override;

private:
  void updateShape();
  void updateColor();
  /// Fills in a missing light (on the object or a parent; a non-spot light is dropped) and
  /// geometry (on the object or a child). Not run at play time.
  void InitLightAndGeometry();

  bool _updateShape = false;
  bool _updateColor = false;
  MaterialPropertyBlock _propBlock;
};

} // namespace zoq::game
