/*
 * Keeps the labels, boxes, buttons and text areas requested in the current frame and writes them
 * as JSON into a snapshot section. The gui functions forward to the current world's Overlay, where
 * each request goes through record() and takes the next slot. There is no separate clearing step:
 * record() and items() both compare frame_ with the world's frame counter to tell whether the
 * stored slots still count.
 */
#include "zoq/engine/ui/overlay.hpp"

#include "zoq/engine/reflect/snapshot.hpp"

namespace zoq {

const char* overlayItemKindName(OverlayItemKind kind) {
  switch (kind) {
  case OverlayItemKind::Label: return "label";
  case OverlayItemKind::Box: return "box";
  case OverlayItemKind::Button: return "button";
  case OverlayItemKind::TextArea: return "textArea";
  }
  // Reached only by a value outside the enumerators, which is then reported as a label.
  return "label";
}

OverlayItem& Overlay::record(OverlayItemKind kind, const Rect& rect, std::string_view text) {
  const std::int64_t frame = world_.time().frameCount;
  // The first request of a new frame rewinds count_ and leaves items_ alone, so slots are reused.
  // After five items in one frame and two in the next, items_ still holds five but count_ is 2.
  if (frame != frame_) {
    frame_ = frame;
    count_ = 0;
  }
  if (count_ == items_.size()) items_.emplace_back();
  OverlayItem& item = items_[count_++];
  item.kind = kind;
  item.rect = rect;
  item.text.assign(text); // keeps the slot's capacity
  return item;
}

void Overlay::label(const Rect& rect, std::string_view text) { record(OverlayItemKind::Label, rect, text); }

void Overlay::box(const Rect& rect, std::string_view text) { record(OverlayItemKind::Box, rect, text); }

bool Overlay::button(const Rect& rect, std::string_view text) {
  record(OverlayItemKind::Button, rect, text);
  const Input& input = world_.input();
  // The item is already recorded here, so it is listed in frames without a click too.
  if (!input.getMouseButtonUp(0)) return false;
  // Mouse positions count from the bottom of the screen, overlay rectangles from the top.
  const Vector2 mouse = input.mousePosition();
  const auto height = static_cast<float>(Screen::of(world_).height());
  // With a screen height of 600, a mouse y of 550 becomes 50 from the top.
  return rect.contains(Vector2{mouse.x, height - mouse.y});
}

std::string_view Overlay::textArea(const Rect& rect, std::string_view text) {
  record(OverlayItemKind::TextArea, rect, text);
  // This is the caller's own view, not the slot's copy, which a later frame overwrites.
  return text;
}

std::span<const OverlayItem> Overlay::items() const {
  // Without this check, a frame that made no requests would still report the items of an earlier
  // one.
  if (frame_ != world_.time().frameCount) return {};
  return {items_.data(), count_};
}

namespace gui {
void label(const Rect& rect, std::string_view text) { Overlay::of(World::current()).label(rect, text); }
void box(const Rect& rect, std::string_view text) { Overlay::of(World::current()).box(rect, text); }
bool button(const Rect& rect, std::string_view text) { return Overlay::of(World::current()).button(rect, text); }
std::string_view textArea(const Rect& rect, std::string_view text) {
  return Overlay::of(World::current()).textArea(rect, text);
}
} // namespace gui

namespace {

void writeOverlay(World& world, JsonWriter& writer, WriteContext&) {
  writer.beginArray();
  for (const OverlayItem& item : Overlay::of(world).items()) {
    writer.beginObject();
    writer.key("kind");
    writer.value(overlayItemKindName(item.kind));
    writer.key("rect");
    writer.beginArray();
    writer.value(item.rect.x);
    writer.value(item.rect.y);
    writer.value(item.rect.width);
    writer.value(item.rect.height);
    writer.endArray();
    writer.key("text");
    writer.value(item.text);
    writer.endObject();
  }
  writer.endArray();
}

} // namespace

void registerOverlay() { registerSnapshotSection("overlay", &writeOverlay); }

} // namespace zoq
