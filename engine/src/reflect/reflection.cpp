/*
 * Keeps one process-wide table of type descriptions and uses it to find, create, call, read, write
 * and copy objects by type name. Types enter through `TypeRegistry::add`. Reading an owned object
 * looks its "type" member up there, checks the result against the field's type, then creates the
 * object and hands the remaining members to `readFields`. Writing and copying start from the
 * object's own `type()`, so a derived object held through a base pointer keeps its derived fields.
 */
#include "zoq/engine/reflect/reflection.hpp"

#include "zoq/engine/core/error.hpp"

#include <algorithm>
#include <map>

namespace zoq {
namespace {

struct Registry {
  std::vector<const TypeInfo*> types;
  // `std::less<>` lets `find` search with a string_view without building a string.
  std::map<std::string, const TypeInfo*, std::less<>> byName;
  // Short name -> type, or null when two types share it.
  std::map<std::string, const TypeInfo*, std::less<>> byShortName;
};

// Never destroyed, so that objects destroyed at exit can still reach their types.
Registry& registry() {
  static Registry& r = *new Registry;
  return r;
}

std::uint32_t nextTypeIndex() {
  static std::uint32_t next = 0;
  return next++;
}

// "zoq::Light" gives "Light"; a name without "::" is returned whole.
std::string shortNameOf(const std::string& name) {
  const auto pos = name.rfind("::");
  return pos == std::string::npos ? name : name.substr(pos + 2);
}

} // namespace

// Members initialise in declaration order, so `name_` must stay declared before `shortName_`,
// which is computed from it.
TypeInfo::TypeInfo(std::string name, const TypeInfo* base, TypeKind kind)
    : name_(std::move(name)), shortName_(shortNameOf(name_)), base_(base), kind_(kind), index_(nextTypeIndex()) {}

bool TypeInfo::isA(const TypeInfo& other) const {
  for (const TypeInfo* t = this; t != nullptr; t = t->base_)
    if (t == &other) return true;
  return false;
}

// Searches from the derived class up, so a field hides a base field of the same name.
const FieldInfo* TypeInfo::findField(std::string_view name) const {
  for (const TypeInfo* t = this; t != nullptr; t = t->base_)
    for (const FieldInfo& f : t->fields_)
      if (f.name == name) return &f;
  return nullptr;
}

const MethodInfo* TypeInfo::findMethod(std::string_view name) const {
  for (const TypeInfo* t = this; t != nullptr; t = t->base_)
    for (const MethodInfo& m : t->methods_)
      if (m.name == name) return &m;
  return nullptr;
}

// Visits base fields first, the order `FieldCursor` expects when it reads a written object back.
void TypeInfo::forEachField(FunctionRef<void(const FieldInfo&)> visit) const {
  if (base_ != nullptr) base_->forEachField(visit);
  for (const FieldInfo& f : fields_) visit(f);
}

std::unique_ptr<Object> TypeInfo::create() const { return factory_ != nullptr ? factory_() : nullptr; }

void TypeRegistry::add(const TypeInfo& type) {
  Registry& r = registry();
  // The first type with a full name wins. Returning here also keeps a repeated add from marking
  // the type's own short name as shared.
  if (r.byName.contains(type.name())) return;
  r.types.push_back(&type);
  r.byName.emplace(type.name(), &type);
  auto [it, inserted] = r.byShortName.emplace(type.shortName(), &type);
  // The null entry stays in the map, so after a::Door and b::Door a third c::Door also fails to
  // insert and "Door" remains ambiguous.
  if (!inserted) it->second = nullptr;
}

const TypeInfo* TypeRegistry::find(std::string_view name) {
  const Registry& r = registry();
  // Full names take priority over short ones; a shared short name yields null, like an unknown
  // name.
  if (auto it = r.byName.find(name); it != r.byName.end()) return it->second;
  if (auto it = r.byShortName.find(name); it != r.byShortName.end()) return it->second;
  return nullptr;
}

// The span views the registry's vector, so a later `add` may invalidate it.
std::span<const TypeInfo* const> TypeRegistry::all() { return registry().types; }

void invokeMethod(Object& target, std::string_view name, const EventArg& arg) {
  const MethodInfo* method = target.type().findMethod(name);
  if (method == nullptr) {
    throw Error("'" + target.type().name() + "' has no operation '" + std::string(name) + "'");
  }
  try {
    method->invoke(target, arg);
  } catch (const ArgumentError& e) {
    // Only argument errors gain the "Type.method: " prefix; other exceptions pass through
    // unchanged.
    throw ArgumentError(target.type().name() + "." + std::string(name) + ": " + e.what());
  }
}

} // namespace zoq

namespace zoq::detail {

std::unique_ptr<Object> readOwnedObject(ReadContext& context, const JsonElement& value, const TypeInfo& base) {
  if (json::isNull(value)) return nullptr;
  json::requireObject(context, value);
  const TypeInfo* type = nullptr;
  const bool typed = json::withMember(context, value, "type", [&](const JsonElement& typeValue) {
    const std::string_view typeName = json::readStringView(context, typeValue);
    type = TypeRegistry::find(typeName);
    if (type == nullptr) context.fail("unknown type '" + std::string(typeName) + "'");
    if (!type->isA(base) || !type->creatable()) {
      context.fail("'" + type->name() + "' is not a concrete " + base.name() + " type");
    }
    // Scene objects and components live in scenes, never inside another object's field.
    if (type->kind() == TypeKind::GameObject || type->isComponent()) {
      context.fail("'" + type->name() + "' can't be held by a field: it belongs in a scene");
    }
  });
  if (!typed) context.fail("missing \"type\": expected the name of a " + base.name() + " type");
  // The type has been checked by now, but the fields have not: in this mode null doesn't mean the
  // value was null.
  if (context.deferObjects()) return nullptr;
  std::unique_ptr<Object> object = type->create();
  json::withMember(context, value, "name",
                   [&](const JsonElement& nameValue) { object->setName(json::readString(context, nameValue)); });
  // These members are handled above; without this list `readFields` would reject them as unknown
  // fields.
  static constexpr std::string_view kReserved[] = {"type", "name"};
  readFields(context, value, *type, object.get(), kReserved);
  return object;
}

void writeOwnedObject(WriteContext& context, JsonWriter& writer, const Object* object) {
  if (object == nullptr) {
    writer.null();
    return;
  }
  writer.beginObject();
  writer.key("type");
  // The full name still resolves when the short one is shared.
  writer.value(object->type().name());
  writer.key("name");
  writer.value(object->name());
  writeFields(context, writer, object->type(), object);
  writer.endObject();
}

std::unique_ptr<Object> copyOwnedObject(const CopyContext& context, const Object* object) {
  if (object == nullptr) return nullptr;
  std::unique_ptr<Object> copy = object->type().create();
  if (!copy) return nullptr;
  copy->setName(object->name());
  copyFields(context, object->type(), copy.get(), object);
  return copy;
}

} // namespace zoq::detail
