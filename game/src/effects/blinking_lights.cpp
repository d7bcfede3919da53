/*
 * Makes lights blink in two ways. StroboscopicLight polls a timer in update and flips one flag
 * that drives both the light and its direction control. LIGHT_Girophare has no update: SwitchLight
 * swaps the colour and schedules its own next call, and start sets off that chain.
 */
#include "zoq/game/effects/blinking_lights.hpp"

#include "zoq/engine/core/error.hpp"
#include "zoq/engine/core/game_object.hpp"
#include "zoq/engine/core/world.hpp"
#include "zoq/game/effects/effect_timer.hpp"

namespace zoq::game {

ZOQ_DEFINE_TYPE(StroboscopicLight, "zoq::game::StroboscopicLight") {
  t.field<&StroboscopicLight::changeTime>("changeTime");
}

void StroboscopicLight::onEnable() {
  _light = gameObject().getComponentInChildren<Light>();
  _lightDirectionControl = gameObject().getComponentInChildren<LightDirectionControl>();
}

void StroboscopicLight::update() {
  if (!advanceTimer(timer, changeTime, gameObject().world().time().deltaTime)) return;
  // The flag is kept here and not read back from the light, so both parts get the same state even
  // if one of them is missing.
  isLightEnabled = !isLightEnabled;
  if (Light* light = _light.get()) light->setEnabled(isLightEnabled);
  if (LightDirectionControl* control = _lightDirectionControl.get()) control->setEnabled(isLightEnabled);
}

ZOQ_DEFINE_TYPE(LIGHT_Girophare, "zoq::game::LIGHT_Girophare") {
  t.field<&LIGHT_Girophare::c_StartColor>("c_StartColor");
  t.field<&LIGHT_Girophare::c_EndColor>("c_EndColor");
  t.field<&LIGHT_Girophare::f_TimeSwitchLight>("f_TimeSwitchLight");
  // The name must stay the same as the string passed to invoke.
  t.method<&LIGHT_Girophare::SwitchLight>("SwitchLight");
}

void LIGHT_Girophare::start() {
  l_Light = getComponent<Light>();
  invoke("SwitchLight", f_TimeSwitchLight);
}

void LIGHT_Girophare::SwitchLight() {
  Light* light = l_Light.get();
  if (light == nullptr) throw Error("LIGHT_Girophare on \"" + gameObject().name() + "\" needs a Light");
  // A colour that is neither of the two goes to c_EndColor first: a white light with red and blue
  // set turns blue, then red, then blue. The comparison is approximate, so small rounding
  // differences don't upset the swap.
  light->color = color::approximately(light->color, c_EndColor) ? c_StartColor : c_EndColor;
  invoke("SwitchLight", f_TimeSwitchLight);
}

} // namespace zoq::game
