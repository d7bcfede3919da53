#pragma once
// World-space collider shapes and the geometry of ray casts and overlap tests on them.
// Internal to the engine library.

#include "zoq/engine/core/math.hpp"

#include <cstdint>

namespace zoq {
class Collider;
}

namespace zoq::detail {

enum class ShapeKind : std::uint8_t { None, Sphere, Box, Capsule };

struct WorldShape {
  ShapeKind kind = ShapeKind::None; // None: degenerate (zero scale), never hit, never overlaps
  Vector3 center{0.0f};             // every kind
  float radius = 0.0f;              // sphere, capsule
  Vector3 axes[3]{};                // box: orthonormal axes
  Vector3 half{0.0f};               // box: half extents along `axes`
  Vector3 p0{0.0f};                 // capsule: ends of the inner segment
  Vector3 p1{0.0f};
  Vector3 boundsMin{0.0f}; // world axis-aligned bounds
  Vector3 boundsMax{0.0f};
};

/// The collider's shape at its transform's current world pose.
WorldShape worldShape(const Collider& collider);

/// What a collider's world shape is made from besides its transform's world pose: its kind and
/// its own fields. Equal inputs and an equal world pose stamp give the same shape.
struct ShapeInputs {
  const void* kind = nullptr; // the collider's type
  Vector3 center{0.0f};
  Vector3 size{0.0f};
  float radius = 0.0f;
  float height = 0.0f;
  int direction = 0;
  friend bool operator==(const ShapeInputs&, const ShapeInputs&) = default;
};
ShapeInputs shapeInputs(const Collider& collider);

bool boundsOverlap(const WorldShape& a, const WorldShape& b);
/// Touching counts as overlapping.
bool overlap(const WorldShape& a, const WorldShape& b);

/// Entry distance along the unit direction `dir` within `maxDistance`, and the normal there.
/// False when the ray misses, or starts inside the shape.
bool raycast(const WorldShape& shape, const Vector3& origin, const Vector3& dir, float maxDistance, float& distance,
             Vector3& normal);

} // namespace zoq::detail
