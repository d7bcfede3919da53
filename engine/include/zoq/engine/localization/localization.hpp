#pragma once
// The localization package: the project's locales, the selected one, the start-up choice and the
// settings instance.
//
// Locales are `Locale` assets, compared as assets. The settings instance does not exist when a
// world starts: the package creates it at the end of a frame in which a scene finished loading
// (World::step calls `endFrame`), and only then makes its start-up choice when no locale is
// selected. A restart drops it; it is created again once the next scene has loaded, so whatever
// waits for the package really waits. Selecting a locale notifies nobody: what follows the locale
// reads it when it is loaded or enabled. See docs/localization.md.

#include "zoq/engine/core/object.hpp"
#include "zoq/engine/localization/locale.hpp"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zoq {

class Localization {
public:
  Localization();
  ~Localization();
  Localization(const Localization&) = delete;
  Localization& operator=(const Localization&) = delete;

  /// The locales a selection may name, in the project's order. Clears a selection that is not
  /// among them.
  void setLocales(std::vector<Locale*> locales);
  /// Lists locales known by code alone, made and owned by the package (tests, projects that list
  /// bare codes).
  void setLocaleCodes(const std::vector<std::string>& codes);
  /// A locale made and owned by the package (not listed until passed to setLocales).
  Locale* makeLocale(std::string code, std::string displayName = {});
  /// The listed locales that still exist.
  [[nodiscard]] std::vector<Locale*> locales() const;
  /// The listed locale with this code (without regard to case) or asset path, or null.
  [[nodiscard]] Locale* find(std::string_view codeOrPath) const;

  /// Makes a listed locale (or null) the selected one. Returns false, changing nothing, when the
  /// locale is not listed.
  bool select(Locale* locale);
  /// The same by code or asset path.
  bool select(std::string_view codeOrPath);
  void clearSelection() { selected_ = nullptr; }
  /// The selected locale, or null.
  [[nodiscard]] Locale* selected() const;
  /// The selected locale's code ("" when none is selected).
  [[nodiscard]] std::string selectedCode() const;

  /// The locale chosen when the settings are created and none is selected: set at start-up from
  /// the command line or the project; when null the first listed locale.
  void setStartupLocale(Locale* locale) { startup_ = locale; }
  [[nodiscard]] Locale* startupLocale() const;

  /// Whether the settings instance exists. Readers that need it wait while it does not.
  [[nodiscard]] bool hasSettings() const { return hasSettings_; }
  /// Drops the settings (a restart does, so that the next scenes start afresh); the selection stays.
  void dropSettings() { hasSettings_ = false; }
  /// Creates the settings now, then selects the start-up locale if no locale is selected.
  void createSettings();

  /// Frame hooks, called by the world: a scene finished loading; the frame ends (creates the
  /// settings when they are missing and a scene has loaded since).
  void sceneLoaded() { sceneLoaded_ = true; }
  void endFrame();

private:
  std::vector<Handle<Locale>> locales_;
  std::vector<std::unique_ptr<Locale>> owned_;
  Handle<Locale> selected_;
  Handle<Locale> startup_;
  bool hasSettings_ = false;
  bool sceneLoaded_ = false;
};

} // namespace zoq
