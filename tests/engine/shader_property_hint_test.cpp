// Writes that start from where a property was found last: whatever happened to the list since
// (entries inserted before it, removed, cleared, the list replaced by another), a hinted write
// lands on its own property and nowhere else.

#include <gtest/gtest.h>

#include <zoq/engine/engine.hpp>

#include <functional>

namespace zoq::testing {
namespace {

TEST(ShaderPropertyHint, StaleHintsStillWriteTheirOwnProperty) {
  const ShaderPropertyId target = shader::propertyToId("_HintTarget");
  struct Case {
    const char* what;
    std::function<void(ShaderProperties&)> change;
  };
  const Case cases[] = {
      {"nothing changed", [](ShaderProperties&) {}},
      {"an entry inserted before it", [](ShaderProperties& p) { p.setFloat("_A", 5.0f); }},
      {"the entry before it removed", [](ShaderProperties& p) { p.remove("_HintBefore"); }},
      {"the entry itself removed", [](ShaderProperties& p) { p.remove("_HintTarget"); }},
      {"the list cleared", [](ShaderProperties& p) { p.clear(); }},
      {"the list replaced by one holding other names at its place",
       [](ShaderProperties& p) {
         ShaderProperties other;
         other.setFloat("_HintBefore", 7.0f);
         other.setFloat("_HintOther", 8.0f);
         other.setFloat("_HintZed", 9.0f);
         p = other;
       }},
  };
  for (const Case& c : cases) {
    ShaderProperties p;
    p.setFloat("_HintBefore", 1.0f);
    p.setFloat("_HintZed", 3.0f);
    ShaderPropertyHint hint;
    p.setFloat(target, 2.0f, hint);
    ASSERT_EQ(p.getFloat(target), 2.0f) << c.what;

    c.change(p);
    ShaderProperties expected = p;
    expected.setFloat(target, 4.0f);
    p.setFloat(target, 4.0f, hint);
    EXPECT_EQ(p, expected) << c.what;
    // The mended hint is used again without a search landing elsewhere.
    p.setFloat(target, 6.0f, hint);
    expected.setFloat(target, 6.0f);
    EXPECT_EQ(p, expected) << c.what;
  }
}

TEST(ShaderPropertyHint, HintedWritesBehaveAsPlainWrites) {
  const ShaderPropertyId color = shader::propertyToId("_HintColor");
  const ShaderPropertyId vector = shader::propertyToId("_HintVector");
  const ShaderPropertyId texture = shader::propertyToId("_HintTex");
  ShaderProperties plain;
  ShaderProperties hinted;
  ShaderPropertyHint colorHint;
  ShaderPropertyHint vectorHint;
  ShaderPropertyHint textureHint;
  for (int frame = 0; frame < 3; ++frame) {
    const auto f = static_cast<float>(frame);
    plain.setColor(color, Color{f, 0.5f, 0.0f, 1.0f});
    hinted.setColor(color, Color{f, 0.5f, 0.0f, 1.0f}, colorHint);
    plain.setVector(vector, Vector4(f, 1.0f, 2.0f, 3.0f));
    hinted.setVector(vector, Vector4(f, 1.0f, 2.0f, 3.0f), vectorHint);
    plain.setTextureOffset(texture, Vector2(f, f));
    hinted.setTextureOffset(texture, Vector2(f, f), textureHint);
    ASSERT_EQ(hinted, plain) << frame;
  }
  // A property of another kind under the texture's name: the offset write makes it a texture
  // again, as the plain write does.
  plain.setFloat("_HintTex", 1.0f);
  hinted.setFloat("_HintTex", 1.0f);
  plain.setTextureOffset(texture, Vector2(0.5f, 0.5f));
  hinted.setTextureOffset(texture, Vector2(0.5f, 0.5f), textureHint);
  EXPECT_EQ(hinted, plain);
  EXPECT_EQ(hinted.getTextureOffset(texture), Vector2(0.5f, 0.5f));
  // No id names no property, hint or not.
  ShaderPropertyHint none;
  EXPECT_THROW(hinted.setFloat(ShaderPropertyId{}, 1.0f, none), Error);
}

} // namespace
} // namespace zoq::testing
