/*
 * Lays out rectangles relative to their parents, fits root canvases to the screen, tracks enabled
 * graphics and computes text and slider measures. A change to a RectTransform goes through
 * refresh(), which writes the transform's local position and then works down through the children,
 * because their positions depend on the parent's rectangle. Graphics enter a per-world registry
 * when enabled and leave it when disabled or destroyed; registry_ and slot_ in the graphic must
 * match the registry's list. Text sizes come from a fixed glyph width, not from font data.
 */
#include "zoq/engine/ui/ui.hpp"

#include "zoq/engine/render/camera.hpp"
#include "zoq/engine/core/game_object.hpp"
#include "zoq/engine/core/transform.hpp"

#include <algorithm>
#include <cmath>
#include <string_view>

namespace zoq {

// The table points at the members themselves, so a value stored through it bypasses the setters
// and does not run refresh(); awake() does that once for the whole set.
ZOQ_DEFINE_TYPE(RectTransform, "zoq::RectTransform") {
  t.field<&RectTransform::anchorMin_>("anchorMin");
  t.field<&RectTransform::anchorMax_>("anchorMax");
  t.field<&RectTransform::pivot_>("pivot");
  t.field<&RectTransform::anchoredPosition_>("anchoredPosition");
  t.field<&RectTransform::sizeDelta_>("sizeDelta");
}

ZOQ_DEFINE_TYPE(Canvas, "zoq::Canvas") {
  t.field<&Canvas::renderMode>("renderMode");
  t.field<&Canvas::worldCamera>("worldCamera");
  t.field<&Canvas::sortingOrder>("sortingOrder");
}

ZOQ_DEFINE_TYPE(Graphic, "zoq::Graphic") {
  t.field<&Graphic::color>("color");
  t.field<&Graphic::raycastTarget>("raycastTarget");
}

ZOQ_DEFINE_TYPE(Image, "zoq::Image") {
  t.field<&Image::sprite>("sprite");
  t.field<&Image::imageType>("imageType"); // not "type": that key names the component in scene files
  t.field<&Image::preserveAspect>("preserveAspect");
  t.field<&Image::fillAmount_>("fillAmount");
}

ZOQ_DEFINE_TYPE(Text, "zoq::Text") {
  t.field<&Text::text>("text");
  t.field<&Text::fontSize>("fontSize");
  t.field<&Text::alignment>("alignment");
  t.field<&Text::lineSpacing>("lineSpacing");
  t.field<&Text::horizontalOverflow>("horizontalOverflow");
}

ZOQ_DEFINE_TYPE(TextMesh, "zoq::TextMesh") {
  t.field<&TextMesh::text>("text");
  t.field<&TextMesh::color>("color");
  t.field<&TextMesh::fontSize>("fontSize");
  t.field<&TextMesh::characterSize>("characterSize");
  t.field<&TextMesh::anchor>("anchor");
}

ZOQ_DEFINE_TYPE(Slider, "zoq::Slider") {
  t.field<&Slider::minValue>("minValue");
  t.field<&Slider::maxValue>("maxValue");
  t.field<&Slider::wholeNumbers>("wholeNumbers");
  t.field<&Slider::value_>("value");
}

// --- Rectangles ---------------------------------------------------------------------------

void RectTransform::setAnchorMin(Vector2 value) {
  anchorMin_ = value;
  refresh();
}

void RectTransform::setAnchorMax(Vector2 value) {
  anchorMax_ = value;
  refresh();
}

void RectTransform::setPivot(Vector2 value) {
  pivot_ = value;
  refresh();
}

Vector2 RectTransform::anchoredPosition() const {
  if (parentRectTransform() == nullptr) {
    // With no parent rectangle the transform is the authority, so a position set directly on it is
    // seen here even though anchoredPosition_ still has the old value.
    const Vector3 local = transform().localPosition();
    return {local.x, local.y};
  }
  return anchoredPosition_;
}

void RectTransform::setAnchoredPosition(Vector2 value) {
  anchoredPosition_ = value;
  refresh();
}

void RectTransform::setSizeDelta(Vector2 value) {
  sizeDelta_ = value;
  refresh();
}

const RectTransform* RectTransform::parentRectTransform() const {
  const Transform* parent = transform().parent();
  // Looks at the direct parent only. A plain object in between cuts the link, and the child is
  // then placed as if it had no parent rectangle.
  return parent != nullptr ? parent->gameObject().getComponent<RectTransform>() : nullptr;
}

Rect RectTransform::parentRect() const {
  const RectTransform* parent = parentRectTransform();
  return parent != nullptr ? parent->rect() : Rect{};
}

Vector2 RectTransform::size() const {
  const Rect p = parentRect();
  // The anchors' span takes a share of the parent and sizeDelta_ is added to it. Anchors 0 to 1 in
  // a parent 200 wide with a delta of -20 give 180; equal anchors make the delta the whole size.
  return sizeDelta_ + (anchorMax_ - anchorMin_) * Vector2{p.width, p.height};
}

Rect RectTransform::rect() const {
  const Vector2 s = size();
  // The origin of the rectangle is the pivot: a width of 100 with pivot 0.5 runs from -50 to 50.
  return {-pivot_.x * s.x, -pivot_.y * s.y, s.x, s.y};
}

void RectTransform::refresh() {
  Transform& own = transform();
  if (const RectTransform* parent = parentRectTransform()) {
    // The pivot sits at the anchors' reference point (the anchors' span, interpolated by the
    // pivot) plus the anchored position, all in the parent's rectangle.
    const Rect p = parent->rect();
    // For a parent running from -50 to 50, anchors 0.25 and 0.75 with pivot 0.5 give -50 + 100 *
    // 0.5 = 0, the parent's centre.
    const Vector2 reference =
        Vector2{p.x, p.y} + Vector2{p.width, p.height} * (anchorMin_ + (anchorMax_ - anchorMin_) * pivot_);
    const Vector2 local = reference + anchoredPosition_;
    own.setLocalPosition(Vector3{local.x, local.y, own.localPosition().z});
  } else {
    own.setLocalPosition(Vector3{anchoredPosition_.x, anchoredPosition_.y, own.localPosition().z});
  }
  // Children come after the own position is set. The walk stops at a child without a
  // RectTransform, since nothing below it takes its layout from this rectangle.
  for (Transform* child : own.children())
    if (auto* rt = child->gameObject().getComponent<RectTransform>()) rt->refresh();
}

void RectTransform::awake() {
  // Without a parent rectangle the transform's position is the authored one.
  if (parentRectTransform() == nullptr) {
    // Taking the position over before refresh() matters: refresh() would otherwise write the
    // stored anchoredPosition_ over it.
    const Vector3 local = transform().localPosition();
    anchoredPosition_ = {local.x, local.y};
  }
  refresh();
}

// --- Canvases -----------------------------------------------------------------------------

Canvas* Canvas::of(const GameObject& object) {
  for (const Transform* t = &object.transform(); t != nullptr; t = t->parent()) {
    // Disabled canvases are passed over, so the search goes on to the next one further up.
    if (auto* canvas = t->gameObject().getComponent<Canvas>(); canvas != nullptr && canvas->enabled()) return canvas;
  }
  return nullptr;
}

void Canvas::onEnable() {
  if (renderMode != RenderMode::ScreenSpaceOverlay) return;
  const Transform* parent = transform().parent();
  if (parent != nullptr && of(parent->gameObject()) != nullptr) return; // nested: laid out by its parent
  auto* rt = getComponent<RectTransform>();
  if (rt == nullptr) return;
  const Screen& screen = Screen::of(gameObject().world());
  const Vector2 size{static_cast<float>(screen.width()), static_cast<float>(screen.height())};
  Transform& own = transform();
  own.setLocalRotation(math::identity());
  own.setLocalScale({1.0f, 1.0f, 1.0f});
  // Both anchors at the same point leave no span, so sizeDelta alone sets the size. A 1920 by 1080
  // screen then gets its pivot at (960, 540), which puts the lower left corner at the parent's
  // origin.
  rt->setAnchorMin({0.0f, 0.0f});
  rt->setAnchorMax({0.0f, 0.0f});
  rt->setPivot({0.5f, 0.5f});
  rt->setSizeDelta(size);
  rt->setAnchoredPosition(size * 0.5f);
}

// --- Graphics -----------------------------------------------------------------------------

Graphic::~Graphic() {
  // Covers a graphic destroyed while still registered; the registry would otherwise keep a
  // dangling pointer.
  if (registry_ != nullptr) registry_->remove(*this);
}

Canvas* Graphic::canvas() const { return Canvas::of(gameObject()); }

void Graphic::onEnable() { GraphicRegistry::of(gameObject().world()).add(*this); }

void Graphic::onDisable() {
  if (registry_ != nullptr) registry_->remove(*this);
}

GraphicRegistry::~GraphicRegistry() {
  // Graphics may outlive the registry, so their back pointers are cleared and their destructors do
  // not call into it.
  for (Graphic* g : graphics_) {
    g->registry_ = nullptr;
    g->slot_ = -1;
  }
}

void GraphicRegistry::add(Graphic& graphic) {
  // A graphic is listed once at most, so adding it again changes nothing.
  if (graphic.registry_ != nullptr) return;
  graphic.registry_ = this;
  graphic.slot_ = static_cast<std::int32_t>(graphics_.size());
  graphics_.push_back(&graphic);
}

void GraphicRegistry::remove(Graphic& graphic) {
  if (graphic.registry_ != this) return;
  const auto slot = static_cast<std::size_t>(graphic.slot_);
  Graphic* last = graphics_.back();
  graphics_.pop_back();
  // The last entry fills the gap, which avoids shifting the rest but changes their order. Removing
  // A from A, B, C leaves C, B, and C's slot_ becomes 0. If the removed graphic was itself the
  // last, popping it was enough.
  if (slot < graphics_.size()) {
    graphics_[slot] = last;
    last->slot_ = static_cast<std::int32_t>(slot);
  }
  graphic.registry_ = nullptr;
  graphic.slot_ = -1;
}

// --- Images -------------------------------------------------------------------------------

namespace {
// NaN needs its own case because std::clamp would pass it through.
float clampFill(float value) { return std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f); }
} // namespace

// Clamped on reading as well, because the field is registered directly and may be filled without
// setFillAmount().
float Image::fillAmount() const { return clampFill(fillAmount_); }

void Image::setFillAmount(float amount) { fillAmount_ = clampFill(amount); }

// --- Texts --------------------------------------------------------------------------------

namespace {

constexpr float kGlyphWidth = 0.5f; // of the font size

/// Code points in a UTF-8 text (continuation bytes are not counted).
std::size_t codePoints(std::string_view text) {
  std::size_t n = 0;
  // Continuation bytes have 10 as their top two bits, so a two-byte character such as é counts
  // once.
  for (const char c : text)
    if ((static_cast<unsigned char>(c) & 0xC0u) != 0x80u) ++n;
  return n;
}

/// Lines taken by one paragraph (no "\n" inside) with at most `capacity` characters per line;
/// 0 or less means no wrapping.
std::size_t paragraphLines(std::string_view paragraph, std::size_t capacity) {
  if (capacity == 0) return 1;
  std::size_t lines = 1;
  std::size_t used = 0; // characters on the current line
  std::size_t start = 0;
  while (true) {
    const std::size_t end = std::min(paragraph.find(' ', start), paragraph.size());
    std::size_t word = codePoints(paragraph.substr(start, end - start));
    // The 1 is the space before the word. With a capacity of 5, "ab cd" fits on one line as 2 + 1
    // + 2, while "abc de" needs two.
    if (used > 0 && used + 1 + word <= capacity) {
      used += 1 + word;
    } else {
      if (used > 0) {
        ++lines;
        used = 0;
      }
      if (word > capacity) {
        // A word longer than a line is cut into full lines.
        const std::size_t extra = (word - 1) / capacity;
        lines += extra;
        word -= extra * capacity;
      }
      used = word; // spaces where a line breaks take no room
    }
    if (end >= paragraph.size()) break;
    start = end + 1;
  }
  return lines;
}

} // namespace

int Text::lineCount(float width) const {
  if (text.empty()) return 0;
  const float glyph = kGlyphWidth * static_cast<float>(std::max(fontSize, 0));
  std::size_t capacity = 0;
  if (horizontalOverflow == HorizontalWrapMode::Wrap && width > 0.0f && glyph > 0.0f && std::isfinite(width)) {
    // At font size 20 a glyph is 10 wide, so a width of 100 holds 10 characters. The small addend
    // keeps a quotient rounded to just below a whole number from losing one, and the minimum of 1
    // keeps a very narrow box from meaning "no wrapping".
    capacity = std::max<std::size_t>(1, static_cast<std::size_t>(std::floor(width / glyph + 1e-4f)));
  }
  std::size_t lines = 0;
  std::size_t start = 0;
  const std::string_view all = text;
  while (true) {
    const std::size_t end = std::min(all.find('\n', start), all.size());
    // An empty paragraph still counts as one line, so a text ending in a newline has one more line
    // than its visible ones.
    lines += paragraphLines(all.substr(start, end - start), capacity);
    if (end >= all.size()) break;
    start = end + 1;
  }
  return static_cast<int>(lines);
}

float Text::preferredWidth() const {
  std::size_t longest = 0;
  std::size_t start = 0;
  const std::string_view all = text;
  while (start <= all.size()) {
    const std::size_t end = std::min(all.find('\n', start), all.size());
    // Measures the longest line between newlines and ignores wrapping. For "ab" and "abcd" at font
    // size 20 the result is 4 * 0.5 * 20 = 40.
    longest = std::max(longest, codePoints(all.substr(start, end - start)));
    start = end + 1;
  }
  return static_cast<float>(longest) * kGlyphWidth * static_cast<float>(std::max(fontSize, 0));
}

float Text::preferredHeight() const {
  const auto* rt = getComponent<RectTransform>();
  // A width of 0 turns wrapping off in lineCount(), so without a RectTransform only newlines add
  // height.
  const float width = rt != nullptr ? rt->rect().width : 0.0f;
  return static_cast<float>(lineCount(width)) * static_cast<float>(std::max(fontSize, 0)) * lineSpacing;
}

// --- Sliders ------------------------------------------------------------------------------

float Slider::constrain(float v) const {
  // The limits may be given in either order; std::clamp requires the lower one first.
  const float lo = std::min(minValue, maxValue);
  const float hi = std::max(minValue, maxValue);
  if (std::isnan(v)) v = lo;
  v = std::clamp(v, lo, hi);
  return wholeNumbers ? std::round(v) : v;
}

// Constrained on each read, so a later change of the limits takes effect without rewriting value_.
float Slider::value() const { return constrain(value_); }

void Slider::setValue(float v) { value_ = constrain(v); }

float Slider::normalizedValue() const {
  const float span = maxValue - minValue;
  // Reversed limits work too: from 20 to 10, a value of 15 gives -5 / -10 = 0.5. Equal limits give
  // 0 and avoid a division by zero.
  return span != 0.0f ? (value() - minValue) / span : 0.0f;
}

} // namespace zoq
