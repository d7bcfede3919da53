#pragma once
// Lights that alternate: a stroboscope that switches a light (and a `LightDirectionControl`) on and
// off each period, and a rotating beacon that swaps a light between two colours.

#include "zoq/engine/core/component.hpp"
#include "zoq/engine/render/color.hpp"
#include "zoq/engine/render/lights.hpp"
#include "zoq/game/effects/light_feeders.hpp"

namespace zoq::game {

class StroboscopicLight final : public Behaviour {
  ZOQ_OBJECT(StroboscopicLight, Behaviour)
public:
  float changeTime = 0.0f;

  /// Finds the first light and the first `LightDirectionControl` on the object or its active
  /// descendants (depth-first).
  void onEnable() override;
  void update() override;

  [[nodiscard]] bool lightEnabled() const { return isLightEnabled; }

private:
  Handle<Light> _light;
  Handle<LightDirectionControl> _lightDirectionControl;
  float timer = 0.0f;
  bool isLightEnabled = true;
};

class LIGHT_Girophare final : public Behaviour {
  ZOQ_OBJECT(LIGHT_Girophare, Behaviour)
public:
  Color c_StartColor;
  Color c_EndColor;
  float f_TimeSwitchLight = 0.0f;

  /// Takes the light and schedules the first `SwitchLight` after `f_TimeSwitchLight` seconds.
  void start() override;
  /// The light goes to `c_StartColor` when it shows `c_EndColor` (approximately), otherwise to
  /// `c_EndColor`; then the next swap is scheduled.
  void SwitchLight();

private:
  Handle<Light> l_Light;
};

} // namespace zoq::game
