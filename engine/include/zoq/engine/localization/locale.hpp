#pragma once
// A locale: one language (and region) the story can be shown in, as an asset.
//
// File: {"type": "zoq::Locale", "code": "fr-CA", "displayName": "French (Canada)"}
//
// Two locales are the same locale when they are the same asset; their codes are only read where a
// language has to be recognised from its code (translations keyed by language).

#include "zoq/engine/assets/asset.hpp"

#include <string>

namespace zoq {

class Locale final : public Asset {
  ZOQ_OBJECT(Locale, Asset)
public:
  Locale() = default;
  Locale(std::string code, std::string displayName);

  /// Identifier code: a language ("fr"), optionally with a region ("fr-CA").
  std::string code;
  /// Name shown to people; the asset's own name is this name.
  std::string displayName;

  /// The text form used in logs: "French (fr)"; just the code when the display name is empty or
  /// is the code itself.
  [[nodiscard]] std::string text() const;
  /// The text form of a locale that may be absent ("" for none).
  static std::string textOf(const Locale* locale) { return locale != nullptr ? locale->text() : std::string(); }

  /// The code must be non-empty and made of letters, digits, '-' and '_'; a missing display name
  /// becomes the code. The asset is then named by its display name.
  void validateContent(ReadContext& context) override;
};

} // namespace zoq
