#pragma once
// Math types and the engine's rotation convention.
//
// Coordinates are Y-up and left-handed, forward is +Z. Euler angles are in degrees and are applied
// Z first, then X, then Y (so the rotation is Ry * Rx * Rz).

#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

namespace zoq {

using Vector2 = glm::vec2;
using Vector3 = glm::vec3;
using Vector4 = glm::vec4;
using Quaternion = glm::quat;
using Matrix4 = glm::mat4;

/// Linear RGBA colour, components nominally in 0..1 (HDR values may exceed 1).
struct Color {
  float r = 0.0f;
  float g = 0.0f;
  float b = 0.0f;
  float a = 1.0f;
  friend bool operator==(const Color&, const Color&) = default;
};

namespace math {

inline constexpr Vector3 right{1.0f, 0.0f, 0.0f};
inline constexpr Vector3 up{0.0f, 1.0f, 0.0f};
inline constexpr Vector3 forward{0.0f, 0.0f, 1.0f};

inline Quaternion identity() { return {1.0f, 0.0f, 0.0f, 0.0f}; }

/// Rotation from Euler angles in degrees (Z, then X, then Y).
Quaternion euler(const Vector3& degrees);
/// Euler angles in degrees of a rotation, each in [0, 360).
Vector3 eulerAngles(const Quaternion& rotation);
/// Rotation of `degrees` about `axis` (normalised here).
Quaternion angleAxis(float degrees, const Vector3& axis);
/// Rotation whose forward (+Z) points along `direction` and whose up is as close to `upwards` as
/// that allows. A zero `direction` gives the identity; a `direction` along `upwards` keeps the heading
/// turn only (the up direction is then taken from the forward axis of the world).
Quaternion lookRotation(const Vector3& direction, const Vector3& upwards = up);

Color lerp(const Color& a, const Color& b, float t);
float lerp(float a, float b, float t);
float clamp01(float value);

/// Colour from hue, saturation and value, each in 0..1.
Color hsvToRgb(float h, float s, float v, float alpha = 1.0f);

} // namespace math
} // namespace zoq
