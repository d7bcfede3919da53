#pragma once
// Keyboard, mouse and headset input, sampled once at the start of each frame.
//
// Keys are named in lower case as the Parts name them: letters ("a", "p"), digits ("1"), and
// "up", "down", "left", "right", "space", "return", "escape", "backspace", "tab", "left shift",
// "right shift", "left ctrl", "right ctrl", "left alt", "right alt", "f1".."f12", "page up",
// "page down", "home", "end", the keypad's digits "keypad 0".."keypad 9". Top-row digits are "0".."9".
// Queries accept any name (lower-cased); `knownKey` tells the listed ones apart.
//
// Changes arrive between frames (from the input script or tests) and become visible at the
// start of the next frame: "went down" and "went up" last exactly one frame.

#include "zoq/engine/core/math.hpp"
#include "zoq/engine/reflect/reflection.hpp"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zoq {

class Input {
public:
  // Queries (what the frame sees).
  [[nodiscard]] bool getKey(std::string_view key) const;
  [[nodiscard]] bool getKeyDown(std::string_view key) const;
  [[nodiscard]] bool getKeyUp(std::string_view key) const;
  /// True when any key went down this frame.
  [[nodiscard]] bool anyKeyDown() const { return !wentDown_.empty(); }

  [[nodiscard]] bool getMouseButton(int button) const;
  [[nodiscard]] bool getMouseButtonDown(int button) const;
  [[nodiscard]] bool getMouseButtonUp(int button) const;
  [[nodiscard]] Vector2 mousePosition() const { return mousePosition_; }
  /// Mouse movement of this frame ("Mouse X" / "Mouse Y" axes).
  [[nodiscard]] Vector2 mouseDelta() const { return mouseDelta_; }
  [[nodiscard]] Vector2 mouseScrollDelta() const { return scrollDelta_; }

  [[nodiscard]] bool cursorVisible() const { return cursorVisible_; }
  void setCursorVisible(bool visible) { cursorVisible_ = visible; }
  [[nodiscard]] bool cursorLocked() const { return cursorLocked_; }
  void setCursorLocked(bool locked) { cursorLocked_ = locked; }

  // Feeding (between frames).
  void pressKey(std::string_view key);
  void releaseKey(std::string_view key);
  void pressMouseButton(int button);
  void releaseMouseButton(int button);
  void moveMouse(Vector2 delta);
  void setMousePosition(Vector2 position);
  void scroll(Vector2 delta);

  /// Start of frame: takes the fed changes as this frame's state.
  void beginFrame();

  static std::string normalizeKey(std::string_view key);
  /// The key's name as listed above (lower case), or "" for a name that is not a key. Input from
  /// outside (the input script) is checked against it; code may still query any name.
  static std::string_view knownKey(std::string_view key);

private:
  struct Change {
    std::string key;
    bool down;
  };
  std::vector<std::string> held_;
  std::vector<std::string> wentDown_;
  std::vector<std::string> wentUp_;
  std::vector<Change> pendingKeys_;

  std::array<bool, 3> mouseHeld_{};
  std::array<bool, 3> mouseDown_{};
  std::array<bool, 3> mouseUp_{};
  std::vector<std::pair<int, bool>> pendingMouse_;
  Vector2 mousePosition_{0.0f, 0.0f};
  Vector2 mouseDelta_{0.0f, 0.0f};
  Vector2 pendingMouseDelta_{0.0f, 0.0f};
  Vector2 scrollDelta_{0.0f, 0.0f};
  Vector2 pendingScroll_{0.0f, 0.0f};
  bool cursorVisible_ = true;
  bool cursorLocked_ = false;
};

/// Which hand controller a query is about. `Active` is the controller in use (the right one
/// unless the left one was last used).
enum class Controller : std::uint8_t { Left, Right, Active };
/// As content names them ("m_controller": "RTouch").
ZOQ_ENUM_NAMES(Controller, {Controller::Left, "LTouch"}, {Controller::Right, "RTouch"}, {Controller::Active, "Active"})

/// The headset and its two hand controllers.
///
/// Buttons are named as the headset SDK names them: "Start" (the menu button), "One", "Two",
/// "Three", "Four", "PrimaryIndexTrigger", "PrimaryHandTrigger", "PrimaryThumbstick". Axes:
/// "PrimaryIndexTrigger", "PrimaryHandTrigger", "SecondaryIndexTrigger", "SecondaryHandTrigger"
/// (0..1). On a controller, "primary" is that controller's own trigger.
class Headset {
public:
  [[nodiscard]] bool present() const { return present_; }
  [[nodiscard]] bool hasInputFocus() const { return inputFocus_; }
  [[nodiscard]] bool hasVrFocus() const { return vrFocus_; }
  [[nodiscard]] const std::string& runtimeName() const { return runtimeName_; }
  [[nodiscard]] float eyeTextureResolutionScale() const { return eyeTextureScale_; }
  void setEyeTextureResolutionScale(float scale) { eyeTextureScale_ = scale; }

  /// Recentres the tracking origin on the current head pose.
  void recenter() { ++recenterCount_; }
  [[nodiscard]] int recenterCount() const { return recenterCount_; }

  [[nodiscard]] bool getButton(std::string_view button, Controller controller = Controller::Active) const;
  [[nodiscard]] bool getButtonDown(std::string_view button, Controller controller = Controller::Active) const;
  [[nodiscard]] bool getButtonUp(std::string_view button, Controller controller = Controller::Active) const;
  [[nodiscard]] float getAxis(std::string_view axis, Controller controller = Controller::Active) const;
  [[nodiscard]] Controller activeController() const { return activeController_; }

  // Feeding (between frames).
  void setPresent(bool present) { present_ = present; }
  void setInputFocus(bool focus) { inputFocus_ = focus; }
  void setVrFocus(bool focus) { vrFocus_ = focus; }
  void setRuntimeName(std::string name) { runtimeName_ = std::move(name); }
  void pressButton(std::string_view button, Controller controller);
  void releaseButton(std::string_view button, Controller controller);
  void setAxis(std::string_view axis, Controller controller, float value);

  void beginFrame();

  /// The name as listed above when it is a button / an axis, or "" (names are compared exactly).
  static std::string_view knownButton(std::string_view button);
  static std::string_view knownAxis(std::string_view axis);

private:
  struct ControllerState {
    std::vector<std::string> held;
    std::vector<std::string> wentDown;
    std::vector<std::string> wentUp;
    std::vector<std::pair<std::string, float>> axes;
  };
  struct Pending {
    std::string button;
    Controller controller;
    bool down;
  };
  [[nodiscard]] const ControllerState& state(Controller controller) const;

  std::array<ControllerState, 2> controllers_;
  std::vector<Pending> pending_;
  Controller activeController_ = Controller::Right;
  std::string runtimeName_ = "Headless";
  float eyeTextureScale_ = 1.0f;
  int recenterCount_ = 0;
  bool present_ = false;
  bool inputFocus_ = true;
  bool vrFocus_ = true;
};

} // namespace zoq
