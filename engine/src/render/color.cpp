/*
 * Converts colours between float and 8-bit channels, between linear and gamma space, and to and
 * from text. Parsing and printing meet in the 8-bit form: HTML text is parsed to bytes first and
 * then widened to floats, and floats are rounded to bytes before they are printed as hex. The JSON
 * codec at the end uses the same parser for strings and also accepts plain arrays.
 */
#include "zoq/engine/render/color.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <utility>

namespace zoq {
namespace color {

namespace {

// Clamps to the range 0 to 1, then rounds to the nearest step, so 0.5 becomes 127.5 and then 128.
std::uint8_t toByte(float value) {
  if (!(value > 0.0f)) return 0; // also NaN
  if (value >= 1.0f) return 255;
  return static_cast<std::uint8_t>(std::lround(value * 255.0f));
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The size must match the number of entries: too many do not compile, and too few leave entries
// with empty names at the end. Names are lower case and matched exactly. Note that "lime" is the
// full green and "green" the half-bright one.
constexpr std::array<std::pair<std::string_view, Color32>, 23> kNames{{
    {"red", {255, 0, 0, 255}},        {"cyan", {0, 255, 255, 255}},      {"blue", {0, 0, 255, 255}},
    {"darkblue", {0, 0, 160, 255}},   {"lightblue", {173, 216, 230, 255}}, {"purple", {128, 0, 128, 255}},
    {"yellow", {255, 255, 0, 255}},   {"lime", {0, 255, 0, 255}},        {"fuchsia", {255, 0, 255, 255}},
    {"white", {255, 255, 255, 255}},  {"silver", {192, 192, 192, 255}},  {"grey", {128, 128, 128, 255}},
    {"gray", {128, 128, 128, 255}},   {"black", {0, 0, 0, 255}},         {"orange", {255, 165, 0, 255}},
    {"brown", {165, 42, 42, 255}},    {"maroon", {128, 0, 0, 255}},      {"green", {0, 128, 0, 255}},
    {"olive", {128, 128, 0, 255}},    {"navy", {0, 0, 128, 255}},        {"teal", {0, 128, 128, 255}},
    {"aqua", {0, 255, 255, 255}},     {"magenta", {255, 0, 255, 255}},
}};

std::string hex(const Color32& c, bool alpha) {
  // Room for eight hex digits and the terminating zero.
  char text[9];
  if (alpha) {
    std::snprintf(text, sizeof text, "%02X%02X%02X%02X", c.r, c.g, c.b, c.a);
  } else {
    std::snprintf(text, sizeof text, "%02X%02X%02X", c.r, c.g, c.b);
  }
  return text;
}

} // namespace

// Channels are scaled as they stand, with no gamma step, and values above 1 are cut to 255.
Color32 toColor32(const Color& c) { return {toByte(c.r), toByte(c.g), toByte(c.b), toByte(c.a)}; }

// In double, so that 1 maps to exactly 1 both ways (an intensity of 1 keeps a colour as it is).
// Negative values mirror the curve (extended sRGB), so the functions stay odd and monotonic.
float linearToGamma(float value) {
  if (value < 0.0f) return -linearToGamma(-value);
  if (!(value > 0.0f)) return value; // 0 (and NaN) as they are
  const double v = value;
  // Near black the curve is a straight line, so 0.001 gives 0.01292; above that it is a power
  // curve, and 0.5 gives about 0.735.
  if (v <= 0.0031308) return static_cast<float>(v * 12.92);
  return static_cast<float>(1.055 * std::pow(v, 1.0 / 2.4) - 0.055);
}

float gammaToLinear(float value) {
  if (value < 0.0f) return -gammaToLinear(-value);
  if (!(value > 0.0f)) return value;
  const double v = value;
  // The limit is the other one seen from the gamma side: 0.04045 / 12.92 is about 0.0031308, so
  // both directions switch at the same point.
  if (v <= 0.04045) return static_cast<float>(v / 12.92);
  return static_cast<float>(std::pow((v + 0.055) / 1.055, 2.4));
}

// Alpha is coverage and not light, so it passes through unchanged.
Color linearToGamma(const Color& c) { return {linearToGamma(c.r), linearToGamma(c.g), linearToGamma(c.b), c.a}; }
Color gammaToLinear(const Color& c) { return {gammaToLinear(c.r), gammaToLinear(c.g), gammaToLinear(c.b), c.a}; }

// Compares the squared distance over all four channels, which means a distance below 0.00001. A
// NaN in either colour makes the result false.
bool approximately(const Color& a, const Color& b) {
  const float dr = a.r - b.r;
  const float dg = a.g - b.g;
  const float db = a.b - b.b;
  const float da = a.a - b.a;
  return dr * dr + dg * dg + db * db + da * da < 1e-10f;
}

std::string toString(const Color& c) {
  // Ordinary values fit easily; huge ones are cut off by snprintf and cannot overrun the buffer.
  char text[96];
  std::snprintf(text, sizeof text, "RGBA(%.3f, %.3f, %.3f, %.3f)", static_cast<double>(c.r),
                static_cast<double>(c.g), static_cast<double>(c.b), static_cast<double>(c.a));
  return text;
}

std::string toString(const Color32& c) {
  char text[48];
  std::snprintf(text, sizeof text, "RGBA(%d, %d, %d, %d)", c.r, c.g, c.b, c.a);
  return text;
}

// The result has no leading '#', so one must be added before parseHtmlColor can read it back.
std::string toHtmlRGB(const Color& c) { return hex(toColor32(c), false); }
std::string toHtmlRGBA(const Color& c) { return hex(toColor32(c), true); }

// Accepts a colour name, or '#' with 3, 4, 6 or 8 hex digits of either case. The output is reset
// first, so a failed parse never leaves the caller's old colour in place.
bool parseHtmlColor(std::string_view text, Color32& out) {
  out = Color32{};
  if (text.empty()) return false;
  if (text.front() != '#') {
    for (const auto& [name, value] : kNames) {
      if (name == text) {
        out = value;
        return true;
      }
    }
    return false;
  }
  const std::string_view digits = text.substr(1);
  const std::size_t n = digits.size();
  if (n != 3 && n != 4 && n != 6 && n != 8) return false;
  int values[8]{};
  for (std::size_t i = 0; i < n; ++i) {
    values[i] = hexDigit(digits[i]);
    if (values[i] < 0) return false;
  }
  // Opaque unless the text has alpha digits, as with 3 or 6 digits.
  std::uint8_t channels[4]{0, 0, 0, 255};
  if (n <= 4) {
    // Multiplying by 17 doubles the digit, so #f80 reads as ff8800, which is 255, 136, 0.
    for (std::size_t i = 0; i < n; ++i) channels[i] = static_cast<std::uint8_t>(values[i] * 17);
  } else {
    // Two digits make one channel: in #FFA500 the pair A5 gives 10 * 16 + 5 = 165.
    for (std::size_t i = 0; i < n / 2; ++i) channels[i] = static_cast<std::uint8_t>(values[2 * i] * 16 + values[2 * i + 1]);
  }
  out = Color32{channels[0], channels[1], channels[2], channels[3]};
  return true;
}

// On failure the output is transparent black.
bool parseHtmlColor(std::string_view text, Color& out) {
  Color32 c;
  const bool ok = parseHtmlColor(text, c);
  out = ok ? toColor(c) : Color{0.0f, 0.0f, 0.0f, 0.0f};
  return ok;
}

} // namespace color

void Codec<Color32>::read(ReadContext& c, const JsonElement& e, Color32& v) {
  if (json::kindOf(e) == json::Kind::String) {
    const std::string_view text = json::readStringView(c, e);
    if (!color::parseHtmlColor(text, v)) c.fail("\"" + std::string(text) + "\" is not an HTML colour");
    return;
  }
  // An array of three leaves alpha at 255.
  std::uint8_t rgba[4]{0, 0, 0, 255};
  std::size_t count = 0;
  json::readArray(
      c, e,
      [&](std::size_t n) {
        // The limit of four also keeps the index i inside rgba.
        if (n != 3 && n != 4) c.fail("an 8-bit colour is [r, g, b] or [r, g, b, a]");
        count = n;
      },
      [&](std::size_t i, const JsonElement& item) { Codec<std::uint8_t>::read(c, item, rgba[i]); });
  (void)count;
  v = Color32{rgba[0], rgba[1], rgba[2], rgba[3]};
}

// Writes four numbers whatever form was read, so "red" comes back as [255, 0, 0, 255].
void Codec<Color32>::write(WriteContext&, JsonWriter& w, const Color32& v) {
  w.beginArray();
  w.value(static_cast<int>(v.r));
  w.value(static_cast<int>(v.g));
  w.value(static_cast<int>(v.b));
  w.value(static_cast<int>(v.a));
  w.endArray();
}

} // namespace zoq
