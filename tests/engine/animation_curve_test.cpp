// Key-framed curves: evaluation between, on and outside the keys, presets, and reading from JSON.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <zoq/engine/engine.hpp>

#include <limits>

namespace zoq::testing {
namespace {

// Checks curves built in code and curves read from JSON, the latter parsed here and passed through
// the curve's codec. Evaluation is compared with values worked out by hand, while reading is
// compared key by key, so a wrong tangent shows even where the curve would look right. Key
// literals list time, value, in tangent and out tangent in that order. The last part puts a curve
// into a record to see that it reads and copies as an ordinary field.
AnimationCurve readCurve(std::string_view text) {
  const JsonDocument document = JsonDocument::parse(text, "curve.json");
  ReadContext context("curve.json");
  AnimationCurve curve;
  Codec<AnimationCurve>::read(context, document.root(), curve);
  return curve;
}

TEST(AnimationCurve, EvaluatesHermiteSegmentsAndIsFlatOutside) {
  const AnimationCurve linear = AnimationCurve::linear(0.0f, 0.0f, 1.0f, 1.0f);
  const AnimationCurve ease = AnimationCurve::easeInOut(0.0f, 0.0f, 1.0f, 1.0f);
  const AnimationCurve back({Keyframe{0, 0, 0, 0}, Keyframe{0.5f, 1, 0, 0}, Keyframe{1, 0, 0, 0}});
  // Rises 20 over 2 units of time, a slope of 10, so time 3 gives -10. It starts away from zero to
  // show that time is measured from the segment's first key.
  const AnimationCurve shifted = AnimationCurve::linear(2.0f, -20.0f, 4.0f, 0.0f);
  struct Case {
    const char* what;
    const AnimationCurve* curve;
    float time;
    float expected;
  };
  // With flat tangents a unit segment follows 3t² - 2t³: at 0.25 that is 0.1875 - 0.03125 =
  // 0.15625, and at 0.75 it is 1.6875 - 0.84375 = 0.84375. Times before the first key or after the
  // last one give that key's value.
  const Case cases[] = {
      {"linear start", &linear, 0.0f, 0.0f},
      {"linear middle", &linear, 0.5f, 0.5f},
      {"linear quarter", &linear, 0.25f, 0.25f},
      {"linear end", &linear, 1.0f, 1.0f},
      {"linear before", &linear, -3.0f, 0.0f},
      {"linear after", &linear, 7.0f, 1.0f},
      {"ease quarter is slow", &ease, 0.25f, 0.15625f},
      {"ease middle", &ease, 0.5f, 0.5f},
      {"ease three quarters", &ease, 0.75f, 0.84375f},
      {"back to zero at the end", &back, 1.0f, 0.0f},
      {"back at its peak", &back, 0.5f, 1.0f},
      {"back on the way down", &back, 0.75f, 0.5f},
      {"shifted middle", &shifted, 3.0f, -10.0f},
      {"shifted before", &shifted, 0.0f, -20.0f},
  };
  for (const Case& c : cases) EXPECT_NEAR(c.curve->evaluate(c.time), c.expected, 1e-5f) << c.what;
}

TEST(AnimationCurve, EmptyGivesZeroAndOneKeyGivesItsValue) {
  EXPECT_EQ(AnimationCurve().evaluate(0.5f), 0.0f);
  EXPECT_EQ(AnimationCurve().evaluate(-1.0f), 0.0f);
  const AnimationCurve one = AnimationCurve::constant(3.0f);
  for (float t : {-5.0f, 0.0f, 5.0f}) EXPECT_EQ(one.evaluate(t), 3.0f);
  // NaN compares false with every key time, so a search by time could not place it. A single key
  // has to answer without one.
  EXPECT_EQ(one.evaluate(std::numeric_limits<float>::quiet_NaN()), 3.0f);
}

TEST(AnimationCurve, TangentsShapeTheSegment) {
  // A steep out tangent overshoots above the straight line early in the segment.
  const AnimationCurve curve({Keyframe{0, 0, 0, 4}, Keyframe{1, 1, 0, 0}});
  // At 0.25 the out tangent adds 4 × 0.140625 = 0.5625 to the eased 0.15625, giving about 0.719,
  // well above the 0.55 asked for.
  EXPECT_GT(curve.evaluate(0.25f), 0.25f + 0.3f);
  EXPECT_NEAR(curve.evaluate(1.0f), 1.0f, 1e-6f);
}

TEST(AnimationCurve, KeysOfEqualTimeMakeAStep) {
  const AnimationCurve step({Keyframe{0, 0, 0, 0}, Keyframe{1, 0, 0, 0}, Keyframe{1, 5, 0, 0}, Keyframe{2, 5, 0, 0}});
  EXPECT_NEAR(step.evaluate(0.99f), 0.0f, 1e-6f);
  // At the shared time the later of the two keys wins, so the new value holds from exactly 1
  // onwards.
  EXPECT_EQ(step.evaluate(1.0f), 5.0f);
  EXPECT_EQ(step.evaluate(1.5f), 5.0f);
}

TEST(AnimationCurve, ReadsEveryFormAndSortsKeys) {
  struct Case {
    const char* json;
    std::vector<Keyframe> keys;
  };
  // Tangents left out of an array key are zero. The linear preset derives them from its ends: from
  // 10 down to 0 over 2 gives -5 at both keys. Without ends, a preset runs from (0, 0) to (1, 1).
  const Case cases[] = {
      {R"([{"time": 1, "value": 2, "inTangent": 3, "outTangent": 4}])", {{1, 2, 3, 4}}},
      {R"([[0, 0], [1, 1, 0.5, 0.25]])", {{0, 0, 0, 0}, {1, 1, 0.5f, 0.25f}}},
      {R"({"keys": [[1, 1], [0, 0]]})", {{0, 0, 0, 0}, {1, 1, 0, 0}}},
      {R"({"preset": "linear"})", {{0, 0, 1, 1}, {1, 1, 1, 1}}},
      {R"({"preset": "linear", "from": [0, 10], "to": [2, 0]})", {{0, 10, -5, -5}, {2, 0, -5, -5}}},
      {R"({"preset": "easeInOut", "to": [2, 1]})", {{0, 0, 0, 0}, {2, 1, 0, 0}}},
      {R"([])", {}},
  };
  for (const Case& c : cases) {
    const AnimationCurve curve = readCurve(c.json);
    // Compares in order, so the keys given as 1 then 0 must come out sorted by time.
    EXPECT_THAT(curve.keys(), ::testing::ElementsAreArray(c.keys)) << c.json;
  }
}

TEST(AnimationCurve, WrittenCurveReadsBack) {
  const AnimationCurve curve({Keyframe{0, 1, 2, 3}, Keyframe{0.5f, -1, 0.25f, 0}});
  JsonWriter writer(false);
  WriteContext context;
  Codec<AnimationCurve>::write(context, writer, curve);
  // Compared exactly, without tolerance; the chosen numbers all have exact binary values.
  EXPECT_EQ(readCurve(writer.str()), curve);
}

TEST(AnimationCurve, BadContentNamesThePlace) {
  struct Case {
    const char* json;
    const char* message;
  };
  // The curve sits under a member v so that the error has a path to name: /v/0 is the first key,
  // which has a time but no value.
  const Case cases[] = {
      {R"({"v": 3})", "/v"},
      {R"({"v": [[0]]})", "/v/0"},
      {R"({"v": {"preset": "bounce"}})", "bounce"},
      {R"({"v": {"preset": "linear", "keys": []}})", "either"},
      {R"({"v": {"speed": 1}})", "speed"},
      {R"({"v": [{"time": 0, "velocity": 1}]})", "velocity"},
  };
  for (const Case& c : cases) {
    const JsonDocument document = JsonDocument::parse(c.json, "bad.json");
    ReadContext context("bad.json");
    AnimationCurve curve;
    try {
      json::withMember(context, document.root(), "v",
                       [&](const JsonElement& v) { Codec<AnimationCurve>::read(context, v, curve); });
      // Reached only if reading did not throw, so content that is wrongly accepted fails the test
      // too.
      ADD_FAILURE() << "read without error: " << c.json;
    } catch (const ContentError& error) {
      EXPECT_THAT(error.what(), ::testing::HasSubstr("bad.json")) << c.json;
      EXPECT_THAT(error.what(), ::testing::HasSubstr(c.message)) << c.json;
    }
  }
}

} // namespace
} // namespace zoq::testing

namespace zoq::testing {
namespace {

struct CurveHolder {
  ZOQ_RECORD(CurveHolder)
  AnimationCurve curve;
  // Stands behind the curve to show that reading goes on correctly with the next field.
  float after = 0.0f;
};

ZOQ_DEFINE_RECORD(CurveHolder, "zoq::testing::CurveHolder") {
  t.field<&CurveHolder::curve>("curve");
  t.field<&CurveHolder::after>("after");
}

TEST(AnimationCurve, IsAPersistedFieldLikeAnyOther) {
  const JsonDocument document =
      JsonDocument::parse(R"({"curve": {"preset": "linear", "to": [1, 4]}, "after": 2})", "holder.json");
  ReadContext context("holder.json");
  CurveHolder holder;
  Codec<CurveHolder>::read(context, document.root(), holder);
  EXPECT_FLOAT_EQ(holder.curve.evaluate(0.5f), 2.0f);
  EXPECT_EQ(holder.after, 2.0f);

  CurveHolder copy;
  // The holder has no object references, so a context that maps each object to itself is enough.
  Codec<CurveHolder>::copy(CopyContext{[](Object* o) { return o; }}, copy, holder);
  EXPECT_EQ(copy.curve, holder.curve);
}

} // namespace
} // namespace zoq::testing
