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

std::string Localization::codeOf(std::string_view entry) {
  const std::size_t slash = entry.find_last_of("/\\");
  if (slash != std::string_view::npos) entry.remove_prefix(slash + 1);
  const std::size_t dot = entry.find('.');
  if (dot != std::string_view::npos && dot > 0) entry = entry.substr(0, dot);
  return std::string(entry);
}

void Localization::setLocales(std::vector<std::string> locales) {
  locales_ = std::move(locales);
  if (!selected_.empty() && indexOf(selected_) < 0 && !locales_.empty()) selected_.clear();
}

int Localization::indexOf(std::string_view codeOrEntry) const {
  for (std::size_t i = 0; i < locales_.size(); ++i) {
    if (equalsNoCase(locales_[i], codeOrEntry) || equalsNoCase(codeOf(locales_[i]), codeOrEntry))
      return static_cast<int>(i);
  }
  return -1;
}

bool Localization::select(std::string_view codeOrEntry) {
  if (locales_.empty()) {
    if (codeOrEntry.empty()) return false;
    selected_ = std::string(codeOrEntry);
    return true;
  }
  const int index = indexOf(codeOrEntry);
  if (index < 0) return false;
  selected_ = locales_[static_cast<std::size_t>(index)];
  return true;
}

} // namespace zoq
