#pragma once
// Colours beyond the linear float `Color` of core/math.hpp: 8-bit colours, sRGB transfer
// functions, the approximate colour equality, colour arithmetic, text forms and the HTML colour
// parser. See docs/rendering.md.

#include "zoq/engine/core/math.hpp"
#include "zoq/engine/reflect/reflection.hpp"

#include <cstdint>
#include <string>
#include <string_view>

namespace zoq {

/// An RGBA colour of 8 bits per channel.
struct Color32 {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  std::uint8_t a = 0;
  friend bool operator==(const Color32&, const Color32&) = default;
};

// Colour arithmetic works on all four channels, alpha included.
inline Color operator*(const Color& c, float k) { return {c.r * k, c.g * k, c.b * k, c.a * k}; }
inline Color operator*(float k, const Color& c) { return c * k; }
inline Color operator*(const Color& x, const Color& y) { return {x.r * y.r, x.g * y.g, x.b * y.b, x.a * y.a}; }
inline Color operator+(const Color& x, const Color& y) { return {x.r + y.r, x.g + y.g, x.b + y.b, x.a + y.a}; }
inline Color operator-(const Color& x, const Color& y) { return {x.r - y.r, x.g - y.g, x.b - y.b, x.a - y.a}; }

namespace color {

inline constexpr Color kBlack{0.0f, 0.0f, 0.0f, 1.0f};
inline constexpr Color kWhite{1.0f, 1.0f, 1.0f, 1.0f};
inline constexpr Color kClear{0.0f, 0.0f, 0.0f, 0.0f};

/// Each channel divided by 255.
inline Color toColor(const Color32& c) {
  return {static_cast<float>(c.r) / 255.0f, static_cast<float>(c.g) / 255.0f, static_cast<float>(c.b) / 255.0f,
          static_cast<float>(c.a) / 255.0f};
}
/// Each channel clamped to 0..1, times 255, rounded to the nearest integer.
Color32 toColor32(const Color& c);

/// The standard sRGB transfer functions of one channel value. Negative values mirror the curve
/// (extended sRGB: f(−v) = −f(v)); values above 1 follow the same curve; 1 maps to exactly 1.
float linearToGamma(float value);
float gammaToLinear(float value);
/// The same on r, g and b; alpha is kept.
Color linearToGamma(const Color& c);
Color gammaToLinear(const Color& c);

/// The engine's colour equality: true when the squared distance between the two colours as
/// 4-vectors (alpha included) is below 1e-10, so values that differ by rounding compare equal.
bool approximately(const Color& a, const Color& b);

/// "RGBA(1.000, 0.500, 0.000, 1.000)": each channel with three decimals.
std::string toString(const Color& c);
/// "RGBA(255, 128, 0, 255)".
std::string toString(const Color32& c);
/// "FF8000" (upper case, no "#").
std::string toHtmlRGB(const Color& c);
/// "FF8000FF".
std::string toHtmlRGBA(const Color& c);

/// Parses an HTML colour: "#RGB", "#RRGGBB", "#RGBA", "#RRGGBBAA" (hex digits in either case; a
/// short form doubles each digit, a form without alpha gives alpha 255) or one of the names listed
/// in docs/rendering.md (lower case only: red, cyan, blue, darkblue, lightblue, purple, yellow,
/// lime, fuchsia, white, silver, grey, gray, black, orange, brown, maroon, green, olive, navy, teal,
/// aqua, magenta). On failure returns false and sets every channel to 0.
bool parseHtmlColor(std::string_view text, Color32& out);
bool parseHtmlColor(std::string_view text, Color& out);

} // namespace color

/// 8-bit colours are written [r, g, b, a] with integers 0..255 (alpha may be left out: 255), or as
/// an HTML colour text ("#FF8000", "orange"); a text that does not parse is a content error.
template <>
struct Codec<Color32> : PlainCopy<Color32> {
  static constexpr const char* kind = "color32";
  static void read(ReadContext& c, const JsonElement& e, Color32& v);
  static void write(WriteContext& c, JsonWriter& w, const Color32& v);
};

} // namespace zoq
