#pragma once
// UI elements: rectangles, canvases, images, texts, sliders. Nothing is drawn; every value the
// game sets or reads is real state, and texts measure themselves with a fixed headless font.
// See docs/ui-physics.md.

#include "zoq/engine/core/component.hpp"
#include "zoq/engine/core/math.hpp"
#include "zoq/engine/ui/screen.hpp"
#include "zoq/engine/render/sprite.hpp"
#include "zoq/engine/core/world.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace zoq {

class Camera;
class Canvas;
class GraphicRegistry;

/// Where a text sits in its rectangle.
enum class TextAnchor : std::uint8_t {
  UpperLeft,
  UpperCenter,
  UpperRight,
  MiddleLeft,
  MiddleCenter,
  MiddleRight,
  LowerLeft,
  LowerCenter,
  LowerRight
};
ZOQ_ENUM_NAMES(TextAnchor, {TextAnchor::UpperLeft, "UpperLeft"}, {TextAnchor::UpperCenter, "UpperCenter"},
               {TextAnchor::UpperRight, "UpperRight"}, {TextAnchor::MiddleLeft, "MiddleLeft"},
               {TextAnchor::MiddleCenter, "MiddleCenter"}, {TextAnchor::MiddleRight, "MiddleRight"},
               {TextAnchor::LowerLeft, "LowerLeft"}, {TextAnchor::LowerCenter, "LowerCenter"},
               {TextAnchor::LowerRight, "LowerRight"})

/// The layout rectangle of a UI object, beside its transform.
///
/// The rectangle is placed in its parent's rectangle (the parent object's RectTransform):
/// anchors are fractions of the parent's size, `anchoredPosition` is the offset of the pivot from
/// the anchors' reference point, `sizeDelta` is the size beyond the anchors' span. Setting any of
/// them, and the object's awake, write the resulting local position (x, y) to the transform and
/// refresh the children's rectangles. Re-parenting alone does not: set a value after it.
/// Without a parent rectangle, `anchoredPosition` is the transform's local x and y (the
/// authored transform position is kept at awake).
class RectTransform final : public Component {
  ZOQ_OBJECT(RectTransform, Component)
public:
  [[nodiscard]] Vector2 anchorMin() const { return anchorMin_; }
  [[nodiscard]] Vector2 anchorMax() const { return anchorMax_; }
  [[nodiscard]] Vector2 pivot() const { return pivot_; }
  [[nodiscard]] Vector2 anchoredPosition() const;
  [[nodiscard]] Vector2 sizeDelta() const { return sizeDelta_; }
  void setAnchorMin(Vector2 value);
  void setAnchorMax(Vector2 value);
  void setPivot(Vector2 value);
  void setAnchoredPosition(Vector2 value);
  void setSizeDelta(Vector2 value);

  /// The rectangle in its own local space, relative to the pivot.
  [[nodiscard]] Rect rect() const;
  /// Width and height of `rect()`.
  [[nodiscard]] Vector2 size() const;

  void awake() override;

private:
  [[nodiscard]] const RectTransform* parentRectTransform() const;
  [[nodiscard]] Rect parentRect() const;
  void refresh();

  Vector2 anchorMin_{0.5f, 0.5f};
  Vector2 anchorMax_{0.5f, 0.5f};
  Vector2 pivot_{0.5f, 0.5f};
  Vector2 anchoredPosition_{0.0f, 0.0f};
  Vector2 sizeDelta_{100.0f, 100.0f};
};

enum class RenderMode : std::uint8_t { ScreenSpaceOverlay = 0, ScreenSpaceCamera = 1, WorldSpace = 2 };
ZOQ_ENUM_NAMES(RenderMode, {RenderMode::ScreenSpaceOverlay, "ScreenSpaceOverlay"},
               {RenderMode::ScreenSpaceCamera, "ScreenSpaceCamera"}, {RenderMode::WorldSpace, "WorldSpace"})

/// The root of a group of UI elements. A screen-space overlay canvas that has no canvas above
/// it covers the screen: when enabled it puts its rectangle over the screen (the screen's size,
/// its pivot at the screen's centre, unrotated, unscaled), so that, at the root of a scene, its
/// elements' world x and y are screen pixels from the bottom-left corner.
class Canvas final : public Behaviour {
  ZOQ_OBJECT(Canvas, Behaviour)
public:
  RenderMode renderMode = RenderMode::ScreenSpaceOverlay;
  /// The camera of a screen-space camera or world-space canvas.
  Handle<Camera> worldCamera;
  /// Higher orders are drawn over lower ones.
  int sortingOrder = 0;

  /// The enabled canvas on the object or nearest above it, or null.
  static Canvas* of(const GameObject& object);

  void onEnable() override;
};

/// A UI element that would be drawn. Enabled graphics that are active are indexed for the event
/// system's screen ray casts.
class Graphic : public Behaviour {
  ZOQ_OBJECT(Graphic, Behaviour)
public:
  ~Graphic() override;

  Color color{1.0f, 1.0f, 1.0f, 1.0f};
  /// Hit by the event system's screen ray casts.
  bool raycastTarget = true;

  /// The canvas the element belongs to (see Canvas::of).
  [[nodiscard]] Canvas* canvas() const;

  void onEnable() override;
  void onDisable() override;

private:
  friend class GraphicRegistry;
  GraphicRegistry* registry_ = nullptr;
  std::int32_t slot_ = -1;
};

enum class ImageType : std::uint8_t { Simple, Sliced, Tiled, Filled };
ZOQ_ENUM_NAMES(ImageType, {ImageType::Simple, "Simple"}, {ImageType::Sliced, "Sliced"}, {ImageType::Tiled, "Tiled"},
               {ImageType::Filled, "Filled"})

class Image final : public Graphic {
  ZOQ_OBJECT(Image, Graphic)
public:
  Handle<Sprite> sprite;
  ImageType imageType = ImageType::Simple; // persisted as "type"
  bool preserveAspect = false;

  /// Part of the picture shown when filled, always within 0..1.
  [[nodiscard]] float fillAmount() const;
  /// Clamped to 0..1 (a NaN counts as 0).
  void setFillAmount(float amount);

private:
  float fillAmount_ = 1.0f; // content may hold any number; reads clamp it
};

enum class HorizontalWrapMode : std::uint8_t { Wrap, Overflow };
ZOQ_ENUM_NAMES(HorizontalWrapMode, {HorizontalWrapMode::Wrap, "Wrap"}, {HorizontalWrapMode::Overflow, "Overflow"})

/// A UI text label.
///
/// Measured with the headless font: every character (code point) is 0.5 × fontSize wide and a
/// line is fontSize × lineSpacing high. Lines break at "\n" and, when wrapping, between words
/// where the next word would pass the rectangle's width (a word longer than a line is cut).
/// A text that ends with "\n" ends with an empty line, which counts.
class Text final : public Graphic {
  ZOQ_OBJECT(Text, Graphic)
public:
  std::string text;
  int fontSize = 14;
  TextAnchor alignment = TextAnchor::UpperLeft;
  float lineSpacing = 1.0f;
  HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;

  /// Width of the longest line, unwrapped.
  [[nodiscard]] float preferredWidth() const;
  /// Height of all lines, wrapped at the width of the object's RectTransform (unwrapped without
  /// one). 0 for an empty text.
  [[nodiscard]] float preferredHeight() const;

  /// Line count at a given width (unwrapped for a width of 0 or less).
  [[nodiscard]] int lineCount(float width) const;
};

/// A text shown in the 3D scene (not on a canvas).
class TextMesh final : public Component {
  ZOQ_OBJECT(TextMesh, Component)
public:
  std::string text;
  Color color{1.0f, 1.0f, 1.0f, 1.0f};
  int fontSize = 0; // 0: the font's own size
  float characterSize = 1.0f;
  TextAnchor anchor = TextAnchor::UpperLeft;
};

/// A value between two bounds, set by the viewer in a real UI; here by code and content.
class Slider final : public Behaviour {
  ZOQ_OBJECT(Slider, Behaviour)
public:
  float minValue = 0.0f;
  float maxValue = 1.0f;
  bool wholeNumbers = false;

  /// Within the bounds (rounded when `wholeNumbers`).
  [[nodiscard]] float value() const;
  void setValue(float value);
  /// 0 at `minValue`, 1 at `maxValue`.
  [[nodiscard]] float normalizedValue() const;

private:
  float value_ = 0.0f;
  [[nodiscard]] float constrain(float value) const;
};

/// The active, enabled graphics of a world.
class GraphicRegistry final : public WorldExtension {
public:
  explicit GraphicRegistry(World&) {}
  ~GraphicRegistry() override;
  GraphicRegistry(const GraphicRegistry&) = delete;
  GraphicRegistry& operator=(const GraphicRegistry&) = delete;
  static GraphicRegistry& of(World& world) { return world.extension<GraphicRegistry>(); }

  [[nodiscard]] const std::vector<Graphic*>& graphics() const { return graphics_; }
  void add(Graphic& graphic);
  void remove(Graphic& graphic);

private:
  std::vector<Graphic*> graphics_;
};

} // namespace zoq
