/*
 * Produces numbers, points, rotations and colours from one seeded stream. All of them draw through
 * next(), so the results depend on the seed and on the exact order of calls.
 */
#include "zoq/engine/core/random.hpp"

#include <cmath>

namespace zoq {

// PCG32 (XSH-RR): small, fast, and fully specified, so sequences never depend on the platform.
void Random::setSeed(std::uint64_t seed) {
  seed_ = seed;
  state_ = 0;
  // The increment must be odd for the generator to reach its full period.
  increment_ = (seed << 1u) | 1u;
  next();
  state_ += 0x853c49e6748fea9bULL ^ seed;
  next();
}

std::uint32_t Random::next() {
  const std::uint64_t old = state_;
  state_ = old * 6364136223846793005ULL + increment_;
  const auto xorshifted = static_cast<std::uint32_t>(((old >> 18u) ^ old) >> 27u);
  const auto rot = static_cast<std::uint32_t>(old >> 59u);
  // Rotates right by rot. The mask turns the left shift into 0 when rot is 0, since shifting by 32
  // is undefined.
  return (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
}

float Random::value() {
  // 24 random bits over 2^24 - 1 steps: both 0 and 1 can come out.
  return static_cast<float>(next() >> 8u) / 16777215.0f;
}

float Random::range(float min, float max) { return min + (max - min) * value(); }

int Random::range(int min, int max) {
  // max is exclusive, so range(0, 3) gives 0, 1 or 2; an empty range returns min without a draw.
  if (max <= min) return min;
  const auto span = static_cast<std::uint64_t>(static_cast<std::int64_t>(max) - min);
  // Rejection keeps every value equally likely.
  const std::uint64_t limit = (std::uint64_t{1} << 32u) - ((std::uint64_t{1} << 32u) % span);
  // For a span of 3 the limit is 4294967295, so only that single draw is repeated.
  std::uint64_t draw = next();
  while (draw >= limit) draw = next();
  return static_cast<int>(min + static_cast<std::int64_t>(draw % span));
}

Vector2 Random::insideUnitCircle() {
  for (;;) {
    // Braces evaluate left to right, which fixes x as the first draw.
    const Vector2 p{range(-1.0f, 1.0f), range(-1.0f, 1.0f)};
    if (p.x * p.x + p.y * p.y <= 1.0f) return p;
  }
}

Vector3 Random::insideUnitSphere() {
  for (;;) {
    const Vector3 p{range(-1.0f, 1.0f), range(-1.0f, 1.0f), range(-1.0f, 1.0f)};
    if (p.x * p.x + p.y * p.y + p.z * p.z <= 1.0f) return p;
  }
}

Quaternion Random::rotationUniform() {
  // Shoemake's method: uniform over the rotation group.
  const float u1 = value();
  const float u2 = value() * 6.2831853f;
  const float u3 = value() * 6.2831853f;
  const float a = std::sqrt(1.0f - u1);
  const float b = std::sqrt(u1);
  return glm::normalize(Quaternion(a * std::cos(u2), a * std::sin(u2), b * std::sin(u3), b * std::cos(u3)));
}

Color Random::colorHSV(float hueMin, float hueMax, float saturationMin, float saturationMax, float valueMin,
                       float valueMax) {
  // Drawn into locals because the evaluation order of function arguments is unspecified.
  const float h = range(hueMin, hueMax);
  const float s = range(saturationMin, saturationMax);
  const float v = range(valueMin, valueMax);
  return math::hsvToRgb(h, s, v, 1.0f);
}

} // namespace zoq
