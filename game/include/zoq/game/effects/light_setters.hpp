#pragma once
// One-shot light settings: a random colour at start (`randomColorLight`) and a dimmer for the
// "LIGHT" children of an object (`DecreaseLight`).

#include "zoq/engine/core/component.hpp"
#include "zoq/engine/render/lights.hpp"

#include <vector>

namespace zoq::game {

class randomColorLight final : public Behaviour {
  ZOQ_OBJECT(randomColorLight, Behaviour)
public:
  /// Draws hue, saturation and value uniformly in 0..1 (alpha 1) from the run's generator and sets
  /// the colour on the light and on the volumetric light of the same object.
  void start() override;
};

class DecreaseLight final : public Behaviour {
  ZOQ_OBJECT(DecreaseLight, Behaviour)
public:
  /// The intensity `DecreaseLighting` sets.
  float f_Light_Value = 0.0f;

  /// Lists the light of every direct child whose name contains "LIGHT" (none for a child without
  /// one), in child order.
  void start() override;
  /// Sets every listed light's intensity, in order; fails at the first entry without a light
  /// (those before it are already set).
  void DecreaseLighting();

  [[nodiscard]] const std::vector<Handle<Light>>& lights() const { return l_light; }

private:
  std::vector<Handle<Light>> l_light;
};

} // namespace zoq::game
