/*
 * Describes types at run time: it numbers them, finds them by full or short name, searches their
 * fields and methods through the base chain, and calls a method by name. Types are added to one
 * process-wide registry, which lookups then read.
 */
#include "zoq/engine/reflection.hpp"

#include "zoq/engine/error.hpp"

#include <algorithm>
#include <map>

namespace zoq {
namespace {

// Holds plain pointers, so each added TypeInfo must outlive its use through the registry. The
// std::less<> comparator lets a string_view be looked up without building a string.
struct Registry {
  std::vector<const TypeInfo*> types;
  std::map<std::string, const TypeInfo*, std::less<>> byName;
  // Short name -> type, or null when two types share it.
  std::map<std::string, const TypeInfo*, std::less<>> byShortName;
};

Registry& registry() {
  static Registry r;
  return r;
}

std::uint32_t nextTypeIndex() {
  static std::uint32_t next = 0;
  return next++;
}

// Keeps what follows the last "::", so "zoq::AudioMixer::Parameter" becomes "Parameter".
std::string shortNameOf(const std::string& name) {
  const auto pos = name.rfind("::");
  return pos == std::string::npos ? name : name.substr(pos + 2);
}

} // namespace

// The short name is taken from name_, since the parameter has been moved from; name_ must
// therefore be declared before shortName_.
TypeInfo::TypeInfo(std::string name, const TypeInfo* base, TypeKind kind)
    : name_(std::move(name)), shortName_(shortNameOf(name_)), base_(base), kind_(kind), index_(nextTypeIndex()) {}

// Types are compared by address, and a type counts as its own kind.
bool TypeInfo::isA(const TypeInfo& other) const {
  for (const TypeInfo* t = this; t != nullptr; t = t->base_)
    if (t == &other) return true;
  return false;
}

// Starts at the derived type, so its field hides a base field of the same name.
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

// Goes the other way from findField: base fields come first, and a hidden one is visited too.
void TypeInfo::forEachField(FunctionRef<void(const FieldInfo&)> visit) const {
  if (base_ != nullptr) base_->forEachField(visit);
  for (const FieldInfo& f : fields_) visit(f);
}

std::unique_ptr<Object> TypeInfo::create() const { return factory_ != nullptr ? factory_() : nullptr; }

void TypeRegistry::add(const TypeInfo& type) {
  Registry& r = registry();
  if (r.byName.contains(type.name())) return;
  r.types.push_back(&type);
  r.byName.emplace(type.name(), &type);
  // A second type with the same short name turns the entry to null for good, so a third cannot
  // claim it.
  auto [it, inserted] = r.byShortName.emplace(type.shortName(), &type);
  if (!inserted) it->second = nullptr;
}

// A full name wins over a short one. An ambiguous short name gives null, just like an unknown
// name.
const TypeInfo* TypeRegistry::find(std::string_view name) {
  const Registry& r = registry();
  if (auto it = r.byName.find(name); it != r.byName.end()) return it->second;
  if (auto it = r.byShortName.find(name); it != r.byShortName.end()) return it->second;
  return nullptr;
}

std::span<const TypeInfo* const> TypeRegistry::all() { return registry().types; }

void invokeMethod(Object& target, std::string_view name, const EventArg& arg) {
  const MethodInfo* method = target.type().findMethod(name);
  if (method == nullptr) {
    throw Error("'" + target.type().name() + "' has no operation '" + std::string(name) + "'");
  }
  method->invoke(target, arg);
}

} // namespace zoq
