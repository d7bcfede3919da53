#pragma once
// The localization facade: the project's locales, the selected one, and whether the localization
// settings exist.
//
// A locale is known by the text the project lists it under: a code ("fr") or the path of a locale
// asset whose file name is the code ("locales/fr.json"). Codes compare without regard to case.
// Selecting a locale notifies nobody: what follows the locale reads it when it is loaded or enabled.

#include <string>
#include <string_view>
#include <vector>

namespace zoq {

class Localization {
public:
  /// The locales a selection may name, as the project lists them. Clears a selection that is no
  /// longer listed.
  void setLocales(std::vector<std::string> locales);
  [[nodiscard]] const std::vector<std::string>& locales() const { return locales_; }
  /// Position in `locales()` of a code or an entry's own text (case-insensitive), or -1.
  [[nodiscard]] int indexOf(std::string_view codeOrEntry) const;

  /// Makes a listed locale the selected one. Returns false, changing nothing, when it is not listed.
  /// While no locale is listed any non-empty code is accepted as it is.
  bool select(std::string_view codeOrEntry);
  void clearSelection() { selected_.clear(); }
  /// The selected locale's entry as listed ("" when none is selected).
  [[nodiscard]] const std::string& selected() const { return selected_; }
  /// The selected locale's code ("fr" for "locales/fr.json"; "" when none is selected).
  [[nodiscard]] std::string selectedCode() const { return codeOf(selected_); }

  /// Whether the localization settings exist. Readers that need them wait while they do not.
  [[nodiscard]] bool hasSettings() const { return hasSettings_; }
  /// Drops the settings (a restart does, so that the next scenes start afresh); the selection stays.
  void dropSettings() { hasSettings_ = false; }
  void createSettings() { hasSettings_ = true; }

  /// The code of a listed entry: its file name without folders and extension.
  static std::string codeOf(std::string_view entry);

private:
  std::vector<std::string> locales_;
  std::string selected_;
  bool hasSettings_ = true;
};

} // namespace zoq
