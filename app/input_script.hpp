#pragma once
// The timed input script of `zoq run --input` (docs/input-script.md): a JSON list of events, each
// applied before the step of the first frame whose time is at or past the event's time.

#include "zoq/engine/input/input.hpp"
#include "zoq/engine/core/math.hpp"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace zoq {
class World;
}

namespace zoq::app {

// Key, button and axis names are checked when the script is read and then point into the
// engine's tables of names (zoq/engine/input/input.hpp), so an event holds no text of its own.
struct KeyEvent {
  std::string_view key; // lower case, as the engine lists it
  bool down = true;
};
struct MouseButtonEvent {
  int button = 0;
  bool down = true;
};
struct MouseMoveEvent {
  Vector2 delta{0.0f, 0.0f};
};
struct MousePositionEvent {
  Vector2 position{0.0f, 0.0f};
};
struct MouseWheelEvent {
  Vector2 delta{0.0f, 0.0f};
};
struct ControllerButtonEvent {
  Controller controller = Controller::Right;
  std::string_view button;
  bool down = true;
};
struct ControllerAxisEvent {
  Controller controller = Controller::Right;
  std::string_view axis;
  float value = 0.0f;
};
struct FocusEvent {
  bool hasFocus = true;
};
struct SuspendEvent {
  bool suspended = true;
};
struct HeadsetEvent {
  std::optional<bool> present;
  std::optional<bool> inputFocus;
  std::optional<bool> vrFocus;
  /// The loaded runtime's name ("OpenVR", ...).
  std::optional<std::string> runtime;
  /// Recentres the tracking origin (as the headset's own recentre gesture would).
  bool recenter = false;
};
struct LocaleEvent {
  std::string code;
};

/// An object reference given as a call argument, resolved when the call is made.
struct ObjectArg {
  std::string object;
  std::string component; // "" for the game object itself
};
using CallArg = std::variant<std::monostate, bool, std::int64_t, double, std::string, ObjectArg>;

struct CallEvent {
  std::string object;    // path "/Root/Child"
  std::string component; // type name; "GameObject" for the object itself
  std::string method;
  CallArg arg;
};

/// Calls are held out of line, so that the many small events of a long script stay small.
using CallEventPtr = std::shared_ptr<const CallEvent>;

using InputAction =
    std::variant<KeyEvent, MouseButtonEvent, MouseMoveEvent, MousePositionEvent, MouseWheelEvent, ControllerButtonEvent,
                 ControllerAxisEvent, FocusEvent, SuspendEvent, HeadsetEvent, LocaleEvent, CallEventPtr>;

/// Events a script may hold; past it the script is refused as a content error.
inline constexpr std::size_t kMaxInputEvents = 2'000'000;

struct InputEvent {
  double time = 0.0;
  InputAction action;
};

/// Reads a script. Throws ContentError naming `file` and the place of the fault: besides the form
/// of each event, key, button and axis names must be ones the engine lists, and a call must name
/// a component type (or "GameObject") that has the operation, with an argument of the kind the
/// operation takes. The object paths of calls are resolved only when the calls are made.
std::vector<InputEvent> parseInputScript(std::string_view text, const std::string& file);
std::vector<InputEvent> loadInputScript(const std::filesystem::path& path);

/// The frame (1-based) whose time is the first at or past `time`, at `fps` frames per second:
/// frame n runs at time n / fps.
std::int64_t frameAtTime(double time, double fps);

/// When an event is applied around the step of its frame.
enum class EventPhase {
  /// Device input, focus, suspension and headset state: fed before the step, so the frame sees it.
  BeforeStep,
  /// Calls and locale selections: made after the step, at the end of the frame (the start scene is
  /// loaded by then, and what they log carries the frame's number).
  AfterStep,
};
EventPhase phaseOf(const InputEvent& event);

/// Makes an event happen in `world`. Calls that cannot be made, and locales the project does not
/// list, are logged as errors in the world's log.
void applyInputEvent(World& world, const InputEvent& event);

/// The events of a script with their frames, in the order they apply: by time, and in script
/// order for equal times.
class InputSchedule {
public:
  InputSchedule() = default;
  InputSchedule(std::vector<InputEvent> events, double fps);

  /// Applies the events of `phase` due at or before `frame` that have not been applied yet.
  void apply(World& world, std::int64_t frame, EventPhase phase);
  [[nodiscard]] std::size_t remaining() const;

private:
  // One list in application order; each phase has its own cursor and skips the other's events.
  std::vector<InputEvent> events_;
  double fps_ = 60.0;
  std::size_t next_[2] = {0, 0}; // by EventPhase
};

} // namespace zoq::app
