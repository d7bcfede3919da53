/*
 * Sets light values from components: randomColorLight gives one random colour to a Light and its
 * VolumetricLight at start, while DecreaseLight collects child lights at start and sets them all
 * to one intensity when DecreaseLighting() is called.
 */
#include "zoq/game/effects/light_setters.hpp"

#include "zoq/engine/core/error.hpp"
#include "zoq/engine/core/game_object.hpp"
#include "zoq/engine/core/transform.hpp"
#include "zoq/engine/core/world.hpp"
#include "zoq/engine/render/volumetric_light.hpp"

#include <string>

namespace zoq::game {

ZOQ_DEFINE_TYPE(randomColorLight, "zoq::game::randomColorLight") {}

void randomColorLight::start() {
  Light* light = getComponent<Light>();
  VolumetricLight* volumetric = getComponent<VolumetricLight>();
  if (light == nullptr) throw Error("randomColorLight on \"" + gameObject().name() + "\" needs a Light");
  if (volumetric == nullptr) throw Error("randomColorLight on \"" + gameObject().name() + "\" needs a VolumetricLight");
  Random& random = gameObject().world().random();
  // Three separate statements fix the order of the draws; as arguments of one call their order
  // would be unspecified in C++.
  const float h = random.value();
  const float s = random.value();
  const float v = random.value();
  const Color c = math::hsvToRgb(h, s, v, 1.0f);
  light->color = c;
  volumetric->color = c;
}

ZOQ_DEFINE_TYPE(DecreaseLight, "zoq::game::DecreaseLight") {
  t.field<&DecreaseLight::f_Light_Value>("f_Light_Value");
  t.method<&DecreaseLight::DecreaseLighting>("DecreaseLighting");
}

void DecreaseLight::start() {
  for (Transform* child : transform().children()) {
    if (child->gameObject().name().find("LIGHT") == std::string::npos) continue;
    // A matching child without a Light is still stored, as an empty entry, and makes
    // DecreaseLighting() throw when it gets there, after earlier lights have been changed.
    l_light.push_back(child->gameObject().getComponent<Light>());
  }
}

void DecreaseLight::DecreaseLighting() {
  for (std::size_t i = 0; i < l_light.size(); ++i) {
    Light* light = l_light[i].get();
    if (light == nullptr) {
      throw Error("DecreaseLight on \"" + gameObject().name() + "\": entry " + std::to_string(i) + " has no light");
    }
    light->intensity = f_Light_Value;
  }
}

} // namespace zoq::game
