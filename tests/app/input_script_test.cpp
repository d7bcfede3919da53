// The input script: reading every action, refusing bad scripts with their place, the frame rule,
// and what applying an event does to a world.

#include "input_script.hpp"

#include "test_world.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

namespace zoq::app {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

} // namespace

/// A call target with an operation of each argument kind.
class ScriptTarget : public Behaviour {
  ZOQ_OBJECT(ScriptTarget, Behaviour)
public:
  void poke() {}
  void count(int n) { last = n; }
  void scale(float f) { last = static_cast<double>(f); }
  // A true or false is stored as 1.0 or 0.0, so that one double can hold what each of the three
  // storing operations receives.
  void toggle(bool b) { last = b ? 1.0 : 0.0; }
  // The body can stay empty because no test here puts a ScriptTarget on an object: calls that name
  // it are read and checked against its operations, but never made.
  void face(GameObject* /*target*/) {}
  // Holds the number from the latest count, scale or toggle call. poke and face leave it as it
  // was.
  double last = 0.0;
};

// Scripts use the capitalised names given here, so a script says "Count" and not "count". They may
// also shorten the type's name: "ScriptTarget" is accepted below although it is registered with
// its namespace. A renamed string here would turn valid calls into "has no operation" faults.
ZOQ_DEFINE_TYPE(ScriptTarget, "zoq::test::ScriptTarget") {
  t.method<&ScriptTarget::poke>("Poke");
  t.method<&ScriptTarget::count>("Count");
  t.method<&ScriptTarget::scale>("Scale");
  t.method<&ScriptTarget::toggle>("Toggle");
  t.method<&ScriptTarget::face>("Face");
}

namespace {

/// Calls are checked against the registered types when a script is read.
std::vector<InputEvent> parseInputScriptWithTypes(std::string_view text, const std::string& file) {
  // Registration has to come before the reading, since an unregistered component name is itself a
  // fault. ScriptTarget's own type is fetched as well because the scripts below call it by name.
  testing::registerAllTypes();
  (void)ScriptTarget::staticType();
  // This still names the real reader because the macro below is not defined yet at this point. If
  // the macro moved above this function, the function would call itself.
  return parseInputScript(text, file);
}
// From here to the end of the file each plain parseInputScript call goes through the wrapper, so
// no test has to register types itself. The macro must also stay below the include that declares
// the real function, or that declaration would be renamed too.
#define parseInputScript parseInputScriptWithTypes

// The script holds each kind of action in several spellings, and the checks go by index because
// the reader keeps script order. The order of members inside an action does not matter: one
// controller event gives "controller" first and the other gives it last.
TEST(InputScript, ReadsEveryAction) {
  const std::vector<InputEvent> events = parseInputScript(R"([
    {"time": 0, "key": {"down": "p"}},
    {"time": 0.5, "key": {"up": "Left Shift"}},
    {"time": 1, "mouse": {"button": 1, "down": false}},
    {"time": 1, "mouse": {"move": [3, -2.5]}},
    {"time": 1, "mouse": {"position": [100, 50]}},
    {"time": 1, "mouse": {"wheel": [0, 1]}},
    {"time": 2, "controller": {"controller": "left", "button": "Start", "down": true}},
    {"time": 2, "controller": {"axis": "PrimaryIndexTrigger", "value": 0.9, "controller": "right"}},
    {"time": 3, "focus": false},
    {"time": 3, "suspend": true},
    {"time": 4, "headset": {"present": true, "vrFocus": false}},
    {"time": 5, "locale": "fr"},
    {"time": 6, "call": {"object": "/Root/A", "component": "LogMessage", "method": "Info", "arg": "hi"}},
    {"time": 6, "call": {"object": "/Root/A", "component": "GameObject", "method": "SetActive", "arg": false}},
    {"time": 6, "call": {"object": "/A", "component": "ScriptTarget", "method": "Face", "arg": {"object": "/B", "component": "Light"}}},
    {"time": 6, "call": {"object": "/A", "component": "ScriptTarget", "method": "Count", "arg": 2}},
    {"time": 6, "call": {"object": "/A", "component": "ScriptTarget", "method": "Scale", "arg": 2.5}},
    {"time": 6, "call": {"object": "/A", "component": "ScriptTarget", "method": "Poke"}}
  ])",
                                                          "script.json");
  // Fatal on purpose, since the indexing below would run past the end of a shorter list.
  ASSERT_EQ(events.size(), 18u);
  EXPECT_EQ(events[1].time, 0.5);

  // std::get names the expected alternative, so an action read as another kind throws here and
  // fails the test instead of being misread.
  const auto& keyDown = std::get<KeyEvent>(events[0].action);
  EXPECT_EQ(keyDown.key, "p");
  EXPECT_TRUE(keyDown.down);
  const auto& keyUp = std::get<KeyEvent>(events[1].action);
  EXPECT_EQ(keyUp.key, "left shift"); // as the engine names it
  EXPECT_FALSE(keyUp.down);

  const auto& button = std::get<MouseButtonEvent>(events[2].action);
  EXPECT_EQ(button.button, 1);
  EXPECT_FALSE(button.down);
  // "move" gives a delta and "position" an absolute place. They are separate event types, and both
  // take a pair of numbers as x and y.
  EXPECT_EQ(std::get<MouseMoveEvent>(events[3].action).delta, Vector2(3.0f, -2.5f));
  EXPECT_EQ(std::get<MousePositionEvent>(events[4].action).position, Vector2(100.0f, 50.0f));
  EXPECT_EQ(std::get<MouseWheelEvent>(events[5].action).delta, Vector2(0.0f, 1.0f));

  const auto& controllerButton = std::get<ControllerButtonEvent>(events[6].action);
  EXPECT_EQ(controllerButton.controller, Controller::Left);
  EXPECT_EQ(controllerButton.button, "Start");
  EXPECT_TRUE(controllerButton.down);
  const auto& axis = std::get<ControllerAxisEvent>(events[7].action);
  EXPECT_EQ(axis.controller, Controller::Right);
  EXPECT_EQ(axis.axis, "PrimaryIndexTrigger");
  // 0.9 has no exact binary form, so the float is compared with a tolerance, while 2.5 and the
  // whole numbers above can be compared exactly.
  EXPECT_FLOAT_EQ(axis.value, 0.9f);

  EXPECT_FALSE(std::get<FocusEvent>(events[8].action).hasFocus);
  EXPECT_TRUE(std::get<SuspendEvent>(events[9].action).suspended);
  const auto& headset = std::get<HeadsetEvent>(events[10].action);
  // Each headset member is optional, and one that the script leaves out stays empty rather than
  // becoming false. Here inputFocus is missing, which lets an applied event change presence and VR
  // focus and leave input focus alone.
  EXPECT_EQ(headset.present, std::optional<bool>(true));
  EXPECT_EQ(headset.inputFocus, std::nullopt);
  EXPECT_EQ(headset.vrFocus, std::optional<bool>(false));
  EXPECT_EQ(std::get<LocaleEvent>(events[11].action).code, "fr");

  // A call is held through a pointer, so this helper gets the pointer out of the variant and
  // dereferences it. The reference it returns is valid as long as events lives.
  const auto call = [&](std::size_t i) -> const CallEvent& { return *std::get<CallEventPtr>(events[i].action); };
  EXPECT_EQ(call(12).object, "/Root/A");
  EXPECT_EQ(call(12).component, "LogMessage");
  EXPECT_EQ(call(12).method, "Info");
  EXPECT_EQ(std::get<std::string>(call(12).arg), "hi");
  EXPECT_EQ(std::get<bool>(call(13).arg), false);
  // An argument object is kept as a path and a component name. Finding the object is left until
  // the call is made, so a script can be read without a world.
  const auto& reference = std::get<ObjectArg>(call(14).arg);
  EXPECT_EQ(reference.object, "/B");
  EXPECT_EQ(reference.component, "Light");
  // The kind of number survives the reading: 2 is kept as a 64-bit integer and 2.5 as a double.
  // That difference is what lets an integer operation such as Count refuse 2.5.
  EXPECT_EQ(std::get<std::int64_t>(call(15).arg), 2);
  EXPECT_EQ(std::get<double>(call(16).arg), 2.5);
  // A call without "arg" holds monostate, which is distinct from an empty text, a zero or false.
  EXPECT_TRUE(std::holds_alternative<std::monostate>(call(17).arg));
}

// No events is a valid script, whereas a top level that is not a list is refused in the cases
// below.
TEST(InputScript, AnEmptyListIsAScriptWithoutEvents) { EXPECT_TRUE(parseInputScript("[]", "s.json").empty()); }

// A place is a path into the script: the event's index from 0, then the member names, so
// "/0/key/up" is the "up" of the first event's key. An empty place stands for the script as a
// whole.
TEST(InputScript, BadScriptsNameThePlaceOfTheFault) {
  struct Case {
    const char* text;
    const char* place;
    const char* message;
  };
  // A wrong or surplus member is mostly blamed itself, and a missing one on the object that lacks
  // it: a button event without "down" faults at "/0/controller". A missing call argument is the
  // exception and is reported at "/0/call/arg". With two actions in an event the second is blamed,
  // as "/0/suspend" shows. Where the message is empty only the place is pinned, because each text
  // contains the empty text.
  const Case cases[] = {
      {R"({"time": 0, "focus": true})", "", "list of events"},
      {R"([3])", "/0", "an event is an object"},
      {R"([{"focus": true}])", "/0", "needs a \"time\""},
      {R"([{"time": 1}])", "/0", "needs one action"},
      {R"([{"time": "1", "focus": true}])", "/0/time", ""},
      {R"([{"time": -0.5, "focus": true}])", "/0/time", "not negative"},
      {R"([{"time": 0, "focus": true, "suspend": false}])", "/0/suspend", "already has \"focus\""},
      {R"([{"time": 0, "fokus": true}])", "/0/fokus", "unknown member"},
      {R"([{"time": 0, "focus": 1}])", "/0/focus", ""},
      {R"([{"time": 0, "key": {"down": "p", "up": "p"}}])", "/0/key/up", "not both"},
      {R"([{"time": 0, "key": {"held": "p"}}])", "/0/key/held", "unknown member"},
      {R"([{"time": 0, "key": {"down": ""}}])", "/0/key/down", "unknown key \"\""},
      {R"([{"time": 0, "key": {}}])", "/0/key", "needs \"down\" or \"up\""},
      {R"([{"time": 0, "mouse": {"button": 3, "down": true}}])", "/0/mouse/button", "0, 1 or 2"},
      {R"([{"time": 0, "mouse": {"button": 0}}])", "/0/mouse", "a mouse event is"},
      {R"([{"time": 0, "mouse": {"move": [1, 2], "wheel": [0, 1]}}])", "/0/mouse", "a mouse event is"},
      {R"([{"time": 0, "mouse": {"move": [1]}}])", "/0/mouse/move", ""},
      {R"([{"time": 0, "controller": {"controller": "middle", "button": "Start", "down": true}}])",
       "/0/controller/controller", "\"left\" or \"right\""},
      {R"([{"time": 0, "controller": {"button": "Start", "down": true}}])", "/0/controller", "missing \"controller\""},
      {R"([{"time": 0, "controller": {"controller": "left", "button": "Start"}}])", "/0/controller",
       "missing \"down\""},
      {R"([{"time": 0, "controller": {"controller": "left", "axis": "PrimaryIndexTrigger"}}])", "/0/controller",
       "missing \"value\""},
      {R"([{"time": 0, "controller": {"controller": "left", "button": "One", "axis": "PrimaryIndexTrigger", "value": 1}}])",
       "/0/controller", "one of"},
      {R"([{"time": 0, "key": {"down": "pp"}}])", "/0/key/down", "unknown key \"pp\""},
      {R"([{"time": 0, "key": {"up": "Left  Shift"}}])", "/0/key/up", "unknown key"},
      {R"([{"time": 0, "controller": {"controller": "left", "button": "start", "down": true}}])",
       "/0/controller/button", "unknown controller button \"start\""},
      {R"([{"time": 0, "controller": {"controller": "left", "axis": "Trigger", "value": 1}}])",
       "/0/controller/axis", "unknown controller axis"},
      {R"([{"time": 0, "controller": {"controller": "left", "axis": "PrimaryIndexTrigger", "value": 1.5}}])",
       "/0/controller/value", "between 0 and 1"},
      {R"([{"time": 0, "call": {"object": "/A", "component": "NoSuchType", "method": "Poke"}}])",
       "/0/call/component", "unknown component type 'NoSuchType'"},
      {R"([{"time": 0, "call": {"object": "/A", "component": "AudioClip", "method": "Poke"}}])",
       "/0/call/component", "not a component type"},
      {R"([{"time": 0, "call": {"object": "/A", "component": "ScriptTarget", "method": "Prod"}}])",
       "/0/call/method", "has no operation 'Prod'"},
      {R"([{"time": 0, "call": {"object": "/A", "component": "Transform", "method": "Info", "arg": "x"}}])",
       "/0/call/method", "has no operation 'Info'"},
      {R"([{"time": 0, "call": {"object": "/A", "component": "ScriptTarget", "method": "Poke", "arg": 1}}])",
       "/0/call/arg", "takes no argument, not an integer"},
      {R"([{"time": 0, "call": {"object": "/A", "component": "LogMessage", "method": "Info"}}])",
       "/0/call/arg", "not no argument"},
      {R"([{"time": 0, "call": {"object": "/A", "component": "ScriptTarget", "method": "Count", "arg": 2.5}}])",
       "/0/call/arg", "not a number"},
      {R"([{"time": 0, "call": {"object": "/A", "component": "ScriptTarget", "method": "Toggle", "arg": "yes"}}])",
       "/0/call/arg", "not a text"},
      {R"([{"time": 0, "call": {"object": "/A", "component": "ScriptTarget", "method": "Scale", "arg": {"object": "/B"}}}])",
       "/0/call/arg", "not an object"},
      {R"([{"time": 0, "call": {"object": "/A", "component": "ScriptTarget", "method": "Face", "arg": {"object": "/B", "component": "Nope"}}}])",
       "/0/call/arg/component", "unknown component type 'Nope'"},
      {R"([{"time": 0, "headset": {}}])", "/0/headset", "at least one"},
      {R"([{"time": 0, "headset": {"focus": true}}])", "/0/headset/focus", "unknown member"},
      {R"([{"time": 0, "locale": ""}])", "/0/locale", "empty"},
      {R"([{"time": 0, "call": {"object": "/A", "component": "ScriptTarget"}}])", "/0/call", "missing \"method\""},
      {R"([{"time": 0, "call": {"object": "/A", "component": "ScriptTarget", "method": "Count", "arg": [1]}}])", "/0/call/arg",
       "a call argument is"},
      {R"([{"time": 0, "call": {"object": "/A", "component": "ScriptTarget", "method": "Count", "arg": {"component": "Y"}}}])",
       "/0/call/arg", "{\"object\""},
      {R"([{"time": 0, "focus": true}, {"time": 1, "call": {"object": "/A", "component": "ScriptTarget", "method": "Count", "extra": 1}}])",
       "/1/call/extra", "unknown member"},
  };
  // Each case must throw by itself. The trace adds the script's text to a failure, which is needed
  // to tell the cases apart as they share these lines.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      parseInputScript(c.text, "script.json");
      // Reached only when the reader did not throw, so a fault that goes unnoticed fails the test
      // instead of passing silently.
      ADD_FAILURE() << "accepted";
    } catch (const ContentError& e) {
      EXPECT_EQ(e.file(), "script.json");
      EXPECT_EQ(e.place(), c.place);
      EXPECT_THAT(e.message(), HasSubstr(c.message));
    }
  }
}

// The entries are bare zeros, which would each be refused as "an event is an object" at "/0" if
// they were read. An empty place and the limit's message therefore prove that the count is checked
// first.
TEST(InputScript, AScriptOfMoreEventsThanTheLimitIsRefusedBeforeTheyAreRead) {
  std::string text = "[0";
  // Each further entry takes two characters, ",0", and the first entry and the brackets take three
  // more, so this reserve covers the whole text without growing it.
  text.reserve(2 * kMaxInputEvents + 8);
  // The text already holds one zero, so adding as many as the limit gives one entry too many, the
  // smallest list that must be refused.
  for (std::size_t i = 0; i < kMaxInputEvents; ++i) text += ",0";
  text += "]";
  try {
    parseInputScript(text, "script.json");
    ADD_FAILURE() << "accepted";
  } catch (const ContentError& e) {
    EXPECT_EQ(e.place(), "");
    EXPECT_THAT(e.message(), HasSubstr("at most 2000000 events"));
  }
}

/// A script of `count` key events, one per line, with `replace(i)` standing for event i when it
/// gives a text.
std::string longScript(std::size_t count, const std::function<std::string(std::size_t)>& replace) {
  std::string text = "[\n";
  for (std::size_t i = 0; i < count; ++i) {
    const std::string special = replace(i);
    // An empty text means "no replacement", so a caller that wants a blank entry has to give a
    // space. The ordinary event uses its own index as its time.
    text += special.empty() ? R"({"time": )" + std::to_string(i) + R"(, "key": {"down": "p"}})" : special;
    // The last event gets no comma, since a trailing comma is a syntax error in JSON and would
    // spoil each script built here.
    text += i + 1 < count ? ",\n" : "\n";
  }
  return text + "]";
}

TEST(InputScript, ALongScriptIsReadInPiecesWithPlacesCountedInTheWholeScript) {
  // Texts with brackets, commas and escaped quotes must not split an event.
  const std::string tricky =
      R"({"time": 1, "call": {"object": "/A,]}[{\"x\"", "component": "LogMessage", "method": "Info", "arg": "],[{"}})";
  // Two neighbouring events hold the brackets, commas and quotes inside their texts. The count of
  // 10000 shows that no event was cut in two or joined to another, and the texts below show that
  // they came through whole.
  const std::vector<InputEvent> events =
      parseInputScript(longScript(10000, [&](std::size_t i) { return i == 4095 || i == 4096 ? tricky : ""; }), "s.json");
  ASSERT_EQ(events.size(), 10000u);
  // The escaped quotes of the script arrive as plain quotes, with the brackets and commas
  // untouched.
  EXPECT_EQ(std::get<CallEventPtr>(events[4096].action)->object, "/A,]}[{\"x\"");
  EXPECT_EQ(std::get<std::string>(std::get<CallEventPtr>(events[4095].action)->arg), "],[{");
  // The ordinary events carry their index as time, so 9999 in the last slot shows that the order
  // was kept across the whole script.
  EXPECT_EQ(events[9999].time, 9999.0);

  struct Case {
    const char* what;
    std::size_t at;
    const char* event;
    const char* place;
  };
  const Case cases[] = {
      {"a fault in a later piece", 9000, R"({"time": 1, "key": {"down": "nope"}})", "/9000/key/down"},
      {"a syntax error in a later piece", 9000, R"({"time": 1,, "focus": true})", "line 9002, column "},
      {"an empty entry", 5000, " ", "line 5002, column "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string text = longScript(10000, [&](std::size_t i) { return i == c.at ? std::string(c.event) : ""; });
    try {
      parseInputScript(text, "s.json");
      ADD_FAILURE() << "accepted";
    } catch (const ContentError& e) {
      // Only the start is compared, so the column of a syntax error is free to be any number.
      EXPECT_THAT(e.place(), ::testing::StartsWith(c.place));
    }
  }
}

TEST(InputScript, MalformedJsonNamesTheLineAndColumn) {
  try {
    // The fault is the comma before the closing brace. It stands on the second line of the text,
    // as the first holds only the bracket.
    parseInputScript("[\n  {\"time\": 0, \"focus\": true,}\n]", "script.json");
    ADD_FAILURE() << "accepted";
  } catch (const ContentError& e) {
    EXPECT_EQ(e.file(), "script.json");
    EXPECT_THAT(e.place(), ::testing::StartsWith("line 2, column "));
  }
}

// Frame n falls at n / fps and frames count from 1, so the answer is time * fps rounded up, but at
// least 1. For 0.25 s at 10 frames a second that is 2.5, hence frame 3. A product that is a whole
// number but for binary rounding must not be pushed to the next frame, while 0.30001 s, truly past
// frame 3, must go to frame 4.
TEST(InputScript, AnEventBelongsToTheFirstFrameAtOrPastItsTime) {
  struct Case {
    double time;
    double fps;
    std::int64_t frame;
  };
  const Case cases[] = {
      {0.0, 72.0, 1},        // before the first frame
      {1.0 / 72.0, 72.0, 1}, // exactly the first frame's time
      {0.0139, 72.0, 2},     // just past it
      {1.5, 72.0, 108},      // 1.5 * 72 rounds to a hair above 108 in binary; still frame 108
      {0.1, 10.0, 1},        // likewise 0.1 * 10
      {0.3, 10.0, 3},
      {0.30001, 10.0, 4},
      {0.25, 10.0, 3},
      {600.0, 72.0, 43200},
      {1e300, 72.0, 9000000000000000}, // clamped far past any run, no overflow
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.time);
    EXPECT_EQ(frameAtTime(c.time, c.fps), c.frame);
  }
}

// A world with an active Root and an inactive Child below it, each with a LogMessage, so that a
// call's arrival can be read from the log. Tests that expect a missing component rely on Root
// having no other component added.
class InputEvents : public testing::TestWorld {
protected:
  InputEvents() {
    Scene& scene = testScene();
    GameObject* root = world().createGameObject("Root", &scene);
    root->addComponent<LogMessage>();
    GameObject* child = world().createGameObject("Child", &scene);
    child->transform().setParent(&root->transform());
    child->addComponent<LogMessage>();
    // Switched off so that a test can show that calls reach inactive objects too.
    child->setActive(false);
  }

  // Applies the events at once and in script order. The times are read but play no part here,
  // because only InputSchedule and frameAtTime turn them into frames.
  void apply(const std::string& script) {
    for (const InputEvent& event : parseInputScript(script, "script.json")) applyInputEvent(world(), event);
  }
};

TEST_F(InputEvents, KeysMouseAndControllersReachTheFrameAfterThem) {
  apply(R"([
    {"time": 0, "key": {"down": "p"}},
    {"time": 0, "mouse": {"button": 0, "down": true}},
    {"time": 0, "mouse": {"position": [10, 20]}},
    {"time": 0, "mouse": {"wheel": [0, -1]}},
    {"time": 0, "controller": {"controller": "left", "button": "Start", "down": true}},
    {"time": 0, "controller": {"controller": "right", "axis": "PrimaryIndexTrigger", "value": 0.75}}
  ])");
  EXPECT_FALSE(world().input().getKey("p")); // fed between frames, seen from the next one
  // Input fed in between frames becomes visible through this run. The button and key edges below
  // are therefore checked after it and not before.
  run();
  const Input& input = world().input();
  EXPECT_TRUE(input.getKeyDown("p"));
  EXPECT_TRUE(input.getMouseButtonDown(0));
  EXPECT_EQ(input.mousePosition(), Vector2(10.0f, 20.0f));
  EXPECT_EQ(input.mouseScrollDelta(), Vector2(0.0f, -1.0f));
  EXPECT_TRUE(world().headset().getButtonDown("Start", Controller::Left));
  EXPECT_FLOAT_EQ(world().headset().getAxis("PrimaryIndexTrigger", Controller::Right), 0.75f);

  // The key is still held from the first script, so its release gives both a key-up edge and a key
  // that is no longer down.
  apply(R"([{"time": 1, "key": {"up": "p"}}, {"time": 1, "mouse": {"move": [2, 3]}}])");
  run();
  EXPECT_TRUE(world().input().getKeyUp("p"));
  EXPECT_FALSE(world().input().getKey("p"));
  EXPECT_EQ(world().input().mouseDelta(), Vector2(2.0f, 3.0f));
}

TEST_F(InputEvents, HeadsetFocusAndLocaleChangeTheWorld) {
  // The codes have to be set before the script is applied, since a locale event can only select
  // one of them.
  world().localization().setLocaleCodes({"en", "fr"});
  apply(R"([
    {"time": 0, "headset": {"present": true, "inputFocus": false}},
    {"time": 0, "focus": false},
    {"time": 0, "locale": "FR"}
  ])");
  // The headset's state is checked straight after the events, without a frame in between. The
  // focus of the world is checked further down, after a run.
  EXPECT_TRUE(world().headset().present());
  EXPECT_FALSE(world().headset().hasInputFocus());
  EXPECT_TRUE(world().headset().hasVrFocus()); // left alone
  // "FR" in the script selects "fr", so codes are matched without regard to case and the listed
  // spelling is the one reported.
  EXPECT_EQ(world().localization().selectedCode(), "fr");
  run();
  EXPECT_FALSE(world().hasFocus());

  // "de" is not among the listed codes. The selection stays as it was and the event leaves an
  // error in the log, so a bad locale does not stop the run.
  apply(R"([{"time": 1, "locale": "de"}])");
  EXPECT_EQ(world().localization().selectedCode(), "fr");
  EXPECT_THAT(messages(LogLevel::Error), ElementsAre(HasSubstr("'de'")));
}

TEST_F(InputEvents, CallsReachComponentsOnActiveAndInactiveObjects) {
  // The second call differs from the first in three ways that must all work: its path has no
  // leading slash, its component is given with the namespace, and its object is inactive.
  apply(R"([
    {"time": 0, "call": {"object": "/Root", "component": "LogMessage", "method": "Warning", "arg": "from the root"}},
    {"time": 0, "call": {"object": "Root/Child", "component": "zoq::LogMessage", "method": "Info", "arg": "from the child"}}
  ])");
  EXPECT_THAT(messages(LogLevel::Warning), ElementsAre("from the root"));
  EXPECT_THAT(messages(LogLevel::Info), ElementsAre("from the child"));
}

TEST_F(InputEvents, ACallThatCannotBeMadeIsLoggedAndTheNextStillRuns) {
  // Each of the first three calls is valid as a script and fails only against this world: no such
  // object, no AudioSource on Root, no object for the argument. The last one must still be made
  // after them.
  apply(R"([
    {"time": 0, "call": {"object": "/Nowhere", "component": "LogMessage", "method": "Info", "arg": "x"}},
    {"time": 0, "call": {"object": "/Root", "component": "AudioSource", "method": "Play"}},
    {"time": 0, "call": {"object": "/Root", "component": "LookAt", "method": "LookAtObject", "arg": {"object": "/Gone"}}},
    {"time": 0, "call": {"object": "/Root", "component": "LogMessage", "method": "Info", "arg": "made"}}
  ])");
  // The errors come in script order, one for each failed call. Root has no LookAt either, yet the
  // third error is about "/Gone", which shows that the argument is looked up before the component.
  EXPECT_THAT(messages(LogLevel::Error),
              ElementsAre("Input script: LogMessage.Info on /Nowhere: no object at this path",
                          HasSubstr("Input script: AudioSource.Play on /Root: "),
                          HasSubstr("Input script: LookAt.LookAtObject on /Root: the argument /Gone was not found")));
  EXPECT_THAT(messages(LogLevel::Info), ElementsAre("made"));
}

// At 10 frames a second the calls at 0.25 and 0.3 s both belong to frame 3, the call at 0 to frame
// 1 and the key at 0.2 s to frame 2. Within frame 3 the earlier time goes first although it is
// written second, and the two at 0.3 s keep their script order.
TEST_F(InputEvents, TheScheduleAppliesEventsByTimeAndScriptOrderUpToEachFrame) {
  InputSchedule schedule(parseInputScript(R"([
    {"time": 0.3, "call": {"object": "/Root", "component": "LogMessage", "method": "Info", "arg": "0.3 a"}},
    {"time": 0.25, "call": {"object": "/Root", "component": "LogMessage", "method": "Info", "arg": "0.25"}},
    {"time": 0.3, "call": {"object": "/Root", "component": "LogMessage", "method": "Info", "arg": "0.3 b"}},
    {"time": 0, "call": {"object": "/Root", "component": "LogMessage", "method": "Info", "arg": "0"}},
    {"time": 0.2, "key": {"down": "p"}}
  ])",
                                          "script.json"),
                         10.0);
  schedule.apply(world(), 1, EventPhase::BeforeStep);
  EXPECT_THAT(messages(), ElementsAre()); // calls wait for the end of their frame
  schedule.apply(world(), 1, EventPhase::AfterStep);
  EXPECT_THAT(messages(), ElementsAre("0"));
  schedule.apply(world(), 2, EventPhase::AfterStep);
  EXPECT_THAT(messages(), ElementsAre("0"));
  // The three calls of frame 3 and the key are left. The key is due at frame 2, but only the
  // BeforeStep phase may take it, so the AfterStep call above passed it by.
  EXPECT_EQ(schedule.remaining(), 4u);
  schedule.apply(world(), 3, EventPhase::AfterStep);
  EXPECT_THAT(messages(), ElementsAre("0", "0.25", "0.3 a", "0.3 b"));
  EXPECT_EQ(schedule.remaining(), 1u); // the key, fed before its frame's step
  // The key is still applied although the other phase has already reached frame 3, so each phase
  // keeps its own progress through the schedule.
  schedule.apply(world(), 2, EventPhase::BeforeStep);
  EXPECT_EQ(schedule.remaining(), 0u);
}

// Keys, pointer, controller, focus, suspend and headset events are fed before the step so that the
// frame can see them. Locales and calls act on the world once the frame's step is done. The events
// are written in that order so that the phases can be compared as one list.
TEST(InputScript, CallsAndLocalesComeAfterTheStepEverythingElseBefore) {
  const std::vector<InputEvent> events = parseInputScript(R"([
    {"time": 0, "key": {"down": "p"}}, {"time": 0, "mouse": {"wheel": [0, 1]}},
    {"time": 0, "controller": {"controller": "left", "button": "One", "down": true}}, {"time": 0, "focus": true},
    {"time": 0, "suspend": true}, {"time": 0, "headset": {"present": true}},
    {"time": 0, "locale": "fr"}, {"time": 0, "call": {"object": "/A", "component": "ScriptTarget", "method": "Poke"}}
  ])",
                                                          "script.json");
  std::vector<EventPhase> phases;
  for (const InputEvent& e : events) phases.push_back(phaseOf(e));
  const EventPhase before = EventPhase::BeforeStep;
  const EventPhase after = EventPhase::AfterStep;
  EXPECT_THAT(phases, ElementsAre(before, before, before, before, before, before, after, after));
}

TEST_F(InputEvents, HeadsetEventsSetTheRuntimeNameAndRecentre) {
  // One headset event may set several things at once, and members it does not name keep their
  // state.
  apply(R"([{"time": 0, "headset": {"runtime": "OpenVR", "recenter": true}}])");
  EXPECT_EQ(world().headset().runtimeName(), "OpenVR");
  EXPECT_EQ(world().headset().recenterCount(), 1);
  EXPECT_TRUE(world().headset().hasInputFocus()); // left alone
  // "recenter" is a request and not a state, so false is refused rather than ignored. An empty
  // runtime name is refused in the same way, both while the script is read and before anything is
  // applied.
  for (const char* bad : {R"([{"time": 0, "headset": {"recenter": false}}])", R"([{"time": 0, "headset": {"runtime": ""}}])"})
    EXPECT_THROW((void)parseInputScript(bad, "script.json"), ContentError) << bad;
}

} // namespace
} // namespace zoq::app
