#pragma once
// Sprites: a rectangle of a texture shown as a picture by UI images and sprite renderers.
//
// File: {"type": "zoq::Sprite", "texture": "textures/logo.json", "width": 200, "height": 100,
//        "pixelsPerUnit": 100, "pivot": [0.5, 0.5]}

#include "zoq/engine/assets/asset.hpp"
#include "zoq/engine/core/math.hpp"

namespace zoq {

class Sprite final : public Asset {
  ZOQ_OBJECT(Sprite, Asset)
public:
  /// The texture the picture is cut from (any asset; may be empty in a headless project).
  Handle<Asset> texture;
  /// Size of the picture in texture pixels.
  float width = 0.0f;
  float height = 0.0f;
  /// Texture pixels per world unit.
  float pixelsPerUnit = 100.0f;
  /// Pivot as a fraction of the size, (0, 0) the bottom-left corner.
  Vector2 pivot{0.5f, 0.5f};

  /// Width and height must be finite and not negative, pixelsPerUnit finite and positive.
  void validateContent(ReadContext& context) override;
};

} // namespace zoq
