/*
 * Turns floating-point numbers into text, either with a fixed number of decimals or in the
 * shortest form. For the fixed form, to_chars supplies the shortest digits that read back as the
 * same value, parseScientific splits them into digits and exponent, and fixedFromDecimal rounds
 * those decimal digits, halves away from zero. So 2.675 at two decimals gives 2.68, although the
 * stored double lies slightly below 2.675.
 */
#include "zoq/game/story/number_format.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>
#include <system_error>

namespace zoq::game {

namespace {

/// `digits` × 10^(exponent - digits.size() + 1) is the magnitude: the scientific form d.ddd e±x.
struct Decimal {
  std::string digits;
  int exponent = 0;
};

// The text must contain an 'e', as finite scientific output does; 1.25e-03 becomes digits 125 and
// exponent -3.
Decimal parseScientific(std::string_view text) {
  Decimal d;
  const std::size_t e = text.find('e');
  for (std::size_t i = 0; i < e; ++i)
    if (text[i] != '.') d.digits.push_back(text[i]);
  int exponent = 0;
  std::string_view rest = text.substr(e + 1);
  // from_chars does not accept a leading plus sign and would leave the exponent at 0.
  if (!rest.empty() && rest.front() == '+') rest.remove_prefix(1);
  std::from_chars(rest.data(), rest.data() + rest.size(), exponent);
  d.exponent = exponent;
  return d;
}

std::string fixedFromDecimal(Decimal d, bool negative, int decimals) {
  if (decimals < 0) decimals = 0;
  // Digits before the decimal point; may be zero or negative for values below 1.
  int whole = d.exponent + 1;
  std::string& digits = d.digits;
  const int keep = whole + decimals; // digits that survive the rounding
  // Even the first digit lies past the rounding place, so the value is under half a unit: 0.009 at
  // one decimal has keep -1 and gives 0.0.
  if (keep < 0) {
    digits.clear();
  } else if (static_cast<std::size_t>(keep) < digits.size()) {
    // With keep 0 the first digit itself decides: 0.05 at one decimal rounds up from an empty
    // digit string, the carry inserts a 1, and the result is 0.1.
    const bool up = digits[static_cast<std::size_t>(keep)] >= '5';
    digits.resize(static_cast<std::size_t>(keep));
    if (up) {
      std::size_t i = digits.size();
      for (; i > 0; --i) {
        if (digits[i - 1] != '9') {
          ++digits[i - 1];
          break;
        }
        digits[i - 1] = '0';
      }
      if (i == 0) { // carried past the first digit: 9.99 -> 10.0
        digits.insert(digits.begin(), '1');
        ++whole;
      }
    }
  }

  // Lay the digits out on the positions whole-1 ... -decimals.
  std::string out;
  bool nonZero = false;
  const auto digitAt = [&](int position) -> char { // position 0 is the first digit
    if (position < 0 || static_cast<std::size_t>(position) >= digits.size()) return '0';
    return digits[static_cast<std::size_t>(position)];
  };
  if (whole <= 0) {
    out.push_back('0');
  } else {
    for (int i = 0; i < whole; ++i) out.push_back(digitAt(i));
  }
  if (decimals > 0) {
    out.push_back('.');
    for (int i = 0; i < decimals; ++i) out.push_back(digitAt(whole + i));
  }
  for (char c : out)
    if (c >= '1' && c <= '9') nonZero = true;
  // The sign depends on the rounded text, so -0.004 at two decimals gives 0.00.
  if (negative && nonZero) out.insert(out.begin(), '-');
  return out;
}

// Keeping the argument's own type matters: 0.1f yields the single digit 1, while widening it to
// double first would bring in 0.10000000149.
template <class F>
std::string formatFixedImpl(F value, int decimals) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
  const bool negative = std::signbit(value);
  const F magnitude = std::abs(value);
  std::array<char, 64> buffer{};
  const auto result =
      std::to_chars(buffer.data(), buffer.data() + buffer.size(), magnitude, std::chars_format::scientific);
  const std::string_view text(buffer.data(), static_cast<std::size_t>(result.ptr - buffer.data()));
  return fixedFromDecimal(parseScientific(text), negative, decimals);
}

} // namespace

std::string formatFixed(double value, int decimals) { return formatFixedImpl(value, decimals); }
std::string formatFixed(float value, int decimals) { return formatFixedImpl(value, decimals); }

// Plain to_chars picks the shorter of fixed and scientific notation, so 100000 gives 1e+05.
std::string formatGeneral(double value) {
  std::array<char, 64> buffer{};
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  return std::string(buffer.data(), static_cast<std::size_t>(result.ptr - buffer.data()));
}

} // namespace zoq::game
