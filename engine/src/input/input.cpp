/*
 * Turns input calls made between frames into a state that holds still for a whole frame. Presses,
 * releases, motion and scrolling are queued or summed; beginFrame applies them in arrival order
 * and records the changes, and the getters read that result, so a press is not visible before the
 * next beginFrame. Headset follows the same scheme per controller, except that axis values take
 * effect at once. The went-down and went-up records last until the following beginFrame.
 */
#include "zoq/engine/input/input.hpp"

#include <algorithm>
#include <cctype>

namespace zoq {
namespace {
bool contains(const std::vector<std::string>& list, std::string_view name) {
  return std::find(list.begin(), list.end(), name) != list.end();
}
// Erasing the first match is enough: the beginFrame methods add a name to a held list only when it
// is not there yet.
void removeOne(std::vector<std::string>& list, std::string_view name) {
  auto it = std::find(list.begin(), list.end(), name);
  if (it != list.end()) list.erase(it);
}
// Guards the array indexing: without it a button of -1 would turn into a huge std::size_t.
bool validButton(int button) { return button >= 0 && button < 3; }
/// Whether `list` (of names already in lower case) holds `key` in any case, without making the
/// lower-case copy: scripts ask for keys every frame, and mostly none is held.
bool containsKey(const std::vector<std::string>& list, std::string_view key) {
  for (const std::string& name : list) {
    if (name.size() != key.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < key.size() && same; ++i)
      same = static_cast<char>(std::tolower(static_cast<unsigned char>(key[i]))) == name[i];
    if (same) return true;
  }
  return false;
}
} // namespace

// Gives the lower-case form that containsKey expects of stored names. The cast to unsigned char
// matters because std::tolower is undefined for negative values other than EOF.
std::string Input::normalizeKey(std::string_view key) {
  std::string out(key);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

bool Input::getKey(std::string_view key) const { return containsKey(held_, key); }
bool Input::getKeyDown(std::string_view key) const { return containsKey(wentDown_, key); }
bool Input::getKeyUp(std::string_view key) const { return containsKey(wentUp_, key); }

bool Input::getMouseButton(int button) const { return validButton(button) && mouseHeld_[static_cast<std::size_t>(button)]; }
bool Input::getMouseButtonDown(int button) const {
  return validButton(button) && mouseDown_[static_cast<std::size_t>(button)];
}
bool Input::getMouseButtonUp(int button) const { return validButton(button) && mouseUp_[static_cast<std::size_t>(button)]; }

void Input::pressKey(std::string_view key) { pendingKeys_.push_back(Change{normalizeKey(key), true}); }
void Input::releaseKey(std::string_view key) { pendingKeys_.push_back(Change{normalizeKey(key), false}); }
// Invalid buttons are dropped here, so beginFrame can index with the queued numbers unchecked.
void Input::pressMouseButton(int button) {
  if (validButton(button)) pendingMouse_.emplace_back(button, true);
}
void Input::releaseMouseButton(int button) {
  if (validButton(button)) pendingMouse_.emplace_back(button, false);
}
void Input::moveMouse(Vector2 delta) { pendingMouseDelta_ += delta; }
void Input::setMousePosition(Vector2 position) {
  pendingMouseDelta_ += position - mousePosition_;
}
void Input::scroll(Vector2 delta) { pendingScroll_ += delta; }

void Input::beginFrame() {
  wentDown_.clear();
  wentUp_.clear();
  // Replayed one by one, so a press and release within one frame leave the key not held but listed
  // in both wentDown_ and wentUp_; a quick tap is not lost. Pressing a held key changes nothing.
  for (const Change& change : pendingKeys_) {
    const bool held = contains(held_, change.key);
    if (change.down && !held) {
      held_.push_back(change.key);
      wentDown_.push_back(change.key);
    } else if (!change.down && held) {
      removeOne(held_, change.key);
      wentUp_.push_back(change.key);
    }
  }
  pendingKeys_.clear();

  mouseDown_ = {};
  mouseUp_ = {};
  for (const auto& [button, down] : pendingMouse_) {
    const auto b = static_cast<std::size_t>(button);
    if (down && !mouseHeld_[b]) {
      mouseHeld_[b] = true;
      mouseDown_[b] = true;
    } else if (!down && mouseHeld_[b]) {
      mouseHeld_[b] = false;
      mouseUp_[b] = true;
    }
  }
  pendingMouse_.clear();

  // Motion summed since the last call becomes this frame's delta: (2, 0) and (3, 1) give (5, 1).
  // The sums then restart at zero, or the same motion would count again.
  mouseDelta_ = pendingMouseDelta_;
  mousePosition_ += pendingMouseDelta_;
  pendingMouseDelta_ = {0.0f, 0.0f};
  scrollDelta_ = pendingScroll_;
  pendingScroll_ = {0.0f, 0.0f};
}

// Active stands for whichever controller activeController_ names at the time of the call.
const Headset::ControllerState& Headset::state(Controller controller) const {
  if (controller == Controller::Active) controller = activeController_;
  return controllers_[controller == Controller::Left ? 0 : 1];
}

bool Headset::getButton(std::string_view button, Controller controller) const {
  return contains(state(controller).held, button);
}
bool Headset::getButtonDown(std::string_view button, Controller controller) const {
  return contains(state(controller).wentDown, button);
}
bool Headset::getButtonUp(std::string_view button, Controller controller) const {
  return contains(state(controller).wentUp, button);
}

float Headset::getAxis(std::string_view axis, Controller controller) const {
  for (const auto& [name, value] : state(controller).axes)
    if (name == axis) return value;
  return 0.0f;
}

void Headset::pressButton(std::string_view button, Controller controller) {
  pending_.push_back(Pending{std::string(button), controller, true});
}
void Headset::releaseButton(std::string_view button, Controller controller) {
  pending_.push_back(Pending{std::string(button), controller, false});
}

// Resolves Active and writes straight away, bypassing the queue; a name not seen before adds an
// entry.
void Headset::setAxis(std::string_view axis, Controller controller, float value) {
  if (controller == Controller::Active) controller = activeController_;
  auto& axes = controllers_[controller == Controller::Left ? 0 : 1].axes;
  for (auto& [name, v] : axes) {
    if (name == axis) {
      v = value;
      return;
    }
  }
  axes.emplace_back(std::string(axis), value);
}

void Headset::beginFrame() {
  for (ControllerState& c : controllers_) {
    c.wentDown.clear();
    c.wentUp.clear();
  }
  for (const Pending& p : pending_) {
    // Resolved per entry, since an earlier one may have switched the active controller: after a
    // new press on the right one, a following Active press goes to the right as well.
    Controller which = p.controller == Controller::Active ? activeController_ : p.controller;
    ControllerState& c = controllers_[which == Controller::Left ? 0 : 1];
    const bool held = contains(c.held, p.button);
    if (p.down && !held) {
      c.held.push_back(p.button);
      c.wentDown.push_back(p.button);
      // The controller last pressed becomes the active one.
      activeController_ = which;
    } else if (!p.down && held) {
      removeOne(c.held, p.button);
      c.wentUp.push_back(p.button);
    }
  }
  pending_.clear();
}

} // namespace zoq
