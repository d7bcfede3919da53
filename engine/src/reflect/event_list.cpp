/*
 * Runs the calls stored in an event list and reads, writes and copies their arguments.
 * EventList::invoke sends each stored call through invokeCall, which finds the receiver and
 * invokes the method by name, and afterwards runs the listeners added in code. The file and place
 * recorded when a list is read are what invoke later uses to say which call failed.
 */
#include "zoq/engine/reflect/event_list.hpp"

#include "zoq/engine/core/error.hpp"
#include "zoq/engine/core/game_object.hpp"
#include "zoq/engine/core/log.hpp"
#include "zoq/engine/core/reentry.hpp"

namespace zoq {

// ContentChecker::checkEventList builds its places from these same field names, so a renamed field
// must be renamed there as well.
ZOQ_DEFINE_RECORD(EventCall, "zoq::EventCall") {
  t.field<&EventCall::target>("target");
  t.field<&EventCall::component>("component");
  t.field<&EventCall::method>("method");
  t.field<&EventCall::arg>("arg");
}

// An empty component name, or GameObject, means the target itself. A missing target, type or
// component throws an Error that names the call or the object.
void invokeCall(const EventCall& call) {
  GameObject* target = call.target.get();
  if (target == nullptr) {
    throw Error("Event call " + call.component + "." + call.method + ": the target object is missing");
  }
  Object* receiver = target;
  if (!call.component.empty() && call.component != "GameObject" && call.component != "zoq::GameObject") {
    const TypeInfo* type = TypeRegistry::find(call.component);
    if (type == nullptr) {
      throw Error("Event call on '" + target->name() + "': unknown type '" + call.component + "'");
    }
    receiver = target->getComponent(*type);
    if (receiver == nullptr) {
      throw Error("Event call on '" + target->name() + "': it has no " + type->name() + " component");
    }
  }
  invokeMethod(*receiver, call.method, call.arg);
}

void EventList::invoke() const {
  const std::string origin = this->origin();
  // The guard receives a pointer to origin, so origin is declared first and outlives it. When the
  // guard refuses, neither calls nor listeners run.
  const ReentryGuard guard(&origin);
  if (guard.refused()) return;
  // By index, re-checking the size: a call may change the list it is called from.
  for (std::size_t i = 0; i < calls.size() && !ReentryGuard::unwinding(); ++i) {
    // An Error is logged and the next call still runs. A ContentError is thrown on under this
    // list's own place, which ends the whole invocation, listeners included.
    try {
      invokeCall(calls[i]);
    } catch (const Error& e) {
      log::error(sourceFile.empty() ? std::string(e.what())
                                    : sourceFile + ":" + sourcePlace + "/" + std::to_string(i) + ": " + e.what());
    } catch (const ContentError& e) {
      if (sourceFile.empty()) throw;
      // The inner file and place go into the message: an error at "/objects/0" of "b.json" reads
      // "b.json: /objects/0: " before its own text.
      std::string inner = e.file();
      if (!e.place().empty()) inner += (inner.empty() ? "" : ": ") + e.place();
      throw ContentError(sourceFile, sourcePlace + "/" + std::to_string(i),
                         calls[i].component + "." + calls[i].method + ": " + (inner.empty() ? "" : inner + ": ") +
                             e.message());
    }
  }
  // Copy: a listener may change the list it is called from.
  const auto listeners = listeners_;
  for (const auto& listener : listeners) {
    if (ReentryGuard::unwinding()) break;
    listener();
  }
}

void Codec<EventList>::read(ReadContext& c, const JsonElement& e, EventList& v) {
  Codec<std::vector<EventCall>>::read(c, e, v.calls);
  v.sourceFile = c.file();
  v.sourcePlace = c.place();
}

// The JSON kind alone picks the alternative: 3 becomes an integer and 3.0 a double. An object is
// read as a reference to an engine object, and an array is refused.
void Codec<EventArg>::read(ReadContext& c, const JsonElement& e, EventArg& v) {
  switch (json::kindOf(e)) {
  case json::Kind::Null: v = std::monostate{}; break;
  case json::Kind::Bool: v = json::readBool(c, e); break;
  case json::Kind::Int: v = json::readInt(c, e); break;
  case json::Kind::Number: v = json::readNumber(c, e); break;
  case json::Kind::String: v = json::readString(c, e); break;
  case json::Kind::Object: v = Handle<Object>(detail::readReference(c, e, Object::staticType())); break;
  case json::Kind::Array: c.fail("an event argument is a bool, a number, a text, null or {\"object\": path}");
  }
}

void Codec<EventArg>::write(WriteContext& c, JsonWriter& w, const EventArg& v) {
  std::visit(
      [&](const auto& value) {
        using V = std::decay_t<decltype(value)>;
        if constexpr (std::is_same_v<V, std::monostate>) {
          w.null();
        } else if constexpr (std::is_same_v<V, Handle<Object>>) {
          w.beginObject();
          w.key("object");
          detail::writeReference(c, w, value.get());
          w.endObject();
        } else {
          w.value(value);
        }
      },
      v);
}

// A reference is remapped so that the copy points at the counterpart the context gives; a null
// reference stays null. Other values are plain copies.
void Codec<EventArg>::copy(const CopyContext& c, EventArg& target, const EventArg& source) {
  if (const auto* h = std::get_if<Handle<Object>>(&source)) {
    Object* object = h->get();
    target = Handle<Object>(object == nullptr ? nullptr : c.remap(object));
  } else {
    target = source;
  }
}

} // namespace zoq
