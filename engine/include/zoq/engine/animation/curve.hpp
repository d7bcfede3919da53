#pragma once
// Key-framed float functions: a list of keys (time, value, in and out tangents) joined by cubic
// Hermite segments, flat outside the first and last key. See docs/animation.md.

#include "zoq/engine/reflect/reflection.hpp"

#include <span>
#include <vector>

namespace zoq {

/// One key of a curve. The tangents are slopes (value per unit of time) on either side of the key.
struct Keyframe {
  ZOQ_RECORD(Keyframe)
  float time = 0.0f;
  float value = 0.0f;
  float inTangent = 0.0f;
  float outTangent = 0.0f;
  friend bool operator==(const Keyframe&, const Keyframe&) = default;
};

/// A float function of time. Between two keys it is the cubic Hermite spline through their values
/// with the first key's out tangent and the second key's in tangent; before the first key it is the
/// first key's value and after the last the last key's value. An empty curve gives 0 everywhere;
/// a curve of one key gives that key's value everywhere.
///
/// JSON: an array of keys, each {"time": 0, "value": 0, "inTangent": 0, "outTangent": 0} (members
/// optional, 0) or [time, value] (tangents 0) or [time, value, inTangent, outTangent]; or
/// {"keys": [...]}; or a preset {"preset": "linear" | "easeInOut", "from": [t0, v0], "to": [t1, v1]}
/// (from and to default to [0, 0] and [1, 1]). Keys are kept ordered by time (a stable sort keeps
/// keys of equal time in file order, which makes a step).
class AnimationCurve {
public:
  AnimationCurve() = default;
  explicit AnimationCurve(std::vector<Keyframe> keys);

  /// Straight line from (t0, v0) to (t1, v1): both tangents are the slope. With t0 == t1 the curve
  /// is a single step to v1.
  static AnimationCurve linear(float t0, float v0, float t1, float v1);
  /// Smooth S from (t0, v0) to (t1, v1): both tangents 0.
  static AnimationCurve easeInOut(float t0, float v0, float t1, float v1);
  /// A constant value (one key at time 0).
  static AnimationCurve constant(float value);

  [[nodiscard]] float evaluate(float time) const;

  [[nodiscard]] std::span<const Keyframe> keys() const { return keys_; }
  [[nodiscard]] std::size_t length() const { return keys_.size(); }
  [[nodiscard]] bool empty() const { return keys_.empty(); }
  /// Inserts a key at its place by time (after keys of the same time); returns its index.
  std::size_t addKey(const Keyframe& key);
  void clear() { keys_.clear(); }

  friend bool operator==(const AnimationCurve&, const AnimationCurve&) = default;

  void read(ReadContext& context, const JsonElement& value);
  void write(WriteContext& context, JsonWriter& writer) const;

private:
  void sortKeys();
  std::vector<Keyframe> keys_;
};

template <>
struct Codec<AnimationCurve> : PlainCopy<AnimationCurve> {
  static constexpr const char* kind = "curve";
  static void read(ReadContext& c, const JsonElement& e, AnimationCurve& v) { v.read(c, e); }
  static void write(WriteContext& c, JsonWriter& w, const AnimationCurve& v) { v.write(c, w); }
};

} // namespace zoq
