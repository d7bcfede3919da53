#pragma once
// The immediate-mode overlay: what onGUI() code draws each frame.
//
// Nothing is drawn; every call of the frame is recorded (kind, rectangle, text), so tests and
// snapshots see what the overlay showed. The record starts empty each frame: the first call of a
// frame drops the previous frame's items, and a frame without calls shows none. Rectangles are in
// screen pixels from the top-left corner (see screen.hpp).
//
// A button returns true in the frame in which the mouse's left button goes up over it (the input
// script can do that); otherwise it returns false.

#include "zoq/engine/ui/screen.hpp"
#include "zoq/engine/core/world.hpp"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zoq {

enum class OverlayItemKind : std::uint8_t { Label, Box, Button, TextArea };

struct OverlayItem {
  OverlayItemKind kind = OverlayItemKind::Label;
  Rect rect;
  std::string text;
};

const char* overlayItemKindName(OverlayItemKind kind);

class Overlay final : public WorldExtension {
public:
  explicit Overlay(World& world) : world_(world) {}
  static Overlay& of(World& world) { return world.extension<Overlay>(); }

  void label(const Rect& rect, std::string_view text);
  void box(const Rect& rect, std::string_view text);
  /// True when clicked this frame (see the header comment).
  bool button(const Rect& rect, std::string_view text);
  /// A text area shows `text`; nobody types into it here, so it returns `text` unchanged.
  std::string_view textArea(const Rect& rect, std::string_view text);

  /// The items drawn in the current frame, in drawing order (between frames: the last frame's).
  [[nodiscard]] std::span<const OverlayItem> items() const;

private:
  OverlayItem& record(OverlayItemKind kind, const Rect& rect, std::string_view text);

  World& world_;
  std::vector<OverlayItem> items_; // slots are reused from frame to frame
  std::size_t count_ = 0;
  std::int64_t frame_ = -1;
};

/// The overlay of the current world, for onGUI() code.
namespace gui {
void label(const Rect& rect, std::string_view text);
void box(const Rect& rect, std::string_view text);
bool button(const Rect& rect, std::string_view text);
std::string_view textArea(const Rect& rect, std::string_view text);
} // namespace gui

/// Registers the "overlay" snapshot section. Part of registerEngineTypes().
void registerOverlay();

} // namespace zoq
