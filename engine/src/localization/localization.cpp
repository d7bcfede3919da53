/*
 * Keeps the list of available locales and which of them is selected. The list holds handles, so a
 * locale that has been destroyed reads as null and is skipped. endFrame creates the settings after
 * a scene load if there are none yet, and that tries the startup locale unless one is already
 * selected.
 */
#include "zoq/engine/localization/localization.hpp"

#include <algorithm>
#include <cctype>

namespace zoq {
namespace {

bool equalsNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

} // namespace

Localization::Localization() = default;
Localization::~Localization() = default;

// Replacing the list drops a selection that is not in the new one.
void Localization::setLocales(std::vector<Locale*> locales) {
  locales_.assign(locales.begin(), locales.end());
  if (Locale* current = selected(); current != nullptr && std::find(locales.begin(), locales.end(), current) == locales.end())
    selected_ = nullptr;
}

void Localization::setLocaleCodes(const std::vector<std::string>& codes) {
  std::vector<Locale*> made;
  made.reserve(codes.size());
  for (const std::string& code : codes) made.push_back(makeLocale(code));
  setLocales(std::move(made));
}

// owned_ holds each locale by unique_ptr, so the returned pointer survives growth of the vector.
// The locale is not listed until setLocales receives it.
Locale* Localization::makeLocale(std::string code, std::string displayName) {
  owned_.push_back(std::make_unique<Locale>(std::move(code), std::move(displayName)));
  return owned_.back().get();
}

std::vector<Locale*> Localization::locales() const {
  std::vector<Locale*> live;
  live.reserve(locales_.size());
  for (const Handle<Locale>& locale : locales_)
    if (Locale* l = locale.get()) live.push_back(l);
  return live;
}

// Codes compare without regard to case, paths exactly; the first match in list order wins, and an
// empty query finds nothing.
Locale* Localization::find(std::string_view codeOrPath) const {
  if (codeOrPath.empty()) return nullptr;
  for (const Handle<Locale>& handle : locales_) {
    Locale* locale = handle.get();
    if (locale == nullptr) continue;
    if (equalsNoCase(locale->code, codeOrPath) || (!locale->path().empty() && locale->path() == codeOrPath))
      return locale;
  }
  return nullptr;
}

// Null is accepted and clears the selection; an unlisted locale is refused and the selection stays
// as it was.
bool Localization::select(Locale* locale) {
  if (locale != nullptr && std::find(locales_.begin(), locales_.end(), Handle<Locale>(locale)) == locales_.end())
    return false;
  selected_ = locale;
  return true;
}

bool Localization::select(std::string_view codeOrPath) {
  Locale* locale = find(codeOrPath);
  // A failed lookup must stop here: passing its null on would clear the selection.
  return locale != nullptr && select(locale);
}

Locale* Localization::selected() const { return selected_.get(); }

std::string Localization::selectedCode() const {
  const Locale* locale = selected();
  return locale != nullptr ? locale->code : std::string();
}

Locale* Localization::startupLocale() const {
  if (Locale* chosen = startup_.get()) return chosen;
  for (const Handle<Locale>& locale : locales_)
    if (Locale* l = locale.get()) return l;
  return nullptr;
}

void Localization::createSettings() {
  hasSettings_ = true;
  sceneLoaded_ = false;
  if (selected() == nullptr) select(startupLocale());
}

void Localization::endFrame() {
  if (!hasSettings_ && sceneLoaded_) createSettings();
  sceneLoaded_ = false;
}

} // namespace zoq
