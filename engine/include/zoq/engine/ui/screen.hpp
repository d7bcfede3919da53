#pragma once
// The screen the overlay and screen-space UI are laid out on, and screen rectangles.
//
// Nothing is displayed; the size only fixes the coordinates. Overlay rectangles have their origin
// at the top-left corner, y growing downwards; mouse positions have theirs at the bottom-left.

#include "zoq/engine/core/math.hpp"
#include "zoq/engine/core/world.hpp"

namespace zoq {

/// A rectangle: position of its minimum corner and its size.
struct Rect {
  float x = 0.0f;
  float y = 0.0f;
  float width = 0.0f;
  float height = 0.0f;

  [[nodiscard]] float xMax() const { return x + width; }
  [[nodiscard]] float yMax() const { return y + height; }
  /// Edges included on the minimum side only, so neighbouring rectangles never both contain a point.
  [[nodiscard]] bool contains(Vector2 point) const {
    return point.x >= x && point.x < x + width && point.y >= y && point.y < y + height;
  }
  friend bool operator==(const Rect&, const Rect&) = default;
};

/// Screen size in pixels, per world (1920 × 1080 unless set).
class Screen final : public WorldExtension {
public:
  explicit Screen(World&) {}
  static Screen& of(World& world) { return world.extension<Screen>(); }

  [[nodiscard]] int width() const { return width_; }
  [[nodiscard]] int height() const { return height_; }
  /// Sizes below 1 are taken as 1.
  void setSize(int width, int height) {
    width_ = width < 1 ? 1 : width;
    height_ = height < 1 ? 1 : height;
  }

private:
  int width_ = 1920;
  int height_ = 1080;
};

} // namespace zoq
