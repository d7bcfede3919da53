/*
 * Describes one locale by code and display name, and sets the object's name from the display name.
 * The constructor and validateContent both fill an empty display name from the code, so a locale
 * read from content ends up like one built directly.
 */
#include "zoq/engine/localization/locale.hpp"

#include <algorithm>
#include <cctype>

namespace zoq {

ZOQ_DEFINE_TYPE(Locale, "zoq::Locale") {
  t.field<&Locale::code>("code");
  t.field<&Locale::displayName>("displayName");
}

Locale::Locale(std::string codeValue, std::string name) : code(std::move(codeValue)), displayName(std::move(name)) {
  if (displayName.empty()) displayName = code;
  setName(displayName);
}

// Code "de" with name "German" gives "German (de)".
std::string Locale::text() const {
  if (displayName.empty() || displayName == code) return code;
  return displayName + " (" + code + ")";
}

void Locale::validateContent(ReadContext& context) {
  // all_of is true for an empty string, so emptiness needs its own test.
  const bool wellFormed = !code.empty() && std::all_of(code.begin(), code.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-' || c == '_';
  });
  if (!wellFormed) {
    ReadContext::Scope scope(context, "code");
    context.fail("a locale's code must be letters, digits, '-' or '_', and not empty");
  }
  if (displayName.empty()) displayName = code;
  setName(displayName);
}

} // namespace zoq
