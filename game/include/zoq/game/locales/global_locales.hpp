#pragma once
// Makes a locale the selected one once the localization package is ready, and logs the result.
// When loaded it only waits for the package and logs the package's own choice.

#include "zoq/engine/core/component.hpp"
#include "zoq/engine/core/routine.hpp"
#include "zoq/engine/localization/locale.hpp"

#include <vector>

namespace zoq::game {

class GlobalLocales final : public Behaviour {
  ZOQ_OBJECT(GlobalLocales, Behaviour)
public:
  /// Kept for authoring; not read.
  std::vector<Handle<Locale>> Locales;

  /// Entry for event lists (buttons): starts SelectLocaleAsync on this component.
  void SelectLocale(Locale* locale);
  /// Waits frame by frame while the package has no settings, selects `locale` when given, then
  /// logs "Locale set to <named> : <selected>" (locales in their text form).
  Routine SelectLocaleAsync(Handle<Locale> locale);

  void awake() override;
};

} // namespace zoq::game
