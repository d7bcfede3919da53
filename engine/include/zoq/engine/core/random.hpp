#pragma once
// Seeded random numbers. The generator and every distribution are our own, so a seed gives the same
// sequence on every platform and standard library.

#include "zoq/engine/core/math.hpp"

#include <cstdint>

namespace zoq {

class Random {
public:
  explicit Random(std::uint64_t seed = 0) { setSeed(seed); }

  void setSeed(std::uint64_t seed);
  [[nodiscard]] std::uint64_t seed() const { return seed_; }

  /// Raw 32 random bits.
  std::uint32_t next();
  /// In [0, 1], both ends included.
  float value();
  /// In [min, max], both ends included (either order).
  float range(float min, float max);
  /// In [min, max); returns min when max <= min.
  int range(int min, int max);
  /// A point inside (or on) the unit circle.
  Vector2 insideUnitCircle();
  /// A point inside (or on) the unit sphere.
  Vector3 insideUnitSphere();
  /// A rotation drawn uniformly over all rotations.
  Quaternion rotationUniform();
  /// Colour from hue, saturation and value drawn in the given ranges (each 0..1).
  Color colorHSV(float hueMin = 0.0f, float hueMax = 1.0f, float saturationMin = 0.0f,
                 float saturationMax = 1.0f, float valueMin = 0.0f, float valueMax = 1.0f);

private:
  std::uint64_t seed_ = 0;
  std::uint64_t state_ = 0;
  std::uint64_t increment_ = 0;
};

} // namespace zoq
