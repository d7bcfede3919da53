#pragma once
// Number texts of the story's read-outs and log lines.

#include <string>

namespace zoq::game {

/// Fixed-point text with `decimals` decimals ("F2" for two): rounded half away from zero on the
/// shortest decimal form that reads back as the same value, so 12.345 gives "12.35" although the
/// nearest double lies a little below it. A value that rounds to zero has no minus sign; NaN and
/// infinities give "NaN", "Infinity" and "-Infinity".
std::string formatFixed(double value, int decimals);
/// The same for a single-precision value, rounded on its own shortest form.
std::string formatFixed(float value, int decimals);

/// The shortest text that reads back as the same value: "12.5", "0", "1e+20".
std::string formatGeneral(double value);

} // namespace zoq::game
