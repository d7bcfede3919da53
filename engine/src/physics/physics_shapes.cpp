/*
 * Builds world-space shapes from colliders and answers two questions about them: whether two
 * shapes overlap, and where a ray enters one. worldShape bakes the transform's scale and rotation
 * into a sphere, box or capsule with bounds, and leaves the kind at None when the result is
 * degenerate, which both queries treat as no contact. An overlap query compares bounds first, then
 * runs one exact test chosen by the pair of kinds. A ray query first refuses an origin inside the
 * shape, then solves for the nearest entry by kind. Nothing is stored between calls, so results
 * depend only on the arguments.
 */
#include "physics/physics_shapes.hpp"

#include "zoq/engine/physics/physics.hpp"
#include "zoq/engine/core/transform.hpp"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

namespace zoq::detail {
namespace {

// Compared with plain lengths in some places and squared lengths in others: in
// segmentSegmentDistanceSq it makes segments shorter than about 0.001 count as points.
constexpr float kEpsilon = 1e-6f;

float maxAbs(float a, float b) { return std::max(std::abs(a), std::abs(b)); }

/// Orthonormal axes from the columns of a pose matrix (exact without shear; with shear, the
/// first axis is kept and the others are straightened). Lengths are the column lengths.
bool frameFromColumns(const glm::mat3& m, Vector3 (&axes)[3], Vector3& lengths) {
  for (int i = 0; i < 3; ++i) lengths[i] = glm::length(m[i]);
  int bad = 0;
  // The negated comparison also counts a NaN length as bad, which `length <= kEpsilon` would let
  // through.
  for (int i = 0; i < 3; ++i)
    if (!(lengths[i] > kEpsilon)) ++bad;
  // With two collapsed axes there is no plane left to derive the missing directions from.
  if (bad > 1) return false;
  // Only the copies are repaired: `lengths` keeps the measured value, so a box flattened on one
  // axis keeps a half extent of about zero there.
  std::array<Vector3, 3> c{m[0], m[1], m[2]};
  if (bad == 1) {
    // A zero scale on one axis: take that axis across the other two, keeping handedness.
    if (!(lengths[0] > kEpsilon))
      c[0] = glm::cross(c[1], c[2]);
    else if (!(lengths[1] > kEpsilon))
      c[1] = glm::cross(c[2], c[0]);
    else
      c[2] = glm::cross(c[0], c[1]);
  }
  axes[0] = glm::normalize(c[0]);
  // Removes the part of the second column that lies along the first axis. If nothing remains, the
  // columns were parallel and span no box.
  Vector3 second = c[1] - glm::dot(c[1], axes[0]) * axes[0];
  if (!(glm::length(second) > kEpsilon)) return false;
  axes[1] = glm::normalize(second);
  axes[2] = glm::cross(axes[0], axes[1]);
  // The cross product is right-handed by construction, while a mirroring scale gives a left-handed
  // matrix, so the third axis is turned to the side of its own column.
  if (glm::dot(axes[2], c[2]) < 0.0f) axes[2] = -axes[2];
  return true;
}

void sphereBounds(WorldShape& s) {
  s.boundsMin = s.center - Vector3(s.radius);
  s.boundsMax = s.center + Vector3(s.radius);
}

float pointSegmentDistanceSq(const Vector3& p, const Vector3& a, const Vector3& b) {
  const Vector3 ab = b - a;
  const float len = glm::dot(ab, ab);
  // `len` is the squared length, which makes t a fraction of the segment. A segment of zero length
  // takes t = 0 and gives the distance to `a`.
  float t = len > 0.0f ? glm::dot(p - a, ab) / len : 0.0f;
  t = std::clamp(t, 0.0f, 1.0f);
  const Vector3 d = p - (a + t * ab);
  return glm::dot(d, d);
}

/// Squared distance between segments p1-q1 and p2-q2 (closest points by clamped parameters).
float segmentSegmentDistanceSq(const Vector3& p1, const Vector3& q1, const Vector3& p2, const Vector3& q2) {
  const Vector3 d1 = q1 - p1;
  const Vector3 d2 = q2 - p2;
  const Vector3 r = p1 - p2;
  const float a = glm::dot(d1, d1);
  const float e = glm::dot(d2, d2);
  const float f = glm::dot(d2, r);
  float s = 0.0f;
  float t = 0.0f;
  if (a <= kEpsilon && e <= kEpsilon) {
    return glm::dot(r, r);
  }
  if (a <= kEpsilon) {
    t = std::clamp(f / e, 0.0f, 1.0f);
  } else {
    const float c = glm::dot(d1, r);
    if (e <= kEpsilon) {
      s = std::clamp(-c / a, 0.0f, 1.0f);
    } else {
      const float b = glm::dot(d1, d2);
      const float denom = a * e - b * b;
      // Parallel segments have no single closest pair, so s starts at 0 and the steps below
      // correct it. For x from 0 to 1 against x from 2 to 3: s = 0, t = -2 is clamped to 0, s
      // becomes 1, and the squared distance is 1.
      s = denom > 0.0f ? std::clamp((b * f - c * e) / denom, 0.0f, 1.0f) : 0.0f;
      t = (b * s + f) / e;
      // Once t is clamped to an end of the second segment, the earlier s no longer belongs to it
      // and must be solved again for that end point.
      if (t < 0.0f) {
        t = 0.0f;
        s = std::clamp(-c / a, 0.0f, 1.0f);
      } else if (t > 1.0f) {
        t = 1.0f;
        s = std::clamp((b - c) / a, 0.0f, 1.0f);
      }
    }
  }
  const Vector3 d = (p1 + d1 * s) - (p2 + d2 * t);
  return glm::dot(d, d);
}

// Adds up only how far the point sticks out past each pair of faces, so a point inside gives 0.
// With half extents of 1 and a local offset of (3, 2, 0) the excesses are 2 and 1, giving 5.
float pointBoxDistanceSq(const Vector3& p, const WorldShape& box) {
  const Vector3 rel = p - box.center;
  float sum = 0.0f;
  for (int i = 0; i < 3; ++i) {
    const float excess = std::abs(glm::dot(rel, box.axes[i])) - box.half[i];
    if (excess > 0.0f) sum += excess * excess;
  }
  return sum;
}

float segmentBoxDistanceSq(const Vector3& a, const Vector3& b, const WorldShape& box) {
  // The distance to a convex set is convex along a segment, so a ternary search finds its minimum.
  float lo = 0.0f;
  float hi = 1.0f;
  // Each round keeps two thirds of the interval, so 60 rounds shrink it to about 3e-11, finer than
  // a float resolves near 1.
  for (int i = 0; i < 60; ++i) {
    const float m1 = lo + (hi - lo) / 3.0f;
    const float m2 = hi - (hi - lo) / 3.0f;
    if (pointBoxDistanceSq(a + (b - a) * m1, box) < pointBoxDistanceSq(a + (b - a) * m2, box)) {
      hi = m2;
    } else {
      lo = m1;
    }
  }
  const float middle = pointBoxDistanceSq(a + (b - a) * ((lo + hi) * 0.5f), box);
  // The search only closes in on an end without sampling it, so both ends are measured exactly as
  // well.
  return std::min({middle, pointBoxDistanceSq(a, box), pointBoxDistanceSq(b, box)});
}

bool boxBox(const WorldShape& a, const WorldShape& b) {
  // Separating axes: the 3 + 3 face normals and the 9 edge cross products.
  float r[3][3];
  float absR[3][3];
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      r[i][j] = glm::dot(a.axes[i], b.axes[j]);
      // The padding matters when edges are nearly parallel: their cross product is close to zero,
      // and rounding noise could otherwise pass for a separating axis. The price is that boxes a
      // hair apart may count as touching.
      absR[i][j] = std::abs(r[i][j]) + kEpsilon;
    }
  }
  const Vector3 d = b.center - a.center;
  const float t[3]{glm::dot(d, a.axes[0]), glm::dot(d, a.axes[1]), glm::dot(d, a.axes[2])};
  for (int i = 0; i < 3; ++i) {
    const float ra = a.half[i];
    const float rb = b.half[0] * absR[i][0] + b.half[1] * absR[i][1] + b.half[2] * absR[i][2];
    if (std::abs(t[i]) > ra + rb) return false;
  }
  for (int j = 0; j < 3; ++j) {
    const float ra = a.half[0] * absR[0][j] + a.half[1] * absR[1][j] + a.half[2] * absR[2][j];
    const float rb = b.half[j];
    if (std::abs(t[0] * r[0][j] + t[1] * r[1][j] + t[2] * r[2][j]) > ra + rb) return false;
  }
  // The axis a.axes[i] x b.axes[j] is not normalised. Its length scales the centre distance and
  // both radii alike, so the comparison still holds.
  for (int i = 0; i < 3; ++i) {
    const int i1 = (i + 1) % 3;
    const int i2 = (i + 2) % 3;
    for (int j = 0; j < 3; ++j) {
      const int j1 = (j + 1) % 3;
      const int j2 = (j + 2) % 3;
      const float ra = a.half[i1] * absR[i2][j] + a.half[i2] * absR[i1][j];
      const float rb = b.half[j1] * absR[i][j2] + b.half[j2] * absR[i][j1];
      if (std::abs(t[i2] * r[i1][j] - t[i1] * r[i2][j]) > ra + rb) return false;
    }
  }
  return true;
}

/// Nearest entry of a ray into a sphere whose inside does not hold the origin.
bool raySphere(const Vector3& center, float radius, const Vector3& o, const Vector3& dir, float& t) {
  const Vector3 m = o - center;
  // Needs a unit `dir`, since the quadratic's leading coefficient is taken as 1. For a centre 5
  // ahead and radius 1: b = -5, c = 24, disc = 1, and t = 5 - 1 = 4.
  const float b = glm::dot(m, dir);
  const float c = glm::dot(m, m) - radius * radius;
  if (c > 0.0f && b > 0.0f) return false; // outside and pointing away
  const float disc = b * b - c;
  if (disc < 0.0f) return false;
  t = std::max(0.0f, -b - std::sqrt(disc));
  return true;
}

bool rayBox(const WorldShape& box, const Vector3& o, const Vector3& dir, float& t, Vector3& normal) {
  // Slabs in the box's frame: the ray is inside the box between the last entry and the first exit.
  const Vector3 rel = o - box.center;
  float enter = -Physics::kInfinity;
  float leave = Physics::kInfinity;
  int enterAxis = -1;
  float enterSign = 0.0f;
  for (int i = 0; i < 3; ++i) {
    const float p = glm::dot(rel, box.axes[i]);
    const float d = glm::dot(dir, box.axes[i]);
    const float h = box.half[i];
    // A ray parallel to this pair of faces never crosses them: it misses if it starts outside
    // them, else the pair sets no limit. This also avoids dividing by almost zero.
    if (std::abs(d) < kEpsilon) {
      if (p < -h || p > h) return false;
      continue;
    }
    // With h = 1, p = -5 and d = 1 the ray enters at 4 and leaves at 6. With d negative the two
    // come out reversed, and the swap marks the positive face as the one entered.
    float near = (-h - p) / d;
    float far = (h - p) / d;
    float sign = -1.0f; // entering through the face on the axis's negative side
    if (near > far) {
      std::swap(near, far);
      sign = 1.0f;
    }
    if (near > enter) {
      enter = near;
      enterAxis = i;
      enterSign = sign;
    }
    leave = std::min(leave, far);
  }
  // No axis is recorded when all three were skipped, as for a zero direction. A negative `leave`
  // means the box lies wholly behind the origin.
  if (enterAxis < 0 || enter > leave || leave < 0.0f) return false;
  t = std::max(enter, 0.0f);
  normal = box.axes[enterAxis] * enterSign;
  return true;
}

// Treats the capsule as two end spheres and a cylinder side, and keeps the smallest entry
// distance. This is the entry into the whole only if the origin is outside it, which raycast
// checks first.
bool rayCapsule(const WorldShape& cap, const Vector3& o, const Vector3& dir, float& t, Vector3& normal) {
  float best = Physics::kInfinity;
  Vector3 bestNormal{0.0f};
  float candidate = 0.0f;
  for (const Vector3* end : {&cap.p0, &cap.p1}) {
    if (raySphere(*end, cap.radius, o, dir, candidate) && candidate < best) {
      best = candidate;
      bestNormal = (o + dir * candidate - *end) / cap.radius;
    }
  }
  const Vector3 axis = cap.p1 - cap.p0;
  const float length = glm::length(axis);
  if (length > kEpsilon) {
    const Vector3 a = axis / length;
    const Vector3 m = o - cap.p0;
    // Dropping the parts along the axis turns the cylinder into a circle and the ray into a line
    // in the plane across it.
    const Vector3 mm = m - glm::dot(m, a) * a;
    const Vector3 nn = dir - glm::dot(dir, a) * a;
    const float qa = glm::dot(nn, nn);
    // A ray running along the axis can't enter through the side, so the end spheres alone decide.
    if (qa > kEpsilon) {
      const float qb = glm::dot(mm, nn);
      const float qc = glm::dot(mm, mm) - cap.radius * cap.radius;
      const float disc = qb * qb - qa * qc;
      if (disc >= 0.0f) {
        const float side = (-qb - std::sqrt(disc)) / qa;
        const float along = glm::dot(m, a) + side * glm::dot(dir, a);
        // The quadratic describes an endless cylinder, so a hit counts only between the two ends.
        // An origin within that cylinder but beyond an end gets a negative root here and is left
        // to the spheres.
        if (side >= 0.0f && along >= 0.0f && along <= length && side < best) {
          best = side;
          bestNormal = glm::normalize(mm + side * nn);
        }
      }
    }
  }
  if (!(best < Physics::kInfinity)) return false;
  t = best;
  normal = bestNormal;
  return true;
}

// Strict comparisons keep surface points outside, so a ray starting exactly on the surface is not
// refused as starting inside.
bool contains(const WorldShape& s, const Vector3& p) {
  switch (s.kind) {
  case ShapeKind::Sphere: {
    const Vector3 d = p - s.center;
    return glm::dot(d, d) < s.radius * s.radius;
  }
  case ShapeKind::Box: {
    const Vector3 rel = p - s.center;
    for (int i = 0; i < 3; ++i)
      if (!(std::abs(glm::dot(rel, s.axes[i])) < s.half[i])) return false;
    return true;
  }
  case ShapeKind::Capsule: return pointSegmentDistanceSq(p, s.p0, s.p1) < s.radius * s.radius;
  case ShapeKind::None: break;
  }
  return false;
}

// Gives null when the type doesn't match, which lets callers chain these calls as a switch over
// collider types.
template <class T>
const T* as(const Collider& collider) {
  return collider.type().isA(T::staticType()) ? static_cast<const T*>(&collider) : nullptr;
}

} // namespace

// Fields the collider's type doesn't use keep their defaults, so they can't make two results
// differ. The address of the type object tells apart colliders of different types whose fields are
// equal.
ShapeInputs shapeInputs(const Collider& collider) {
  ShapeInputs in;
  in.kind = &collider.type();
  in.center = collider.center;
  if (const auto* sphere = as<SphereCollider>(collider)) {
    in.radius = sphere->radius;
  } else if (const auto* box = as<BoxCollider>(collider)) {
    in.size = box->size;
  } else if (const auto* capsule = as<CapsuleCollider>(collider)) {
    in.radius = capsule->radius;
    in.height = capsule->height;
    in.direction = capsule->direction;
  }
  return in;
}

WorldShape worldShape(const Collider& collider) {
  WorldShape s;
  const Transform& transform = collider.transform();
  const Matrix4 m = transform.localToWorldMatrix();
  s.center = Vector3(m * Vector4(collider.center, 1.0f));
  const Vector3 scale = transform.lossyScale();

  if (const auto* sphere = as<SphereCollider>(collider)) {
    // A sphere stays a sphere under uneven scale by taking the largest factor: radius 0.5 with
    // scale (1, -3, 2) becomes 1.5.
    s.radius = std::abs(sphere->radius) * std::max(std::abs(scale.x), maxAbs(scale.y, scale.z));
    // A NaN or infinity in any coordinate makes the sum non-finite, so one check covers all three.
    // Returning `{}` discards what was filled in and leaves kind None.
    if (!std::isfinite(s.radius) || !std::isfinite(s.center.x + s.center.y + s.center.z)) return {};
    s.kind = ShapeKind::Sphere;
    sphereBounds(s);
  } else if (const auto* box = as<BoxCollider>(collider)) {
    Vector3 lengths;
    if (!frameFromColumns(glm::mat3(m), s.axes, lengths)) return {};
    // `size` is the full edge length, hence the half. The column lengths supply the scale, since
    // the axes themselves are unit length.
    s.half = lengths * glm::abs(box->size) * 0.5f;
    Vector3 extent{0.0f};
    // Projects the rotated box onto the world axes: a box with half extents of 1 turned 45 degrees
    // about z reaches about 1.414 along x and y.
    for (int i = 0; i < 3; ++i) extent += glm::abs(s.axes[i]) * s.half[i];
    if (!std::isfinite(extent.x + extent.y + extent.z)) return {};
    s.kind = ShapeKind::Box;
    s.boundsMin = s.center - extent;
    s.boundsMax = s.center + extent;
  } else if (const auto* capsule = as<CapsuleCollider>(collider)) {
    // A direction outside 0 to 2 falls back to the y axis, which keeps the column index below in
    // range.
    const int axis = capsule->direction >= 0 && capsule->direction <= 2 ? capsule->direction : 1;
    const Vector3 along = glm::mat3(m)[axis];
    const float alongLength = glm::length(along);
    float across = 0.0f;
    for (int i = 0; i < 3; ++i)
      if (i != axis) across = std::max(across, std::abs(scale[i]));
    s.radius = std::abs(capsule->radius) * across;
    // The height includes both round ends: height 2 and radius 0.5 at scale 1 leave a half segment
    // of 0.5. When the radius exceeds half the height this stops at 0 and the capsule acts as a
    // sphere.
    const float halfSegment = std::max(0.0f, std::abs(capsule->height) * alongLength * 0.5f - s.radius);
    const Vector3 dir = alongLength > kEpsilon ? along / alongLength : Vector3{0.0f};
    s.p0 = s.center - dir * halfSegment;
    s.p1 = s.center + dir * halfSegment;
    if (!std::isfinite(s.radius) || !std::isfinite(halfSegment) ||
        !std::isfinite(s.center.x + s.center.y + s.center.z)) {
      return {};
    }
    s.kind = ShapeKind::Capsule;
    s.boundsMin = glm::min(s.p0, s.p1) - Vector3(s.radius);
    s.boundsMax = glm::max(s.p0, s.p1) + Vector3(s.radius);
  }
  return s;
}

// Uses <= on every side because touching counts as overlapping: a strict test here would drop
// touching pairs before the exact test sees them.
bool boundsOverlap(const WorldShape& a, const WorldShape& b) {
  return a.boundsMin.x <= b.boundsMax.x && b.boundsMin.x <= a.boundsMax.x && a.boundsMin.y <= b.boundsMax.y &&
         b.boundsMin.y <= a.boundsMax.y && a.boundsMin.z <= b.boundsMax.z && b.boundsMin.z <= a.boundsMax.z;
}

bool overlap(const WorldShape& a, const WorldShape& b) {
  if (a.kind == ShapeKind::None || b.kind == ShapeKind::None) return false;
  if (!boundsOverlap(a, b)) return false;
  // Order the pair so that each combination is handled once: Sphere < Box < Capsule.
  if (static_cast<int>(a.kind) > static_cast<int>(b.kind)) return overlap(b, a);
  // Useful only for pairs of spheres and capsules. A box has no radius, so its cases compare with
  // the round shape's radius alone.
  const float reach = a.radius + b.radius;
  switch (a.kind) {
  case ShapeKind::Sphere:
    switch (b.kind) {
    case ShapeKind::Sphere: {
      const Vector3 d = a.center - b.center;
      return glm::dot(d, d) <= reach * reach;
    }
    case ShapeKind::Box: return pointBoxDistanceSq(a.center, b) <= a.radius * a.radius;
    case ShapeKind::Capsule: return pointSegmentDistanceSq(a.center, b.p0, b.p1) <= reach * reach;
    default: return false;
    }
  case ShapeKind::Box:
    switch (b.kind) {
    case ShapeKind::Box: return boxBox(a, b);
    case ShapeKind::Capsule: return segmentBoxDistanceSq(b.p0, b.p1, a) <= b.radius * b.radius;
    default: return false;
    }
  case ShapeKind::Capsule: return segmentSegmentDistanceSq(a.p0, a.p1, b.p0, b.p1) <= reach * reach;
  case ShapeKind::None: break;
  }
  return false;
}

// `distance` and `normal` are written only on a hit, so the caller's values survive a miss.
bool raycast(const WorldShape& shape, const Vector3& origin, const Vector3& dir, float maxDistance, float& distance,
             Vector3& normal) {
  if (shape.kind == ShapeKind::None || contains(shape, origin)) return false;
  float t = 0.0f;
  Vector3 n{0.0f};
  bool hit = false;
  switch (shape.kind) {
  case ShapeKind::Sphere:
    hit = raySphere(shape.center, shape.radius, origin, dir, t);
    // A sphere of zero radius has no surface direction to divide out, so its normal faces back
    // along the ray.
    if (hit) n = shape.radius > 0.0f ? (origin + dir * t - shape.center) / shape.radius : -dir;
    break;
  case ShapeKind::Box: hit = rayBox(shape, origin, dir, t, n); break;
  case ShapeKind::Capsule: hit = rayCapsule(shape, origin, dir, t, n); break;
  case ShapeKind::None: break;
  }
  // A hit exactly at `maxDistance` still counts.
  if (!hit || t > maxDistance) return false;
  distance = t;
  normal = n;
  return true;
}

} // namespace zoq::detail
