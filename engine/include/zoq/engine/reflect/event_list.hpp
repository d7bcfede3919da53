#pragma once
// Event lists: editor-configured lists of calls, kept as data.
//
// A call names a target object, a component type on it ("GameObject" for the object itself), an
// operation of that type and an optional argument. Invoking the list makes the calls in order; a
// call whose target is gone or whose operation fails is logged as an error and the rest still run.
// Code may also add run-time listeners, called after the persistent calls. A list that ends up
// calling itself again stops at a fixed nesting depth (zoq/engine/core/reentry.hpp).
//
// File form: [{"target": "/Menu/Button", "component": "Light", "method": "SetIntensity", "arg": 2.5}]
// where "arg" is absent, a bool, an integer, a number, a text, null or {"object": "/Path"}.

#include "zoq/engine/core/object.hpp"
#include "zoq/engine/reflect/reflection.hpp"

#include <functional>
#include <string>
#include <vector>

namespace zoq {

class GameObject;

struct EventCall {
  ZOQ_RECORD(EventCall)
  Handle<GameObject> target;
  std::string component;
  std::string method;
  EventArg arg;
};

class EventList {
public:
  std::vector<EventCall> calls;
  /// Where the list was read: the file and the JSON pointer (empty for lists made in code). A call
  /// that fails at run time is logged with this place and its index, and a content error raised by
  /// a call (a scenario folder it names that does not read) is reported at the call, so an author
  /// finds the list that made it.
  std::string sourceFile;
  std::string sourcePlace;

  /// Makes every persistent call in order, then calls the run-time listeners.
  void invoke() const;
  void addListener(std::function<void()> listener) { listeners_.push_back(std::move(listener)); }
  void removeAllListeners() { listeners_.clear(); }
  [[nodiscard]] bool empty() const { return calls.empty() && listeners_.empty(); }

  /// Where the list was read from ("scenes/Menu.json: /objects/0/components/1/OnActivate"); "" for
  /// lists made by code. Errors about the list name it.
  [[nodiscard]] std::string origin() const {
    return sourceFile.empty() ? std::string() : sourceFile + ": " + sourcePlace;
  }

private:
  std::vector<std::function<void()>> listeners_;
};

/// Makes one call; throws Error with a message naming the target, type and operation.
void invokeCall(const EventCall& call);

template <>
struct Codec<EventArg> {
  static constexpr const char* kind = "argument";
  static void read(ReadContext& c, const JsonElement& e, EventArg& v);
  static void write(WriteContext& c, JsonWriter& w, const EventArg& v);
  static void copy(const CopyContext& c, EventArg& target, const EventArg& source);
};

template <>
struct Codec<EventList> {
  static constexpr const char* kind = "event list";
  static void read(ReadContext& c, const JsonElement& e, EventList& v);
  static void write(WriteContext& c, JsonWriter& w, const EventList& v) { Codec<std::vector<EventCall>>::write(c, w, v.calls); }
  static void copy(const CopyContext& c, EventList& target, const EventList& source) {
    Codec<std::vector<EventCall>>::copy(c, target.calls, source.calls);
    target.sourceFile = source.sourceFile;
    target.sourcePlace = source.sourcePlace;
  }
};

} // namespace zoq
