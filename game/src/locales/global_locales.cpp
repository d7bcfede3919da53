/*
 * Switches the selected locale from a routine that first waits, frame by frame, until the
 * localization settings exist. On awake the same routine runs with no locale, which leaves the
 * selection alone and logs what it is.
 */
#include "zoq/game/locales/global_locales.hpp"

#include "zoq/engine/core/game_object.hpp"
#include "zoq/engine/core/log.hpp"
#include "zoq/engine/core/world.hpp"
#include "zoq/engine/reflect/reflection.hpp"

namespace zoq::game {

ZOQ_DEFINE_TYPE(GlobalLocales, "zoq::game::GlobalLocales") {
  t.field<&GlobalLocales::Locales>("Locales");
  t.method<&GlobalLocales::SelectLocale>("SelectLocale");
}

void GlobalLocales::SelectLocale(Locale* locale) { startRoutine(SelectLocaleAsync(locale)); }

// The locale is held by handle because the wait can span many frames, during which it may be
// destroyed.
Routine GlobalLocales::SelectLocaleAsync(Handle<Locale> locale) {
  Localization& localization = gameObject().world().localization();
  while (!localization.hasSettings()) co_await NextFrame{};
  // A locale destroyed meanwhile is no locale.
  Locale* named = locale.get();
  if (named != nullptr && !localization.select(named)) {
    log::warning("Locale " + named->text() + " is not one of the project's locales; the selection stays");
  }
  log::info("Locale set to " + Locale::textOf(named) + " : " + Locale::textOf(localization.selected()));
}

void GlobalLocales::awake() { startRoutine(SelectLocaleAsync(nullptr)); }

} // namespace zoq::game
