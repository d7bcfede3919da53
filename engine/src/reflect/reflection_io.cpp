// Reading, writing and copying reflected fields, and the shared parts of the value codecs.

#include "zoq/engine/reflect/reflection.hpp"

#include "zoq/engine/core/component.hpp"
#include "zoq/engine/core/error.hpp"
#include "zoq/engine/core/game_object.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

namespace zoq {

namespace {

/// Member names are short: two overlapping word loads compare most of them, where a call into the
/// library's memcmp showed in scene-load profiles.
bool sameName(std::string_view a, std::string_view b) {
  const std::size_t n = a.size();
  if (n != b.size()) return false;
  const auto word = [](const char* p) {
    std::uint64_t w = 0;
    std::memcpy(&w, p, sizeof w);
    return w;
  };
  const auto half = [](const char* p) {
    std::uint32_t w = 0;
    std::memcpy(&w, p, sizeof w);
    return w;
  };
  if (n >= 8) {
    if (word(a.data()) != word(b.data()) || word(a.data() + n - 8) != word(b.data() + n - 8)) return false;
    return n <= 16 || std::memcmp(a.data() + 8, b.data() + 8, n - 16) == 0;
  }
  if (n >= 4) return half(a.data()) == half(b.data()) && half(a.data() + n - 4) == half(b.data() + n - 4);
  for (std::size_t i = 0; i < n; ++i)
    if (a[i] != b[i]) return false;
  return true;
}

/// The fields of a type in the order `writeFields` writes them (base classes first), walked
/// alongside a file's members: a file written by the engine names them in this order, so each
/// member is matched by one comparison with the field after the last one matched, and only a
/// member out of that order is looked up by name.
class FieldCursor {
public:
  /// Types with at most this many fields (their bases' included) have each matched field's
  /// ordinal tracked.
  static constexpr std::size_t kTrackedFields = 256;

  explicit FieldCursor(const TypeInfo& type) : type_(type) {
    for (const TypeInfo* t = &type; t != nullptr && levels_ < kMaxLevels; t = t->base()) chain_[levels_++] = t;
    complete_ = type.base() == nullptr || levels_ < kMaxLevels || chain_[kMaxLevels - 1]->base() == nullptr;
    std::size_t total = 0;
    for (std::size_t l = 0; l < levels_; ++l) {
      firstOfLevel_[l] = total;
      total += chain_[levels_ - 1 - l]->ownFields().size();
    }
    tracks_ = complete_ && total <= kTrackedFields;
  }

  /// Whether `ordinal` is known for every field `find` returns.
  [[nodiscard]] bool tracksFields() const { return tracks_; }
  /// The last field found, numbered across the type and its bases from 0 (base class first).
  [[nodiscard]] std::size_t ordinal() const { return firstOfLevel_[level_] + index_; }

  const FieldInfo* find(std::string_view key) {
    if (complete_) {
      advance();
      if (level_ < levels_) {
        const auto fields = chain_[levels_ - 1 - level_]->ownFields();
        if (sameName(fields[index_].name, key)) return &fields[index_];
      }
    }
    const FieldInfo* field = type_.findField(key);
    if (field != nullptr && complete_) locate(field);
    return field;
  }

private:
  static constexpr std::size_t kMaxLevels = 16;

  // Moves to the field after the last one matched (or the first field), skipping classes that
  // declare none.
  void advance() {
    if (started_) ++index_;
    started_ = true;
    while (level_ < levels_ && index_ >= chain_[levels_ - 1 - level_]->ownFields().size()) {
      ++level_;
      index_ = 0;
    }
  }
  void locate(const FieldInfo* field) {
    for (std::size_t l = 0; l < levels_; ++l) {
      const auto fields = chain_[levels_ - 1 - l]->ownFields();
      if (field >= fields.data() && field < fields.data() + fields.size()) {
        level_ = l;
        index_ = static_cast<std::size_t>(field - fields.data());
        return;
      }
    }
  }

  const TypeInfo& type_;
  std::array<const TypeInfo*, kMaxLevels> chain_; // most derived first; [0, levels_) set
  std::array<std::size_t, kMaxLevels> firstOfLevel_; // by level from the base class; [0, levels_) set
  bool tracks_ = false;
  std::size_t levels_ = 0;
  std::size_t level_ = 0; // counted from the base class
  std::size_t index_ = 0;
  bool started_ = false;
  bool complete_ = true;
};

} // namespace

void readFields(ReadContext& context, const JsonElement& object, const TypeInfo& type, void* instance,
                std::span<const std::string_view> ignored) {
  FieldCursor cursor(type);
  if (cursor.tracksFields() && ignored.size() <= 32) {
    // Each member maps to one field (or one ignored name): a member written twice is the same
    // field seen again, told by one bit instead of comparing names.
    std::array<std::uint64_t, FieldCursor::kTrackedFields / 64> seen{};
    std::uint32_t ignoredSeen = 0;
    json::readMembers(context, object, [&](std::string_view key, const JsonElement& value) {
      for (std::size_t i = 0; i < ignored.size(); ++i) {
        if (!sameName(ignored[i], key)) continue;
        if ((ignoredSeen >> i & 1u) != 0) json::failWrittenTwice(context, key);
        ignoredSeen |= 1u << i;
        return;
      }
      const FieldInfo* field = cursor.find(key);
      if (field == nullptr) context.fail("unknown field '" + std::string(key) + "' of " + type.name());
      const std::size_t bit = cursor.ordinal();
      if ((seen[bit / 64] >> (bit % 64) & 1u) != 0) json::failWrittenTwice(context, key);
      seen[bit / 64] |= std::uint64_t{1} << (bit % 64);
      field->codec->read(context, value, field->access(instance));
    });
    return;
  }
  json::readObject(context, object, [&](std::string_view key, const JsonElement& value) {
    for (const std::string_view skip : ignored)
      if (sameName(skip, key)) return;
    const FieldInfo* field = cursor.find(key);
    if (field == nullptr) context.fail("unknown field '" + std::string(key) + "' of " + type.name());
    field->codec->read(context, value, field->access(instance));
  });
}

void writeFields(WriteContext& context, JsonWriter& writer, const TypeInfo& type, const void* instance) {
  // Field access goes through a mutable pointer; writing only reads through it.
  void* self = const_cast<void*>(instance);
  type.forEachField([&](const FieldInfo& field) {
    writer.key(field.name);
    field.codec->write(context, writer, field.access(self));
  });
}

void copyFields(const CopyContext& context, const TypeInfo& type, void* target, const void* source) {
  void* from = const_cast<void*>(source);
  type.forEachField([&](const FieldInfo& field) { field.codec->copy(context, field.access(target), field.access(from)); });
}

const char* argKindName(ArgKind kind) {
  switch (kind) {
  case ArgKind::None: return "none";
  case ArgKind::Bool: return "bool";
  case ArgKind::Int: return "int";
  case ArgKind::Float: return "float";
  case ArgKind::String: return "string";
  case ArgKind::Object: return "object";
  }
  return "unknown";
}

namespace detail {

namespace {

ArgKind argKindOfValue(const EventArg& arg) {
  switch (arg.index()) {
  case 1: return ArgKind::Bool;
  case 2: return ArgKind::Int;
  case 3: return ArgKind::Float;
  case 4: return ArgKind::String;
  case 5: return ArgKind::Object;
  default: return ArgKind::None;
  }
}

std::string describeArgKind(ArgKind kind) {
  switch (kind) {
  case ArgKind::None: return "no argument";
  case ArgKind::Int: return "an int argument";
  case ArgKind::Object: return "an object argument";
  default: return std::string("a ") + argKindName(kind) + " argument";
  }
}

/// Narrows an object found for a reference to the field's type: a component field takes the first
/// component of its type on a game object.
Object* narrow(ReadContext& context, Object* found, const TypeInfo& target, std::string_view text) {
  if (target.isComponent() && found->type().isA(GameObject::staticType())) {
    Component* component = static_cast<GameObject*>(found)->getComponent(target);
    if (component == nullptr) {
      context.fail("the object at '" + std::string(text) + "' has no " + target.name() + " component");
    }
    return component;
  }
  if (!found->type().isA(target)) {
    context.fail("'" + std::string(text) + "' is a " + found->type().name() + ", not a " + target.name());
  }
  return found;
}

Object* resolveText(ReadContext& context, std::string_view text, const TypeInfo& target) {
  ReferenceResolver* resolver = context.resolver();
  if (text.empty()) context.fail("empty reference (write null for none)");
  if (text.front() == '/') {
    if (target.isAsset()) {
      context.fail("expected the path of a " + target.name() + " asset relative to the project, found the scene path '" +
                   std::string(text) + "'");
    }
    if (resolver == nullptr) context.fail("the scene reference '" + std::string(text) + "' can't be resolved here");
    if (context.deferObjects()) return nullptr;
    GameObject* object = resolver->findObject(text);
    if (object == nullptr) context.fail("unresolved reference: no object at '" + std::string(text) + "'");
    return narrow(context, object, target, text);
  }
  if (resolver == nullptr) context.fail("the asset reference '" + std::string(text) + "' can't be resolved here");
  if (context.deferObjects()) return nullptr;
  Object* asset = resolver->loadAsset(text, target);
  if (asset == nullptr) context.fail("unresolved reference: no asset at '" + std::string(text) + "'");
  return narrow(context, asset, target, text);
}

} // namespace

[[noreturn]] void failEnum(ReadContext& context, std::string_view text) {
  context.fail("unknown value '" + std::string(text) + "'");
}

[[noreturn]] void failArgument(const EventArg& arg, ArgKind expected) {
  throw ArgumentError("expected " + describeArgKind(expected) + ", found " + describeArgKind(argKindOfValue(arg)));
}

Object* readReference(ReadContext& context, const JsonElement& value, const TypeInfo& target) {
  switch (json::kindOf(value)) {
  case json::Kind::Null: return nullptr;
  case json::Kind::String: return resolveText(context, json::readStringView(context, value), target);
  case json::Kind::Object: break;
  default:
    context.fail(std::string("expected a reference (a path, {\"object\": path} or null), found ") +
                 json::kindName(json::kindOf(value)));
  }

  // {"object": "/Path", "component": "Light"}
  std::string_view path;
  std::string_view componentName;
  bool hasPath = false;
  bool hasComponent = false;
  json::readObject(context, value, [&](std::string_view key, const JsonElement& member) {
    if (key == "object") {
      path = json::readStringView(context, member);
      hasPath = true;
    } else if (key == "component") {
      componentName = json::readStringView(context, member);
      hasComponent = true;
    } else {
      context.fail("unknown member '" + std::string(key) + "' of a reference (it has \"object\" and \"component\")");
    }
  });
  if (!hasPath) context.fail("a reference object needs an \"object\" member");
  if (!hasComponent) {
    ReadContext::Scope scope(context, "object");
    return resolveText(context, path, target);
  }

  const TypeInfo* componentType = nullptr;
  {
    ReadContext::Scope scope(context, "component");
    componentType = TypeRegistry::find(componentName);
    if (componentType == nullptr) context.fail("unknown component type '" + std::string(componentName) + "'");
    if (!componentType->isComponent()) context.fail("'" + componentType->name() + "' is not a component type");
  }
  Object* found = nullptr;
  {
    ReadContext::Scope scope(context, "object");
    found = resolveText(context, path, *componentType);
  }
  if (found == nullptr) return nullptr; // left unresolved for now (reading plain values only)
  if (!found->type().isA(target)) {
    context.fail("'" + std::string(path) + "' gives a " + found->type().name() + ", not a " + target.name());
  }
  return found;
}

void writeReference(WriteContext& context, JsonWriter& writer, const Object* object) {
  if (object == nullptr) {
    writer.null();
    return;
  }
  writer.value(context.references != nullptr ? context.references->referenceText(*object) : object->name());
}

void writeReference(WriteContext& context, JsonWriter& writer, const Object* object, const TypeInfo& declared) {
  // A path names a game object, and a component field reads back the first component of its own
  // type there. Any other component is written with its type so it reads back as itself.
  if (object != nullptr && object->type().isComponent()) {
    const auto* component = static_cast<const Component*>(object);
    const bool plain = declared.isComponent() && component->gameObject().getComponent(declared) == component;
    if (!plain) {
      writer.beginObject();
      writer.key("object");
      writeReference(context, writer, object);
      writer.key("component");
      writer.value(object->type().name());
      writer.endObject();
      return;
    }
  }
  writeReference(context, writer, object);
}

void readVector(ReadContext& context, const JsonElement& value, float* out, std::size_t count, std::size_t minimum) {
  json::readFloats(context, value, out, minimum, count, [&](std::size_t size) {
    const std::string wanted =
        minimum == count ? std::to_string(count) : std::to_string(minimum) + " to " + std::to_string(count);
    context.fail("expected " + wanted + " numbers, found " + std::to_string(size));
  });
}

void writeVector(JsonWriter& writer, const float* values, std::size_t count) {
  writer.beginArray();
  for (std::size_t i = 0; i < count; ++i) writer.value(values[i]);
  writer.endArray();
}

void readRecord(ReadContext& context, const JsonElement& value, const TypeInfo& type, void* record) {
  readFields(context, value, type, record);
}

} // namespace detail
} // namespace zoq
