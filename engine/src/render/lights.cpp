/*
 * Lists the fields of lights, flares and lens flares for reflection; it holds no lighting
 * behaviour.
 */
#include "zoq/engine/render/lights.hpp"

namespace zoq {

// Each quoted name is separate from its member, so a member can be renamed in C++ while its string
// stays as it is.
ZOQ_DEFINE_TYPE(Light, "zoq::Light") {
  t.field<&Light::lightType>("lightType");
  t.field<&Light::color>("color");
  t.field<&Light::intensity>("intensity");
  t.field<&Light::range>("range");
  t.field<&Light::spotAngle>("spotAngle");
  t.field<&Light::shadows>("shadows");
  t.field<&Light::shadowStrength>("shadowStrength");
  t.field<&Light::bounceIntensity>("bounceIntensity");
}

ZOQ_DEFINE_TYPE(Flare, "zoq::Flare") { t.field<&Flare::texture>("texture"); }

ZOQ_DEFINE_TYPE(LensFlare, "zoq::LensFlare") {
  t.field<&LensFlare::flare>("flare");
  t.field<&LensFlare::brightness>("brightness");
  t.field<&LensFlare::color>("color");
  t.field<&LensFlare::fadeSpeed>("fadeSpeed");
}

} // namespace zoq
