// Colours: 8-bit conversion, sRGB transfer functions, approximate equality, HTML parsing, JSON.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <zoq/engine/engine.hpp>

namespace zoq::testing {
namespace {

// Converting down clamps first, then rounds: 0.5 times 255 is 127.5 and comes back as 128, while
// -1 and 2 end at 0 and 255. Converting up is a plain division, so 51 gives 51/255 = 0.2.
TEST(Color32, ConvertsByDividingBy255AndRoundsBack) {
  const Color c = color::toColor(Color32{255, 128, 0, 51});
  EXPECT_FLOAT_EQ(c.r, 1.0f);
  EXPECT_FLOAT_EQ(c.g, 128.0f / 255.0f);
  EXPECT_FLOAT_EQ(c.b, 0.0f);
  EXPECT_FLOAT_EQ(c.a, 0.2f);
  // Trying the whole byte range catches a conversion back that truncates, since a quotient stored
  // as a float may land just below its integer when multiplied by 255 again.
  for (int v = 0; v < 256; ++v) {
    const auto b = static_cast<std::uint8_t>(v);
    ASSERT_EQ(color::toColor32(color::toColor(Color32{b, b, b, b})), (Color32{b, b, b, b})) << v;
  }
  // Out of range channels clamp.
  EXPECT_EQ(color::toColor32(Color{-1.0f, 2.0f, 0.5f, 1.0f}), (Color32{0, 255, 128, 255}));
}

TEST(ColorSpace, StandardSrgbCurve) {
  struct Case {
    float linear;
    float gamma;
  };
  // The sRGB curve is a straight line of slope 12.92 near zero and a power curve above it. 0.002
  // lies on the line (0.002 * 12.92 = 0.02584), 0.0031308 is where the two pieces meet, and 0.5
  // lies on the power part. Each row is checked in both directions.
  const Case cases[] = {
      {0.0f, 0.0f}, {1.0f, 1.0f}, {0.002f, 0.02584f}, {0.2140411f, 0.5f}, {0.5f, 0.7353570f}, {0.0031308f, 0.04045f},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(color::linearToGamma(c.linear), c.gamma, 1e-5f) << c.linear;
    EXPECT_NEAR(color::gammaToLinear(c.gamma), c.linear, 1e-5f) << c.gamma;
  }
  EXPECT_EQ(color::linearToGamma(1.0f), 1.0f); // exactly: an intensity of 1 keeps a colour unchanged
  EXPECT_EQ(color::gammaToLinear(1.0f), 1.0f);
  // Negative values mirror the curve; HDR values follow it upward.
  EXPECT_NEAR(color::linearToGamma(-0.5f), -0.7353570f, 1e-5f);
  EXPECT_NEAR(color::gammaToLinear(-0.5f), -0.2140411f, 1e-5f);
  EXPECT_GT(color::linearToGamma(2.0f), 1.0f);
  // Red and alpha start at the same 0.5, so the two checks below tell a converted channel from one
  // passed through.
  const Color g = color::linearToGamma(Color{0.5f, 0.0f, 1.0f, 0.5f});
  EXPECT_NEAR(g.r, 0.7353570f, 1e-5f);
  EXPECT_EQ(g.a, 0.5f); // alpha untouched
}

TEST(ColorEquality, ToleratesRoundingOnly) {
  // The cases bracket the tolerance: a difference of 1e-6 in a channel is accepted, one of 0.001
  // is not.
  const Color red{1.0f, 0.0f, 0.0f, 1.0f};
  EXPECT_TRUE(color::approximately(red, Color{1.0f - 1e-6f, 1e-6f, 0.0f, 1.0f}));
  EXPECT_FALSE(color::approximately(red, Color{1.0f, 0.0f, 0.0f, 0.99f})); // alpha counts
  EXPECT_FALSE(color::approximately(red, Color{0.999f, 0.0f, 0.0f, 1.0f}));
  EXPECT_TRUE(color::approximately(color::toColor(Color32{10, 20, 30, 40}),
                                   Color{10.0f / 255.0f, 20.0f / 255.0f, 30.0f / 255.0f, 40.0f / 255.0f}));
}

TEST(HtmlColor, ParsesHexFormsAndNames) {
  struct Case {
    const char* text;
    Color32 expected;
  };
  // In the short forms each digit is doubled, so F80 reads as FF 88 00, and the fourth digit 8 as
  // alpha 88, which is 136. Forms without alpha digits, and names, get alpha 255.
  const Case cases[] = {
      {"#F80", {255, 136, 0, 255}},         {"#f808", {255, 136, 0, 136}},  {"#FF8000", {255, 128, 0, 255}},
      {"#ff800040", {255, 128, 0, 64}},     {"#000000", {0, 0, 0, 255}},   {"red", {255, 0, 0, 255}},
      {"grey", {128, 128, 128, 255}},       {"gray", {128, 128, 128, 255}}, {"darkblue", {0, 0, 160, 255}},
      {"lightblue", {173, 216, 230, 255}},
  };
  for (const Case& c : cases) {
    // The starting values match no expected colour, so a channel the parser left unwritten would
    // show, alpha included.
    Color32 out{1, 2, 3, 4};
    EXPECT_TRUE(color::parseHtmlColor(c.text, out)) << c.text;
    EXPECT_EQ(out, c.expected) << c.text;
  }
}

TEST(HtmlColor, FailureReportsAndZeroesEveryChannel) {
  // The rejected texts cover digit counts other than 3, 4, 6 and 8, a digit that is not
  // hexadecimal, a missing #, a name in the wrong case, a trailing space and an unknown name.
  for (const char* text : {"", "#", "#12", "#12345", "#1234567", "#GG0000", "FF0000", "Red", "#FF0000 ", "rouge"}) {
    Color out{0.5f, 0.5f, 0.5f, 0.5f};
    EXPECT_FALSE(color::parseHtmlColor(text, out)) << text;
    EXPECT_EQ(out, (Color{0.0f, 0.0f, 0.0f, 0.0f})) << text;
  }
}

TEST(ColorText, FixedFormats) {
  EXPECT_EQ(color::toString(Color{1.0f, 0.5f, 0.0f, 1.0f}), "RGBA(1.000, 0.500, 0.000, 1.000)");
  EXPECT_EQ(color::toString(Color32{255, 128, 0, 255}), "RGBA(255, 128, 0, 255)");
  // Half intensity rounds up to 128, hence 80 in hexadecimal. The RGB form drops alpha; the RGBA
  // form appends it last.
  EXPECT_EQ(color::toHtmlRGB(Color{1.0f, 0.5f, 0.0f, 1.0f}), "FF8000");
  EXPECT_EQ(color::toHtmlRGBA(Color{1.0f, 0.5f, 0.0f, 0.0f}), "FF800000");
}

TEST(ColorArithmetic, AllFourChannels) {
  // Nothing clamps here: blue reaches 2, and alpha is scaled and added like the rest, 1 * 2 + 1 =
  // 3.
  const Color c = Color{0.5f, 0.25f, 1.0f, 1.0f} * 2.0f + Color{0.0f, 0.0f, 0.0f, 1.0f};
  EXPECT_EQ(c, (Color{1.0f, 0.5f, 2.0f, 3.0f}));
}

TEST(Color32Json, ReadsArraysAndHtmlTextAndRejectsTheRest) {
  struct Case {
    const char* json;
    Color32 expected;
  };
  const Case good[] = {
      {"[1, 2, 3, 4]", {1, 2, 3, 4}}, {"[1, 2, 3]", {1, 2, 3, 255}}, {R"("#102030")", {16, 32, 48, 255}}};
  for (const Case& c : good) {
    const JsonDocument document = JsonDocument::parse(c.json, "c.json");
    ReadContext context("c.json");
    Color32 v;
    Codec<Color32>::read(context, document.root(), v);
    EXPECT_EQ(v, c.expected) << c.json;
    // Writing the value and reading it back ties the two halves of the codec together: whatever
    // form write chooses must be one that read accepts.
    JsonWriter writer(false);
    WriteContext wc;
    Codec<Color32>::write(wc, writer, v);
    const JsonDocument back = JsonDocument::parse(writer.str(), "back.json");
    Color32 again;
    Codec<Color32>::read(context, back.root(), again);
    EXPECT_EQ(again, v);
  }
  // In order: too few channels, a channel above 255, one below 0, malformed HTML text, and a bare
  // number. Out of range channels throw here, whereas toColor32 clamps them.
  for (const char* bad : {"[1, 2]", "[1, 2, 3, 256]", "[1, 2, 3, -1]", R"("#XYZ")", "1"}) {
    const JsonDocument document = JsonDocument::parse(bad, "bad.json");
    ReadContext context("bad.json");
    Color32 v;
    EXPECT_THROW(Codec<Color32>::read(context, document.root(), v), ContentError) << bad;
  }
}

} // namespace
} // namespace zoq::testing

namespace zoq::testing {
namespace {

TEST(ShaderPropertyId, InternsOnceAndWritesByIdMeetWritesByName) {
  const ShaderPropertyId a = shader::propertyToId("_TestInternA");
  EXPECT_TRUE(a.valid());
  EXPECT_EQ(shader::propertyToId("_TestInternA"), a);
  EXPECT_NE(shader::propertyToId("_TestInternB"), a);
  EXPECT_EQ(shader::propertyName(a), "_TestInternA");
  // A default-constructed id stands for no property: its name is empty, and setting a value
  // through it throws, as checked further down.
  EXPECT_EQ(shader::propertyName(ShaderPropertyId{}), "");

  ShaderProperties p;
  // Entries are kept sorted by name, not by insertion or id, so _Zed, set first, ends up behind
  // _Color and _TestInternA.
  p.setFloat("_Zed", 1.0f);
  p.setFloat(a, 2.0f); // inserted at its name's place
  p.setColor(shader::propertyToId("_Color"), Color{1.0f, 0.0f, 0.0f, 1.0f});
  EXPECT_EQ(p.getFloat("_TestInternA"), 2.0f);
  // This overwrites the entry made through the id, which is why four writes leave three entries.
  p.setFloat("_TestInternA", 3.0f);
  EXPECT_EQ(p.getFloat(a), 3.0f);
  EXPECT_EQ(p.getColor("_Color"), (Color{1.0f, 0.0f, 0.0f, 1.0f}));
  ASSERT_EQ(p.size(), 3u);
  EXPECT_EQ(p.entries()[0].name, "_Color");
  EXPECT_EQ(p.entries()[1].name, "_TestInternA");
  EXPECT_EQ(p.getFloat(shader::propertyToId("_Absent")), 0.0f);
  EXPECT_THROW(p.setFloat(ShaderPropertyId{}, 1.0f), Error);

  // Texture offsets by id keep the texture and its scale.
  Material m("M");
  // The scale is set first so that an offset write replacing the whole entry would be noticed.
  m.setTextureScale("_MainTex", Vector2(2.0f, 2.0f));
  m.setTextureOffset(shader::propertyToId("_MainTex"), Vector2(0.5f, 0.25f));
  EXPECT_EQ(m.getTextureOffset("_MainTex"), Vector2(0.5f, 0.25f));
  EXPECT_EQ(m.getTextureScale("_MainTex"), Vector2(2.0f, 2.0f));
}

} // namespace
} // namespace zoq::testing
