/*
 * Copies, reads and writes clip behaviours through their runtime type, so one held as a base type
 * keeps the fields of its derived type. The reader and the writer share one JSON form: an object
 * with an optional "type", an optional "name" and the behaviour's fields beside them. Both must be
 * given the same base, because a missing "type" stands for it.
 */
#include "zoq/engine/timeline/clip_template.hpp"

#include "zoq/engine/core/error.hpp"

#include <string>
#include <string_view>

namespace zoq {

std::unique_ptr<PlayableBehaviour> copyBehaviour(const PlayableBehaviour& source, const CopyContext* context) {
  std::unique_ptr<Object> created = source.type().create();
  // Every clip behaviour type is creatable (its type table gives it a factory); one that is not
  // was declared abstract by mistake.
  if (!created) throw Error("clip behaviour type '" + source.type().name() + "' can't be created");
  auto copy = std::unique_ptr<PlayableBehaviour>(static_cast<PlayableBehaviour*>(created.release()));
  copy->setName(source.name());
  // Without a context, object references in the copy stay on the objects the source refers to.
  const auto same = [](Object* object) { return object; };
  copyFields(context != nullptr ? *context : CopyContext{same}, source.type(), static_cast<Object*>(copy.get()),
             static_cast<const Object*>(&source));
  return copy;
}

namespace detail {

std::unique_ptr<PlayableBehaviour> readClipTemplate(ReadContext& context, const JsonElement& value,
                                                    const TypeInfo& base) {
  if (json::isNull(value)) context.fail("a clip's template can't be null: leave it out for the default values");
  json::requireObject(context, value);
  const TypeInfo* type = &base;
  json::withMember(context, value, "type", [&](const JsonElement& typeValue) {
    const std::string_view typeName = json::readStringView(context, typeValue);
    type = TypeRegistry::find(typeName);
    if (type == nullptr) context.fail("unknown type '" + std::string(typeName) + "'");
    // The isA test is also what makes the static_cast to PlayableBehaviour below valid.
    if (!type->isA(base) || !type->creatable()) {
      context.fail("'" + type->name() + "' is not a concrete " + base.name() + " type");
    }
  });
  // In this mode the type name has been checked but nothing is created, so the caller must accept
  // null without an error.
  if (context.deferObjects()) return nullptr;
  std::unique_ptr<Object> created = type->create();
  if (!created) context.fail("'" + type->name() + "' can't be created");
  auto behaviour = std::unique_ptr<PlayableBehaviour>(static_cast<PlayableBehaviour*>(created.release()));
  json::withMember(context, value, "name",
                   [&](const JsonElement& nameValue) { behaviour->setName(json::readString(context, nameValue)); });
  static constexpr std::string_view kReserved[] = {"type", "name"};
  readFields(context, value, *type, static_cast<Object*>(behaviour.get()), kReserved);
  return behaviour;
}

void writeClipTemplate(WriteContext& context, JsonWriter& writer, const PlayableBehaviour& behaviour,
                       const TypeInfo& base) {
  writer.beginObject();
  // An exact match with the base is left out; a derived type must be named, or reading would
  // create the base instead.
  if (&behaviour.type() != &base) {
    writer.key("type");
    writer.value(behaviour.type().name());
  }
  if (!behaviour.name().empty()) {
    writer.key("name");
    writer.value(behaviour.name());
  }
  writeFields(context, writer, behaviour.type(), static_cast<const Object*>(&behaviour));
  writer.endObject();
}

} // namespace detail
} // namespace zoq
