/*
 * Evaluates curves through keys in time order, and reads and writes them as JSON. The constructor
 * and read sort keys_ by time and addKey inserts in place, because evaluate needs that order for
 * its binary search. Neighbouring keys are joined by cubic Hermite segments, and the end values
 * hold outside the key range. A preset is shorthand for one or two keys, and its name is not kept.
 */
#include "zoq/engine/animation/curve.hpp"

#include <algorithm>
#include <string>

namespace zoq {

ZOQ_DEFINE_RECORD(Keyframe, "zoq::Keyframe") {
  t.field<&Keyframe::time>("time");
  t.field<&Keyframe::value>("value");
  t.field<&Keyframe::inTangent>("inTangent");
  t.field<&Keyframe::outTangent>("outTangent");
}

AnimationCurve::AnimationCurve(std::vector<Keyframe> keys) : keys_(std::move(keys)) { sortKeys(); }

// Stable, so keys with equal times keep their given order and can form a jump. With keys (0, 0),
// (1, 5), (1, 9), (2, 9) the curve nears 5 just before time 1 and gives 9 at 1.
void AnimationCurve::sortKeys() {
  std::stable_sort(keys_.begin(), keys_.end(), [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
}

// Equal times would divide by zero, so they give a single key with v1. Times in falling order work
// too: the slope comes out the same and the constructor sorts the keys.
AnimationCurve AnimationCurve::linear(float t0, float v0, float t1, float v1) {
  if (t0 == t1) return AnimationCurve({Keyframe{t0, v1, 0.0f, 0.0f}});
  const float slope = (v1 - v0) / (t1 - t0);
  return AnimationCurve({Keyframe{t0, v0, slope, slope}, Keyframe{t1, v1, slope, slope}});
}

AnimationCurve AnimationCurve::easeInOut(float t0, float v0, float t1, float v1) {
  if (t0 == t1) return AnimationCurve({Keyframe{t0, v1, 0.0f, 0.0f}});
  return AnimationCurve({Keyframe{t0, v0, 0.0f, 0.0f}, Keyframe{t1, v1, 0.0f, 0.0f}});
}

AnimationCurve AnimationCurve::constant(float value) { return AnimationCurve({Keyframe{0.0f, value, 0.0f, 0.0f}}); }

// A key whose time is already present goes after its equals: adding time 1 to times 0, 1, 1, 2
// returns index 3.
std::size_t AnimationCurve::addKey(const Keyframe& key) {
  const auto at = std::upper_bound(keys_.begin(), keys_.end(), key.time,
                                   [](float time, const Keyframe& k) { return time < k.time; });
  const auto index = static_cast<std::size_t>(at - keys_.begin());
  keys_.insert(at, key);
  return index;
}

float AnimationCurve::evaluate(float time) const {
  if (keys_.empty()) return 0.0f;
  if (!(time > keys_.front().time)) return keys_.front().value; // also NaN
  // Returning here at the last key ensures that the search below finds a later key, so next is
  // never end().
  if (time >= keys_.back().time) return keys_.back().value;
  // First key strictly after `time`; the segment is [next - 1, next].
  const auto next = std::upper_bound(keys_.begin(), keys_.end(), time,
                                     [](float t, const Keyframe& k) { return t < k.time; });
  const Keyframe& a = *(next - 1);
  const Keyframe& b = *next;
  const float dt = b.time - a.time; // > 0: a.time <= time < b.time
  const float s = (time - a.time) / dt;
  const float s2 = s * s;
  const float s3 = s2 * s;
  const float h00 = 2.0f * s3 - 3.0f * s2 + 1.0f;
  const float h10 = s3 - 2.0f * s2 + s;
  const float h01 = -2.0f * s3 + 3.0f * s2;
  const float h11 = s3 - s2;
  // Tangents are slopes per unit of time while s runs from 0 to 1, hence the factor dt. For keys
  // (0, 0) and (2, 6) with slopes of 3, time 0.5 gives s = 0.25 and 0.84375 + 0.9375 - 0.28125 =
  // 1.5, which is on the straight line.
  return h00 * a.value + h10 * dt * a.outTangent + h01 * b.value + h11 * dt * b.inTangent;
}

namespace {

Keyframe readKey(ReadContext& context, const JsonElement& value) {
  Keyframe key;
  if (json::kindOf(value) == json::Kind::Array) {
    // Room for the longest form; the length check below is what keeps i inside it.
    float parts[4]{};
    std::size_t count = 0;
    json::readArray(
        context, value,
        [&](std::size_t n) {
          if (n != 2 && n != 4) context.fail("a key is [time, value] or [time, value, inTangent, outTangent]");
          count = n;
        },
        [&](std::size_t i, const JsonElement& item) { parts[i] = json::readFloat(context, item); });
    key.time = parts[0];
    key.value = parts[1];
    if (count == 4) {
      key.inTangent = parts[2];
      key.outTangent = parts[3];
    }
    return key;
  }
  Codec<Keyframe>::read(context, value, key);
  return key;
}

void readKeys(ReadContext& context, const JsonElement& value, std::vector<Keyframe>& keys) {
  json::readArray(
      context, value, [&](std::size_t n) { keys.resize(n); },
      [&](std::size_t i, const JsonElement& item) { keys[i] = readKey(context, item); });
}

void readPoint(ReadContext& context, const JsonElement& value, float& t, float& v) {
  float tv[2]{};
  detail::readVector(context, value, tv, 2, 2);
  t = tv[0];
  v = tv[1];
}

} // namespace

void AnimationCurve::read(ReadContext& context, const JsonElement& value) {
  keys_.clear();
  if (json::kindOf(value) == json::Kind::Array) {
    readKeys(context, value, keys_);
    sortKeys();
    return;
  }
  if (json::kindOf(value) != json::Kind::Object) {
    context.fail(std::string("a curve is an array of keys or an object, not ") + json::kindName(json::kindOf(value)));
  }
  std::string preset;
  bool hasKeys = false;
  // A preset without from or to runs from (0, 0) to (1, 1). It is built after the whole object is
  // read, so member order does not matter.
  float t0 = 0.0f, v0 = 0.0f, t1 = 1.0f, v1 = 1.0f;
  json::readObject(context, value, [&](std::string_view name, const JsonElement& member) {
    if (name == "keys") {
      readKeys(context, member, keys_);
      hasKeys = true;
    } else if (name == "preset") {
      preset = json::readString(context, member);
      if (preset != "linear" && preset != "easeInOut") {
        context.fail("unknown curve preset \"" + preset + "\" (linear or easeInOut)");
      }
    } else if (name == "from") {
      readPoint(context, member, t0, v0);
    } else if (name == "to") {
      readPoint(context, member, t1, v1);
    } else {
      context.fail("unknown curve member \"" + std::string(name) + "\" (keys, preset, from, to)");
    }
  });
  // True when both are present or neither is.
  if (hasKeys == !preset.empty()) context.fail("a curve object has either \"keys\" or \"preset\"");
  if (hasKeys) {
    sortKeys();
    return;
  }
  *this = preset == "linear" ? linear(t0, v0, t1, v1) : easeInOut(t0, v0, t1, v1);
}

// Presets come out as plain keys, in the array form that read accepts.
void AnimationCurve::write(WriteContext& context, JsonWriter& writer) const {
  writer.beginArray();
  for (const Keyframe& key : keys_) Codec<Keyframe>::write(context, writer, key);
  writer.endArray();
}

} // namespace zoq
