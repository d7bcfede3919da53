/*
 * Ties the members of the lamp test types to the names that content files use for them, and
 * registers those types. Each definition body lists one type's names, and calling its staticType()
 * brings the type in. The Content fixture does this through registerContentTestTypes before a
 * project is read.
 */
#include "content_types.hpp"

#include "test_world.hpp"

namespace zoq::testing {

ZOQ_DEFINE_RECORD(LampSettings, "zoq::test::LampSettings") {
  t.field<&LampSettings::warmth>("warmth");
  t.field<&LampSettings::steps>("steps");
  t.field<&LampSettings::curve>("curve");
}

ZOQ_DEFINE_TYPE(LampProfile, "zoq::test::LampProfile") {
  t.field<&LampProfile::label>("label");
  t.field<&LampProfile::gain>("gain");
  t.field<&LampProfile::fallback>("fallback");
  t.field<&LampProfile::prop>("prop");
}

// These strings are the keys accepted in JSON. "intensity" reaches the field below, while
// "brightness" isn't listed and gives the unknown-field error that BadContent expects.
ZOQ_DEFINE_TYPE(Lamp, "zoq::test::Lamp") {
  t.field<&Lamp::flicker>("flicker");
  t.field<&Lamp::count>("count");
  t.field<&Lamp::small>("small");
  t.field<&Lamp::intensity>("intensity");
  t.field<&Lamp::exposure>("exposure");
  t.field<&Lamp::label>("label");
  t.field<&Lamp::mode>("mode");
  t.field<&Lamp::level>("level");
  t.field<&Lamp::offset>("offset");
  t.field<&Lamp::uv>("uv");
  t.field<&Lamp::spin>("spin");
  t.field<&Lamp::color>("color");
  t.field<&Lamp::pattern>("pattern");
  t.field<&Lamp::words>("words");
  t.field<&Lamp::settings>("settings");
  t.field<&Lamp::presets>("presets");
  t.field<&Lamp::target>("target");
  t.field<&Lamp::partner>("partner");
  t.field<&Lamp::anything>("anything");
  t.field<&Lamp::anyComponent>("anyComponent");
  t.field<&Lamp::profile>("profile");
  t.field<&Lamp::spawn>("spawn");
  t.field<&Lamp::onLit>("onLit");
  t.method<&Lamp::Toggle>("Toggle");
  t.method<&Lamp::SetIntensity>("SetIntensity");
}

ZOQ_DEFINE_TYPE(LampSwitch, "zoq::test::LampSwitch") {
  t.field<&LampSwitch::lamp>("lamp");
  t.field<&LampSwitch::next>("next");
}

ZOQ_DEFINE_TYPE(LampKit, "zoq::test::LampKit") { t.field<&LampKit::spare>("spare"); }

// Called once per test by the fixture, so repeated calls must do no harm.
void registerContentTestTypes() {
  registerAllTypes();
  (void)LampSettings::staticType();
  (void)LampProfile::staticType();
  (void)Lamp::staticType();
  (void)LampSwitch::staticType();
  (void)LampKit::staticType();
}

} // namespace zoq::testing
