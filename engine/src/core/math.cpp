#include "zoq/engine/core/math.hpp"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

namespace zoq::math {
namespace {
constexpr float kDegToRad = 0.017453292519943295f;
constexpr float kRadToDeg = 57.29577951308232f;

float wrapDegrees(float degrees) {
  float d = std::fmod(degrees, 360.0f);
  if (d < 0.0f) d += 360.0f;
  // fmod of a value just below 0 can round to exactly 360.
  if (d >= 360.0f) d -= 360.0f;
  return d == 0.0f ? 0.0f : d; // no negative zero

}
} // namespace

Quaternion angleAxis(float degrees, const Vector3& axis) {
  return glm::angleAxis(degrees * kDegToRad, glm::normalize(axis));
}

Quaternion lookRotation(const Vector3& direction, const Vector3& upwards) {
  const float length = glm::length(direction);
  if (!(length > 1e-12f)) return identity();
  const Vector3 f = direction / length;
  Vector3 r = glm::cross(upwards, f);
  if (!(glm::length(r) > 1e-6f)) {
    // Looking straight along the up direction: any heading will do, take the world's forward as up.
    r = glm::cross(math::forward, f);
    if (!(glm::length(r) > 1e-6f)) r = glm::cross(math::up, f);
  }
  r = glm::normalize(r);
  const Vector3 u = glm::cross(f, r);
  glm::mat3 m(1.0f);
  m[0] = r; // columns: the rotated right, up and forward axes
  m[1] = u;
  m[2] = f;
  return glm::normalize(glm::quat_cast(m));
}

Quaternion euler(const Vector3& degrees) {
  // Applied Z first, then X, then Y: q = qy * qx * qz.
  return angleAxis(degrees.y, up) * angleAxis(degrees.x, right) * angleAxis(degrees.z, forward);
}

Vector3 eulerAngles(const Quaternion& rotation) {
  // For R = Ry * Rx * Rz (row r, column c): R[1][2] = -sin x, R[0][2] = sin y cos x,
  // R[2][2] = cos y cos x, R[1][0] = cos x sin z, R[1][1] = cos x cos z.
  const glm::mat3 m = glm::mat3_cast(glm::normalize(rotation)); // m[column][row]
  const float m12 = m[2][1];
  const float sx = std::clamp(-m12, -1.0f, 1.0f);
  float x = std::asin(sx);
  float y = 0.0f;
  float z = 0.0f;
  if (std::abs(sx) < 0.9999f) {
    y = std::atan2(m[2][0], m[2][2]);
    z = std::atan2(m[0][1], m[1][1]);
  } else {
    // Gimbal lock: Y and Z turn about the same axis; put it all in Y.
    y = std::atan2(-m[0][2], m[0][0]);
  }
  return {wrapDegrees(x * kRadToDeg), wrapDegrees(y * kRadToDeg), wrapDegrees(z * kRadToDeg)};
}

float lerp(float a, float b, float t) { return a + (b - a) * t; }

Color lerp(const Color& a, const Color& b, float t) {
  return {lerp(a.r, b.r, t), lerp(a.g, b.g, t), lerp(a.b, b.b, t), lerp(a.a, b.a, t)};
}

float clamp01(float value) { return std::clamp(value, 0.0f, 1.0f); }

Color hsvToRgb(float h, float s, float v, float alpha) {
  h = h - std::floor(h);
  s = clamp01(s);
  const float sector = h * 6.0f;
  const int i = static_cast<int>(std::floor(sector)) % 6;
  const float f = sector - std::floor(sector);
  const float p = v * (1.0f - s);
  const float q = v * (1.0f - s * f);
  const float t = v * (1.0f - s * (1.0f - f));
  switch (i) {
  case 0: return {v, t, p, alpha};
  case 1: return {q, v, p, alpha};
  case 2: return {p, v, t, alpha};
  case 3: return {p, q, v, alpha};
  case 4: return {t, p, v, alpha};
  default: return {v, p, q, alpha};
  }
}

} // namespace zoq::math
