/*
 * Checks key, button and axis names against fixed tables and hands back the table's own spelling,
 * or an empty view when the name is unknown. The returned views point at string literals, so they
 * stay valid after the caller's argument is gone. Keys match in either case; button and axis names
 * must match exactly.
 */
#include "zoq/engine/input/input.hpp"

#include <algorithm>
#include <array>
#include <cctype>

namespace zoq {
namespace {

// Sorted, for a binary search.
constexpr std::array<std::string_view, 77> kKeys{
    "0", "1", "2", "3", "4", "5", "6", "7", "8", "9",
    "a", "b", "backspace", "c", "d", "down", "e", "end", "escape", "f",
    "f1", "f10", "f11", "f12", "f2", "f3", "f4", "f5", "f6", "f7",
    "f8", "f9", "g", "h", "home", "i", "j", "k", "keypad 0", "keypad 1", "keypad 2", "keypad 3", "keypad 4",
    "keypad 5", "keypad 6", "keypad 7", "keypad 8", "keypad 9", "l", "left",
    "left alt", "left ctrl", "left shift", "m", "n", "o", "p", "page down", "page up", "q",
    "r", "return", "right", "right alt", "right ctrl", "right shift", "s", "space", "t", "tab",
    "u", "up", "v", "w", "x", "y", "z"
};

constexpr std::array<std::string_view, 8> kButtons{"Start", "One", "Two", "Three", "Four", "PrimaryIndexTrigger",
                                                   "PrimaryHandTrigger", "PrimaryThumbstick"};
constexpr std::array<std::string_view, 4> kAxes{"PrimaryIndexTrigger", "PrimaryHandTrigger", "SecondaryIndexTrigger",
                                                "SecondaryHandTrigger"};

// A linear scan, so these tables need no order, unlike kKeys.
template <std::size_t N>
std::string_view findIn(const std::array<std::string_view, N>& names, std::string_view name) {
  for (std::string_view known : names)
    if (known == name) return known;
  return {};
}

} // namespace

std::string_view Input::knownKey(std::string_view key) {
  // Longer names would overrun the buffer below; the longest entry, "right shift", has 11
  // characters, so none is lost.
  if (key.size() > 16) return {};
  std::array<char, 16> lower{};
  for (std::size_t i = 0; i < key.size(); ++i)
    lower[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(key[i])));
  const std::string_view name(lower.data(), key.size());
  // lower_bound gives the first entry not less than the name, which may be a different key: "pa"
  // lands on "page down". Hence the equality test.
  const auto found = std::lower_bound(kKeys.begin(), kKeys.end(), name);
  return found != kKeys.end() && *found == name ? *found : std::string_view{};
}

std::string_view Headset::knownButton(std::string_view button) { return findIn(kButtons, button); }

std::string_view Headset::knownAxis(std::string_view axis) { return findIn(kAxes, axis); }

} // namespace zoq
