/*
 * Reads a JSON list of timed events and replays it against a World, frame by frame. The text is
 * cut into chunks that are parsed one at a time, and each event passes through a reader for its
 * action, which throws with the place of the fault instead of returning half an event. Calls are
 * checked against the type registry while reading, so types must be registered before a script is
 * loaded. The finished list goes to InputSchedule, which sorts it by time and applies what is due
 * before and after each step. Faults met during replay, such as a missing object, go to the
 * world's log and the run goes on.
 */
#include "input_script.hpp"

#include "scene_paths.hpp"

#include "zoq/engine/core/error.hpp"
#include "zoq/engine/reflect/event_list.hpp"
#include "zoq/engine/core/game_object.hpp"
#include "zoq/engine/reflect/json.hpp"
#include "zoq/engine/reflect/reflection.hpp"
#include "zoq/engine/core/scene.hpp"
#include "zoq/engine/core/transform.hpp"
#include "zoq/engine/core/world.hpp"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <optional>

namespace zoq::app {
namespace {

// Goes into two messages of readEvent; keep it in step with the branches there.
constexpr const char* kActions =
    "\"key\", \"mouse\", \"controller\", \"focus\", \"suspend\", \"headset\", \"locale\" or \"call\"";
constexpr int kMouseButtons = 3;

// Never returns, so a reader can use it as its last branch and rely on every accepted member
// having been handled. The expected text is inserted as it is and brings its own quotes.
[[noreturn]] void unknownMember(ReadContext& c, std::string_view key, const char* expected) {
  c.fail("unknown member \"" + std::string(key) + "\" (expected " + expected + ")");
}

/// Fails at the current place unless exactly the listed members are present.
void requireExactly(ReadContext& c, std::initializer_list<std::pair<const char*, bool>> members, const char* shape) {
  // Members are tested in the order listed, so the first missing one is named: an empty call
  // object reports "object". Unlisted members are refused earlier, by the callback of each reader.
  for (const auto& [name, present] : members) {
    if (!present) c.fail(std::string("missing \"") + name + "\" (expected " + shape + ")");
  }
}

// Refusing empty names lets an empty string mean "not given" later on, as it does for the
// component of an object argument.
std::string readName(ReadContext& c, const JsonElement& value, const char* what) {
  std::string text = json::readString(c, value);
  if (text.empty()) c.fail(std::string(what) + " is empty");
  return text;
}

Vector2 readVector2(ReadContext& c, const JsonElement& value) {
  Vector2 v{0.0f, 0.0f};
  Codec<Vector2>::read(c, value, v);
  return v;
}

// The event takes the name that Input::knownKey returns rather than the view read from the JSON,
// because events outlive the document they are read from.
InputAction readKey(ReadContext& c, const JsonElement& value) {
  json::requireObject(c, value);
  std::optional<KeyEvent> event;
  json::readObject(c, value, [&](std::string_view key, const JsonElement& v) {
    if (key != "down" && key != "up") unknownMember(c, key, "\"down\" or \"up\"");
    if (event) c.fail("a key event has one of \"down\" or \"up\", not both");
    const std::string_view name = json::readStringView(c, v);
    const std::string_view known = Input::knownKey(name);
    if (known.empty()) c.fail("unknown key \"" + std::string(name) + "\" (keys are named as in zoq/engine/input/input.hpp: \"p\", \"return\", \"left shift\", \"f1\", ...)");
    event = KeyEvent{known, key == "down"};
  });
  // An empty object never runs the callback above, so a missing name can only be noticed here.
  if (!event) c.fail("a key event needs \"down\" or \"up\" with a key name");
  return *event;
}

// Members may come in any order, so they are collected first and the combination is judged once
// the whole object has been read.
InputAction readMouse(ReadContext& c, const JsonElement& value) {
  json::requireObject(c, value);
  std::optional<int> button;
  std::optional<bool> down;
  std::optional<InputAction> motion;
  // Counts the members read, which is how a motion with company is noticed: "move" together with
  // "position" leaves only the later one in motion, but the count is 2 and the event is refused.
  int members = 0;
  json::readObject(c, value, [&](std::string_view key, const JsonElement& v) {
    ++members;
    if (key == "button") {
      const std::int64_t b = json::readInt(c, v);
      // The range is checked on the 64-bit value, before the cast to int could change it.
      if (b < 0 || b >= kMouseButtons) c.fail("a mouse button is 0, 1 or 2");
      button = static_cast<int>(b);
    } else if (key == "down") {
      down = json::readBool(c, v);
    } else if (key == "move") {
      motion = MouseMoveEvent{readVector2(c, v)};
    } else if (key == "position") {
      motion = MousePositionEvent{readVector2(c, v)};
    } else if (key == "wheel") {
      motion = MouseWheelEvent{readVector2(c, v)};
    } else {
      unknownMember(c, key, "\"button\" with \"down\", \"move\", \"position\" or \"wheel\"");
    }
  });
  // A motion must stand alone: {"move": [1, 0], "down": true} has two members, matches neither
  // line and reaches the failure below.
  if (motion && members == 1) return *motion;
  if (!motion && members == 2 && button && down) return MouseButtonEvent{*button, *down};
  c.fail("a mouse event is {\"button\": B, \"down\": bool}, {\"move\": [dx, dy]}, {\"position\": [x, y]} or "
         "{\"wheel\": [x, y]}");
}

// Reads two shapes that share "controller": a button with "down", or an axis with "value". Which
// one is meant is decided after all members are known.
InputAction readController(ReadContext& c, const JsonElement& value) {
  json::requireObject(c, value);
  std::optional<Controller> controller;
  std::optional<std::string_view> button;
  std::optional<bool> down;
  std::optional<std::string_view> axis;
  std::optional<float> axisValue;
  json::readObject(c, value, [&](std::string_view key, const JsonElement& v) {
    if (key == "controller") {
      const std::string_view side = json::readStringView(c, v);
      if (side == "left")
        controller = Controller::Left;
      else if (side == "right")
        controller = Controller::Right;
      else
        c.fail("a controller is \"left\" or \"right\"");
    } else if (key == "button") {
      const std::string_view name = json::readStringView(c, v);
      // An empty result marks an unknown name. The stored view is the one the lookup returns, not
      // the one into the JSON text.
      button = Headset::knownButton(name);
      if (button->empty())
        c.fail("unknown controller button \"" + std::string(name) + "\" (Start, One, Two, Three, Four, PrimaryIndexTrigger, PrimaryHandTrigger or PrimaryThumbstick)");
    } else if (key == "down") {
      down = json::readBool(c, v);
    } else if (key == "axis") {
      const std::string_view name = json::readStringView(c, v);
      axis = Headset::knownAxis(name);
      if (axis->empty())
        c.fail("unknown controller axis \"" + std::string(name) + "\" (PrimaryIndexTrigger, PrimaryHandTrigger, SecondaryIndexTrigger or SecondaryHandTrigger)");
    } else if (key == "value") {
      axisValue = json::readFloat(c, v);
      // Written as a negation so that NaN, for which both comparisons are false, is refused too.
      if (!(*axisValue >= 0.0f && *axisValue <= 1.0f)) c.fail("an axis value is between 0 and 1");
    } else {
      unknownMember(c, key, "\"controller\" with \"button\" and \"down\", or with \"axis\" and \"value\"");
    }
  });
  const char* shape = "{\"controller\": side, \"button\": B, \"down\": bool} or "
                      "{\"controller\": side, \"axis\": A, \"value\": v}";
  // Mixed shapes are refused before any member is called missing; otherwise a button with a
  // "value" would be told that it lacks an "axis".
  if (button && (axis || axisValue)) c.fail(std::string("a controller event is one of ") + shape);
  // Either member alone selects the axis shape, so {"controller": "left", "value": 0.5} reports a
  // missing "axis", not a missing "button".
  if (axis || axisValue) {
    requireExactly(
        c, {{"controller", controller.has_value()}, {"axis", axis.has_value()}, {"value", axisValue.has_value()}},
        shape);
    if (down) c.fail(std::string("\"down\" belongs to a button event; a controller event is one of ") + shape);
    // The three values can be dereferenced because requireExactly has thrown if one was absent.
    return ControllerAxisEvent{*controller, *axis, *axisValue};
  }
  // Everything else counts as a button event: {"controller": "left"} alone reports a missing
  // "button".
  requireExactly(
      c, {{"controller", controller.has_value()}, {"button", button.has_value()}, {"down", down.has_value()}}, shape);
  return ControllerButtonEvent{*controller, *button, *down};
}

// Members that are not given stay unset, and applyInputEvent then leaves that part of the headset
// state as it was.
InputAction readHeadset(ReadContext& c, const JsonElement& value) {
  json::requireObject(c, value);
  HeadsetEvent event;
  json::readObject(c, value, [&](std::string_view key, const JsonElement& v) {
    if (key == "present")
      event.present = json::readBool(c, v);
    else if (key == "inputFocus")
      event.inputFocus = json::readBool(c, v);
    else if (key == "vrFocus")
      event.vrFocus = json::readBool(c, v);
    else if (key == "runtime")
      event.runtime = readName(c, v, "a runtime name");
    else if (key == "recenter") {
      // Recentering is a one-time action, not a state, so false would ask for nothing and is
      // refused.
      if (!json::readBool(c, v)) c.fail("\"recenter\" is true when given");
      event.recenter = true;
    } else
      unknownMember(c, key, "\"present\", \"inputFocus\", \"vrFocus\", \"runtime\" or \"recenter\"");
  });
  // Tests whether the members were given, not what they hold: {"present": false} is a valid event,
  // {} is not.
  if (!event.present && !event.inputFocus && !event.vrFocus && !event.runtime && !event.recenter)
    c.fail("a headset event sets at least one of \"present\", \"inputFocus\", \"vrFocus\", \"runtime\" and "
           "\"recenter\"");
  return event;
}

// The JSON kind alone picks the alternative. Integers and other numbers stay apart because
// argumentFits accepts only an integer for an Int operation.
CallArg readCallArg(ReadContext& c, const JsonElement& value) {
  switch (json::kindOf(value)) {
  case json::Kind::Null: return std::monostate{};
  case json::Kind::Bool: return json::readBool(c, value);
  case json::Kind::Int: return json::readInt(c, value);
  case json::Kind::Number: return json::readNumber(c, value);
  case json::Kind::String: return json::readString(c, value);
  case json::Kind::Object: {
    ObjectArg arg;
    bool hasObject = false;
    json::readObject(c, value, [&](std::string_view key, const JsonElement& v) {
      if (key == "object") {
        arg.object = readName(c, v, "an object path");
        hasObject = true;
      } else if (key == "component") {
        arg.component = readName(c, v, "a component type");
      } else {
        unknownMember(c, key, "\"object\" and an optional \"component\"");
      }
    });
    // A "component" alone is not enough: it only narrows down what is taken from the object at the
    // path.
    if (!hasObject) c.fail("an object argument is {\"object\": \"/Path\"} with an optional \"component\"");
    return arg;
  }
  case json::Kind::Array: break;
  }
  c.fail("a call argument is null, a bool, a number, a text or {\"object\": \"/Path\"}");
}

/// Whether an argument read from the script converts to what an operation takes (as the
/// operation's own conversion does when the call is made).
bool argumentFits(const CallArg& arg, ArgKind kind) {
  switch (kind) {
  case ArgKind::None: return std::holds_alternative<std::monostate>(arg);
  case ArgKind::Bool: return std::holds_alternative<bool>(arg);
  case ArgKind::Int: return std::holds_alternative<std::int64_t>(arg);
  // An integer fits a Float operation, so a script may write 2 for 2.0; the reverse does not hold,
  // and 2.5 is refused for an Int.
  case ArgKind::Float: return std::holds_alternative<std::int64_t>(arg) || std::holds_alternative<double>(arg);
  case ArgKind::String: return std::holds_alternative<std::string>(arg);
  // Null passes for an object, so a script can hand over "no object". For Bool, Int, Float and
  // String a null does not fit.
  case ArgKind::Object: return std::holds_alternative<ObjectArg>(arg) || std::holds_alternative<std::monostate>(arg);
  }
  return false;
}

const char* describeArgument(const CallArg& arg) {
  // The numbers follow the order of the alternatives in CallArg. Reordering them there would still
  // compile but give wrong messages.
  switch (arg.index()) {
  case 0: return "no argument";
  case 1: return "a bool";
  case 2: return "an integer";
  case 3: return "a number";
  case 4: return "a text";
  default: return "an object";
  }
}

/// The operation of a type, or of a type derived from it (the component found on the object at
/// run time may be of a derived type).
const MethodInfo* findOperation(const TypeInfo& type, std::string_view name) {
  if (const MethodInfo* method = type.findMethod(name)) return method;
  // The first match in registry order decides which argument kind checkCall compares with. Whether
  // the object really holds the derived type is known only when the call is made.
  for (const TypeInfo* other : TypeRegistry::all()) {
    if (other != &type && other->isA(type))
      if (const MethodInfo* method = other->findMethod(name)) return method;
  }
  return nullptr;
}

// GameObject is not a component, so callers treat it apart from the component lookup. applyCall
// compares the same two names itself; change both together.
bool namesGameObject(std::string_view name) { return name == "GameObject" || name == "zoq::GameObject"; }

/// Refuses calls that can never be made, whatever the scene holds: an unknown type, a type that is
/// not a component, an operation the type lacks, an argument of a kind the operation does not take.
void checkCall(ReadContext& c, const CallEvent& call) {
  const TypeInfo* type = namesGameObject(call.component) ? &GameObject::staticType() : TypeRegistry::find(call.component);
  {
    // While the scope lives, the member name is part of the place in an error message. The block
    // ends it before the method and the argument are checked.
    const ReadContext::Scope at(c, "component");
    if (type == nullptr) c.fail("unknown component type '" + call.component + "'");
    if (type != &GameObject::staticType() && !type->isComponent())
      c.fail("'" + type->name() + "' is not a component type");
  }
  const MethodInfo* method = findOperation(*type, call.method);
  if (method == nullptr) {
    const ReadContext::Scope at(c, "method");
    c.fail("'" + type->name() + "' has no operation '" + call.method + "'");
  }
  if (!argumentFits(call.arg, method->arg)) {
    const ReadContext::Scope at(c, "arg");
    const std::string takes = method->arg == ArgKind::None ? std::string("no argument")
                                                           : std::string("an argument of kind ") + argKindName(method->arg);
    c.fail(type->name() + "." + call.method + " takes " + takes + ", not " + describeArgument(call.arg));
  }
  // Only the component type can be checked here. The object's path is left to applyCall, since
  // objects exist only once a world is running.
  if (const auto* ref = std::get_if<ObjectArg>(&call.arg); ref != nullptr && !ref->component.empty() &&
                                                          !namesGameObject(ref->component)) {
    const ReadContext::Scope at(c, "arg");
    const ReadContext::Scope member(c, "component");
    const TypeInfo* argType = TypeRegistry::find(ref->component);
    if (argType == nullptr || !argType->isComponent()) c.fail("unknown component type '" + ref->component + "'");
  }
}

InputAction readCall(ReadContext& c, const JsonElement& value) {
  json::requireObject(c, value);
  // Held through a shared pointer, so the strings of a call do not enlarge every other kind of
  // event, and copies of an event share one call.
  auto call = std::make_shared<CallEvent>();
  bool hasObject = false;
  bool hasComponent = false;
  bool hasMethod = false;
  json::readObject(c, value, [&](std::string_view key, const JsonElement& v) {
    if (key == "object") {
      call->object = readName(c, v, "an object path");
      hasObject = true;
    } else if (key == "component") {
      call->component = readName(c, v, "a component type");
      hasComponent = true;
    } else if (key == "method") {
      call->method = readName(c, v, "a method name");
      hasMethod = true;
    } else if (key == "arg") {
      call->arg = readCallArg(c, v);
    } else {
      unknownMember(c, key, "\"object\", \"component\", \"method\" and an optional \"arg\"");
    }
  });
  requireExactly(c, {{"object", hasObject}, {"component", hasComponent}, {"method", hasMethod}},
                 "{\"object\": \"/Path\", \"component\": \"Type\", \"method\": \"Name\", \"arg\": value}");
  // Waits until all members are read, because "arg" may come before the "method" it is checked
  // against.
  checkCall(c, *call);
  return CallEventPtr(std::move(call));
}

// The members "time" and the action may come in either order, so both are checked for after the
// object has been read.
InputEvent readEvent(ReadContext& c, const JsonElement& value) {
  if (json::kindOf(value) != json::Kind::Object) c.fail("an event is an object with a \"time\" and one action");
  InputEvent event;
  bool hasTime = false;
  std::string action;
  json::readObject(c, value, [&](std::string_view key, const JsonElement& v) {
    if (key == "time") {
      event.time = json::readNumber(c, v);
      if (event.time < 0.0) c.fail("a time is not negative");
      hasTime = true;
      return;
    }
    // Tested before the second action is read, so its own faults do not hide the real one.
    if (!action.empty()) c.fail("an event has one action, and this one already has \"" + action + "\"");
    if (key == "key")
      event.action = readKey(c, v);
    else if (key == "mouse")
      event.action = readMouse(c, v);
    else if (key == "controller")
      event.action = readController(c, v);
    else if (key == "focus")
      event.action = FocusEvent{json::readBool(c, v)};
    else if (key == "suspend")
      event.action = SuspendEvent{json::readBool(c, v)};
    else if (key == "headset")
      event.action = readHeadset(c, v);
    else if (key == "locale")
      event.action = LocaleEvent{readName(c, v, "a locale")};
    else if (key == "call")
      event.action = readCall(c, v);
    else
      unknownMember(c, key, std::string("\"time\" and one of ").append(kActions).c_str());
    // Set only after the reader has returned; a name here therefore means that event.action is
    // filled.
    action = std::string(key);
  });
  if (!hasTime) c.fail("an event needs a \"time\" in seconds");
  if (action.empty()) c.fail(std::string("an event needs one action: ") + kActions);
  return event;
}

[[noreturn]] void failTooMany(ReadContext& c, std::size_t count) {
  c.fail("an input script holds at most " + std::to_string(kMaxInputEvents) + " events, this one " +
         std::to_string(count));
}

// Parses nothing itself: it turns one fully parsed document into events. This is the fallback
// whenever the text or the file cannot be handled in chunks.
std::vector<InputEvent> readScript(const JsonDocument& document, const std::string& file) {
  ReadContext c(file);
  const JsonElement& root = document.root();
  if (json::kindOf(root) != json::Kind::Array) c.fail("an input script is a list of events");
  std::vector<InputEvent> events;
  json::readArray(
      c, root,
      [&](std::size_t count) {
        // The limit is checked before memory for the events is set aside.
        if (count > kMaxInputEvents) failTooMany(c, count);
        events.resize(count);
      },
      [&](std::size_t index, const JsonElement& item) { events[index] = readEvent(c, item); });
  return events;
}

/// A run of consecutive events of the script's top-level list: the text from the first one's start
/// to the delimiter after the last one.
struct Chunk {
  std::size_t begin;
  // Offset of the comma or closing bracket itself, which is not part of the chunk.
  std::size_t end;
  std::size_t first; // index of the first event
  std::size_t count;
};

// A script of 10000 events gives chunks of 4096, 4096 and 1808.
constexpr std::size_t kEventsPerChunk = 4096;

bool isSpace(char ch) { return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r'; }

/// Splits a top-level JSON list into chunks of events by following strings and brackets. False
/// when the text is not a plain list (the whole text is then parsed, which reports the fault).
bool splitIntoChunks(std::string_view text, std::vector<Chunk>& chunks, std::size_t& total) {
  // For [{"a":[1,2]},3] the comma at offset 8 lies at depth 2 and is passed over. The first event
  // runs from 1 to the comma at 12, the second from 13 to the bracket at 14, giving one chunk with
  // begin 1, end 14, first 0 and count 2.
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (i < n && isSpace(text[i])) ++i;
  if (i >= n || text[i] != '[') return false;
  ++i;
  while (i < n && isSpace(text[i])) ++i;
  total = 0;
  // An empty list is valid and leaves no chunks and a total of 0.
  if (i < n && text[i] == ']') {
    ++i;
  } else {
    for (;;) {
      const std::size_t start = i;
      int depth = 0;
      for (;;) {
        if (i >= n) return false;
        const char ch = text[i];
        if (ch == '"') {
          // Strings are passed over whole, so brackets and commas inside them do not count. A
          // backslash skips the next character, which keeps an escaped quote from ending the
          // string.
          for (++i; i < n && text[i] != '"'; ++i)
            if (text[i] == '\\') ++i;
          // An unclosed string ends here. After a trailing backslash i can be n + 1, so the test
          // must not be for equality.
          if (i >= n) return false;
        } else if (ch == '[' || ch == '{') {
          ++depth;
        } else if (ch == ']' || ch == '}') {
          if (depth == 0) break;
          --depth;
        } else if (ch == ',' && depth == 0) {
          break;
        }
        ++i;
      }
      // A new chunk starts with count 0 because the lines below add the current event to whichever
      // chunk is last.
      if (chunks.empty() || chunks.back().count == kEventsPerChunk) chunks.push_back(Chunk{start, i, total, 0});
      // Moving the end forward takes in the commas between the events, so the chunk's text is a
      // list body as it stands.
      chunks.back().end = i;
      ++chunks.back().count;
      ++total;
      if (text[i] == ']') {
        ++i;
        break;
      }
      ++i; // the comma
    }
  }
  while (i < n && isSpace(text[i])) ++i;
  // Anything but white space after the closing bracket makes the result false.
  return i == n;
}

/// Reads a script a few thousand events at a time, so that the parsed form of a long script is
/// never held whole beside its events (the events are many times smaller than a parsed document).
std::vector<InputEvent> readScriptText(std::string_view text, const std::string& file) {
  std::vector<Chunk> chunks;
  std::size_t total = 0;
  if (!splitIntoChunks(text, chunks, total)) return readScript(JsonDocument::parse(text, file), file);
  ReadContext c(file);
  // The split has already counted the events, so a script over the limit is refused before any of
  // it is parsed.
  if (total > kMaxInputEvents) failTooMany(c, total);
  std::vector<InputEvent> events(total);
  std::string piece;
  for (const Chunk& chunk : chunks) {
    piece.assign(1, '[');
    // The brackets around it make the chunk a JSON list of its own.
    piece.append(text.substr(chunk.begin, chunk.end - chunk.begin));
    piece += ']';
    std::optional<JsonDocument> document;
    try {
      // Only the parse is inside the try. A fault that readEvent finds in a well-formed event
      // leaves this function directly, with its place already right.
      document.emplace(JsonDocument::parse(piece, file));
    } catch (const ContentError&) {
      // The fault is in this piece: the whole text names its line and column.
      return readScript(JsonDocument::parse(text, file), file);
    }
    // Can differ from the chunk's count after a trailing comma: when 4096 events precede it, the
    // last chunk counts one event but its text is empty, so 0 are read.
    std::size_t read = 0;
    json::readArray(
        c, document->root(), [&](std::size_t count) { read = count; },
        [&](std::size_t index, const JsonElement& item) {
          c.pop(); // the place is the event's index in the whole script
          // Item 5 of the second chunk becomes 4096 + 5 = 4101. One push replaces the one pop, so
          // the depth of the place is unchanged for readArray.
          c.push(chunk.first + index);
          events[chunk.first + index] = readEvent(c, item);
        });
    // A piece that reads as another number of values was split wrongly: read the text whole.
    if (read != chunk.count) return readScript(JsonDocument::parse(text, file), file);
  }
  return events;
}

std::string describeCall(const CallEvent& call) { return call.component + "." + call.method + " on " + call.object; }

// Looks up the target and the argument anew at the time of the call, so a script may name objects
// that appear during the run. A failed lookup is logged and the call is dropped.
void applyCall(World& world, const CallEvent& call) {
  EventCall made;
  made.component = call.component;
  made.method = call.method;
  GameObject* target = findByPath(world, call.object);
  if (target == nullptr) {
    world.log().error("Input script: " + describeCall(call) + ": no object at this path");
    return;
  }
  made.target = target;
  if (const auto* ref = std::get_if<ObjectArg>(&call.arg)) {
    GameObject* object = findByPath(world, ref->object);
    // Without a component, or with GameObject named as one, the argument is the object itself.
    Object* argument = object;
    if (object != nullptr && !ref->component.empty() && ref->component != "GameObject" &&
        ref->component != "zoq::GameObject") {
      const TypeInfo* type = TypeRegistry::find(ref->component);
      argument = type == nullptr ? nullptr : object->getComponent(*type);
    }
    // Covers a missing object, an unknown type and a component the object does not have. A null
    // written in the script never comes here, since it is not an ObjectArg.
    if (argument == nullptr) {
      std::string what = ref->object;
      if (!ref->component.empty()) what += " (" + ref->component + ")";
      world.log().error("Input script: " + describeCall(call) + ": the argument " + what + " was not found");
      return;
    }
    made.arg = Handle<Object>(argument);
  } else {
    std::visit(
        [&](const auto& value) {
          using V = std::decay_t<decltype(value)>;
          // Object arguments were resolved above. The compile-time test keeps this branch from
          // being built for them, as visit needs code for every alternative.
          if constexpr (!std::is_same_v<V, ObjectArg>) made.arg = value;
        },
        call.arg);
  }
  try {
    invokeCall(made);
  } catch (const Error& e) {
    // An Error from the operation is logged like a failed lookup; exceptions of other types pass
    // through to the caller.
    world.log().error("Input script: " + describeCall(call) + ": " + e.what());
  }
}

} // namespace

std::vector<InputEvent> parseInputScript(std::string_view text, const std::string& file) {
  return readScriptText(text, file);
}

std::vector<InputEvent> loadInputScript(const std::filesystem::path& path) {
  const std::string file = path.string();
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  // The size limit is applied before the buffer below is allocated. With the error code overload a
  // missing file sets ec instead of throwing.
  if (ec || !std::filesystem::is_regular_file(path, ec) || size > kMaxContentFileBytes)
    return readScript(JsonDocument::load(path, file), file); // it reports what is wrong with the file
  std::string text(static_cast<std::size_t>(size), '\0');
  std::ifstream in(path, std::ios::binary);
  // A file that has become shorter since its size was taken makes the read fail and is loaded the
  // other way.
  if (!in || !in.read(text.data(), static_cast<std::streamsize>(text.size())))
    return readScript(JsonDocument::load(path, file), file);
  return readScriptText(text, file);
}

// Frames count from 1, and an event belongs to the first frame not earlier than its time: at 72
// fps, 0.02 s gives 1.44 and so frame 2, while 0 s gives frame 1.
std::int64_t frameAtTime(double time, double fps) {
  // The tolerance absorbs the rounding of time * fps, so that 1.5 s at 72 fps is frame 108.
  const double frame = std::ceil(time * fps - 1e-6);
  // The negated test also sends NaN to frame 1.
  if (!(frame >= 1.0)) return 1;
  constexpr double kLast = 9.0e15; // far past any run, and exact as a double
  // The clamp comes before the cast, because converting a double beyond the range of int64 is
  // undefined behaviour.
  return frame >= kLast ? static_cast<std::int64_t>(kLast) : static_cast<std::int64_t>(frame);
}

void applyInputEvent(World& world, const InputEvent& event) {
  std::visit(
      [&](const auto& action) {
        using A = std::decay_t<decltype(action)>;
        if constexpr (std::is_same_v<A, KeyEvent>) {
          if (action.down)
            world.input().pressKey(action.key);
          else
            world.input().releaseKey(action.key);
        } else if constexpr (std::is_same_v<A, MouseButtonEvent>) {
          if (action.down)
            world.input().pressMouseButton(action.button);
          else
            world.input().releaseMouseButton(action.button);
        } else if constexpr (std::is_same_v<A, MouseMoveEvent>) {
          world.input().moveMouse(action.delta);
        } else if constexpr (std::is_same_v<A, MousePositionEvent>) {
          world.input().setMousePosition(action.position);
        } else if constexpr (std::is_same_v<A, MouseWheelEvent>) {
          world.input().scroll(action.delta);
        } else if constexpr (std::is_same_v<A, ControllerButtonEvent>) {
          if (action.down)
            world.headset().pressButton(action.button, action.controller);
          else
            world.headset().releaseButton(action.button, action.controller);
        } else if constexpr (std::is_same_v<A, ControllerAxisEvent>) {
          world.headset().setAxis(action.axis, action.controller, action.value);
        } else if constexpr (std::is_same_v<A, FocusEvent>) {
          world.setApplicationFocus(action.hasFocus);
        } else if constexpr (std::is_same_v<A, SuspendEvent>) {
          world.setApplicationPaused(action.suspended);
        } else if constexpr (std::is_same_v<A, HeadsetEvent>) {
          // Each optional is tested for being set, then its value is passed on, so a given false
          // is applied as well. Recentering comes after the other changes of the same event.
          if (action.present) world.headset().setPresent(*action.present);
          if (action.inputFocus) world.headset().setInputFocus(*action.inputFocus);
          if (action.vrFocus) world.headset().setVrFocus(*action.vrFocus);
          if (action.runtime) world.headset().setRuntimeName(*action.runtime);
          if (action.recenter) world.headset().recenter();
        } else if constexpr (std::is_same_v<A, LocaleEvent>) {
          if (!world.localization().select(action.code))
            world.log().error("Input script: the project has no locale '" + action.code + "'");
        } else {
          // A new kind of action fails to compile here until it gets a branch of its own.
          static_assert(std::is_same_v<A, CallEventPtr>);
          applyCall(world, *action);
        }
      },
      event.action);
}

// Calls and locale changes wait until the step is done; device input, focus and suspend come
// first, so that the step of the same frame sees them.
EventPhase phaseOf(const InputEvent& event) {
  return std::holds_alternative<CallEventPtr>(event.action) || std::holds_alternative<LocaleEvent>(event.action)
             ? EventPhase::AfterStep
             : EventPhase::BeforeStep;
}

InputSchedule::InputSchedule(std::vector<InputEvent> events, double fps) : events_(std::move(events)), fps_(fps) {
  // In time order; events with the same time keep their order in the script. Sorted in place:
  // a long script is held once.
  std::stable_sort(events_.begin(), events_.end(), [](const InputEvent& a, const InputEvent& b) { return a.time < b.time; });
}

void InputSchedule::apply(World& world, std::int64_t frame, EventPhase phase) {
  // Each phase has its own position in the shared list, kept between calls. With a key and a call
  // both at 1.5 s and 72 fps, the BeforeStep pass of frame 108 applies the key and passes over the
  // call, which the AfterStep pass then finds from its own position.
  std::size_t& next = next_[static_cast<int>(phase)];
  for (; next < events_.size(); ++next) {
    const InputEvent& event = events_[next];
    // The list is sorted, so the first event not yet due ends the search. Events of frames that
    // were skipped are still due and are applied now.
    if (frameAtTime(event.time, fps_) > frame) break;
    if (phaseOf(event) == phase) applyInputEvent(world, event);
  }
}

// Each event is counted only from the position of its own phase, since the other phase may have
// passed over it without applying it.
std::size_t InputSchedule::remaining() const {
  std::size_t count = 0;
  for (int phase = 0; phase < 2; ++phase) {
    for (std::size_t i = next_[phase]; i < events_.size(); ++i)
      if (static_cast<int>(phaseOf(events_[i])) == phase) ++count;
  }
  return count;
}

} // namespace zoq::app
