/*
 * Describes a sprite's fields to reflection and checks its sizes when content is read.
 */
#include "zoq/engine/render/sprite.hpp"

#include <cmath>

namespace zoq {

ZOQ_DEFINE_TYPE(Sprite, "zoq::Sprite") {
  t.field<&Sprite::texture>("texture");
  t.field<&Sprite::width>("width");
  t.field<&Sprite::height>("height");
  t.field<&Sprite::pixelsPerUnit>("pixelsPerUnit");
  t.field<&Sprite::pivot>("pivot");
}

void Sprite::validateContent(ReadContext& context) {
  auto check = [&](const char* name, float value, bool positive) {
    // The finite test is needed because NaN would pass both comparisons. Zero is refused only for
    // pixelsPerUnit, so an empty width or height is accepted.
    if (!std::isfinite(value) || value < 0.0f || (positive && value == 0.0f)) {
      ReadContext::Scope scope(context, name);
      context.fail(std::string("a sprite's ") + name + (positive ? " must be above 0" : " must not be negative"));
    }
  };
  check("width", width, false);
  check("height", height, false);
  check("pixelsPerUnit", pixelsPerUnit, true);
}

} // namespace zoq
