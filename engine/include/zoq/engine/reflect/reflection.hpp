#pragma once
// Reflection: one small table per class with its type name, base type, persisted fields (by their
// persisted names) and the operations that event lists and timeline cues may call. The scene loader,
// the snapshot writer, event lists, template cloning and type look-ups all go through it.
//
// Declaring a class:
//
//   class Lamp : public Behaviour {
//     ZOQ_OBJECT(Lamp, Behaviour)
//   public:
//     float intensity = 1.0f;
//     void Toggle();
//   };
//
//   ZOQ_DEFINE_TYPE(Lamp, "zoq::game::Lamp") {
//     t.field<&Lamp::intensity>("intensity");
//     t.method<&Lamp::Toggle>("Toggle");
//   }
//
// Plain records held by value inside components use ZOQ_RECORD / ZOQ_DEFINE_RECORD the same way.
// Types are registered in the name registry the first time their `staticType()` runs; each library
// has one registration function that touches all of its types (so nothing depends on static
// initialisation order or on the linker keeping an otherwise unused object file).

#include "zoq/engine/core/function_ref.hpp"
#include "zoq/engine/reflect/json.hpp"
#include "zoq/engine/core/math.hpp"
#include "zoq/engine/core/object.hpp"

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace zoq {

class TypeInfo;
template <class C>
class TypeBuilder;

/// What a reflected type is; propagated from the base type.
enum class TypeKind : std::uint8_t { Record, Object, GameObject, Component, Asset };

/// Argument of an event-list call or of a cue.
using EventArg = std::variant<std::monostate, bool, std::int64_t, double, std::string, Handle<Object>>;

enum class ArgKind : std::uint8_t { None, Bool, Int, Float, String, Object };
const char* argKindName(ArgKind kind);

/// Maps references inside a cloned hierarchy to their clones (identity for outside references).
struct CopyContext {
  FunctionRef<Object*(Object*)> remap;
};

struct ValueCodec;

/// The structure of a value type, for tools that walk content by its tables (`zoq check`, `zoq types`,
/// `zoq schema`). Members that do not apply are null.
struct ValueShape {
  /// Lists: the items' codec, the count and the item at an index.
  const ValueCodec* (*item)() = nullptr;
  std::size_t (*size)(const void*) = nullptr;
  const void* (*at)(const void*, std::size_t) = nullptr;
  /// Records: their type. References and owned objects: the declared type of what they hold.
  const TypeInfo& (*type)() = nullptr;
  /// References and owned objects: the object held (null for none).
  const Object* (*object)(const void*) = nullptr;
  /// Enumerations with names: the names, in declaration order.
  std::span<const std::string_view> (*names)() = nullptr;
};

/// Type-erased operations on one C++ value type.
struct ValueCodec {
  const char* kind;
  void (*read)(ReadContext&, const JsonElement&, void*);
  void (*write)(WriteContext&, JsonWriter&, const void*);
  void (*copy)(const CopyContext&, void*, const void*);
  ValueShape shape = {};
};

struct FieldInfo {
  std::string name;
  const ValueCodec* codec = nullptr;
  /// Address of the field inside an instance (an `Object*` for object types, the record itself
  /// for records).
  void* (*access)(void*) = nullptr;
};

struct MethodInfo {
  std::string name;
  ArgKind arg = ArgKind::None;
  /// Calls the operation; throws Error when the argument does not convert.
  void (*invoke)(Object&, const EventArg&) = nullptr;
};

/// Bit flags of the per-frame hooks a component class overrides.
enum HookFlags : std::uint32_t {
  kHookUpdate = 1u << 0,
  kHookLateUpdate = 1u << 1,
  kHookGUI = 1u << 2,
};

class TypeInfo {
public:
  TypeInfo(std::string name, const TypeInfo* base, TypeKind kind);

  /// Fully qualified name ("zoq::Transform", "zoq::game::LevelManager").
  [[nodiscard]] const std::string& name() const { return name_; }
  /// Name without namespaces ("Transform").
  [[nodiscard]] const std::string& shortName() const { return shortName_; }
  [[nodiscard]] const TypeInfo* base() const { return base_; }
  [[nodiscard]] TypeKind kind() const { return kind_; }
  /// Registration order; update lists run type groups in this order.
  [[nodiscard]] std::uint32_t index() const { return index_; }
  [[nodiscard]] std::uint32_t hooks() const { return hooks_; }

  [[nodiscard]] bool isA(const TypeInfo& other) const;
  [[nodiscard]] bool isComponent() const { return kind_ == TypeKind::Component; }
  [[nodiscard]] bool isAsset() const { return kind_ == TypeKind::Asset; }

  /// Fields declared by this class only, in declaration order.
  [[nodiscard]] std::span<const FieldInfo> ownFields() const { return fields_; }
  [[nodiscard]] std::span<const MethodInfo> ownMethods() const { return methods_; }
  /// Field by persisted name, searching base classes too.
  [[nodiscard]] const FieldInfo* findField(std::string_view name) const;
  [[nodiscard]] const MethodInfo* findMethod(std::string_view name) const;
  /// Every field, base classes first.
  void forEachField(FunctionRef<void(const FieldInfo&)> visit) const;

  /// A new default instance, or null for abstract types and records.
  [[nodiscard]] std::unique_ptr<Object> create() const;
  [[nodiscard]] bool creatable() const { return factory_ != nullptr; }
  /// A record type's default value (null for other types), for tools that show defaults.
  [[nodiscard]] std::shared_ptr<void> createRecord() const {
    return recordFactory_ == nullptr ? nullptr : recordFactory_();
  }

  // Building (used by TypeBuilder).
  void addField(FieldInfo field) { fields_.push_back(std::move(field)); }
  void addMethod(MethodInfo method) { methods_.push_back(std::move(method)); }
  void setFactory(std::unique_ptr<Object> (*factory)()) { factory_ = factory; }
  void setRecordFactory(std::shared_ptr<void> (*factory)()) { recordFactory_ = factory; }
  void setHooks(std::uint32_t hooks) { hooks_ = hooks; }

private:
  std::string name_;
  std::string shortName_;
  const TypeInfo* base_;
  TypeKind kind_;
  std::uint32_t index_;
  std::uint32_t hooks_ = 0;
  std::vector<FieldInfo> fields_;
  std::vector<MethodInfo> methods_;
  std::unique_ptr<Object> (*factory_)() = nullptr;
  std::shared_ptr<void> (*recordFactory_)() = nullptr;
};

/// Name → type look-up over every registered type.
class TypeRegistry {
public:
  static void add(const TypeInfo& type);
  /// By fully qualified name, or by short name when exactly one type has it.
  static const TypeInfo* find(std::string_view name);
  static std::span<const TypeInfo* const> all();
};

/// Reads every member of a JSON object into reflected fields; unknown members are content errors
/// unless listed in `ignored`.
void readFields(ReadContext& context, const JsonElement& object, const TypeInfo& type, void* instance,
                std::span<const std::string_view> ignored = {});
/// Writes every reflected field as members of the currently open JSON object.
void writeFields(WriteContext& context, JsonWriter& writer, const TypeInfo& type, const void* instance);
/// Copies every reflected field from `source` to `target` (same type).
void copyFields(const CopyContext& context, const TypeInfo& type, void* target, const void* source);

/// Calls a reflected operation by name. Throws Error when it is missing or the argument is wrong.
void invokeMethod(Object& target, std::string_view name, const EventArg& arg);

// ---------------------------------------------------------------------------------------------
// Value codecs.

/// Enumerations get names with ZOQ_ENUM_NAMES beside the enum (same namespace); otherwise they are
/// written as integers. Files may give either the name or the integer.
#define ZOQ_ENUM_NAMES(Enum, ...)                                                                  \
  [[maybe_unused]] inline constexpr auto zoqEnumNames(Enum) {                                      \
    return std::to_array<std::pair<Enum, std::string_view>>({__VA_ARGS__});                        \
  }

template <class E>
concept NamedEnum = requires(E e) { zoqEnumNames(e); };

template <class V, class Enable = void>
struct Codec; // specialised below; each provides read, write and copy

namespace detail {
[[noreturn]] void failEnum(ReadContext& context, std::string_view text);
Object* readReference(ReadContext& context, const JsonElement& value, const TypeInfo& target);
void writeReference(WriteContext& context, JsonWriter& writer, const Object* object);
/// The same for a field declared as a handle of `declared`: a component that the field would not
/// read back from its object's path alone is written {"object": path, "component": type}.
void writeReference(WriteContext& context, JsonWriter& writer, const Object* object, const TypeInfo& declared);
void readVector(ReadContext& context, const JsonElement& value, float* out, std::size_t count,
                std::size_t minimum);
void writeVector(JsonWriter& writer, const float* values, std::size_t count);
void readRecord(ReadContext& context, const JsonElement& value, const TypeInfo& type, void* record);
template <class T>
concept Record = requires { T::zoqIsRecord; };
template <class T>
concept ObjectType = std::is_base_of_v<Object, T>;

template <class T>
struct IsHandle : std::false_type {};
template <class T>
struct IsHandle<Handle<T>> : std::true_type {
  using Target = T;
};
template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {
  using Item = T;
};
} // namespace detail

template <class V>
const ValueCodec& codecOf();

namespace detail {
template <class T>
struct IsOwned : std::false_type {};
template <class T>
struct IsOwned<std::unique_ptr<T>> : std::true_type {
  using Target = T;
};

template <class V>
ValueShape shapeOf() {
  ValueShape shape;
  if constexpr (requires { Codec<V>::shape(); }) {
    shape = Codec<V>::shape(); // a codec of its own kind that holds a list, a record or an object
  } else if constexpr (IsVector<V>::value) {
    using Item = typename IsVector<V>::Item;
    shape.item = [] { return &codecOf<Item>(); };
    shape.size = [](const void* v) { return static_cast<const V*>(v)->size(); };
    shape.at = [](const void* v, std::size_t i) -> const void* { return &(*static_cast<const V*>(v))[i]; };
  } else if constexpr (IsHandle<V>::value) {
    using Target = typename IsHandle<V>::Target;
    shape.type = []() -> const TypeInfo& { return Target::staticType(); };
    shape.object = [](const void* v) -> const Object* { return static_cast<const V*>(v)->get(); };
  } else if constexpr (IsOwned<V>::value) {
    using Target = typename IsOwned<V>::Target;
    if constexpr (ObjectType<Target>) {
      shape.type = []() -> const TypeInfo& { return Target::staticType(); };
      shape.object = [](const void* v) -> const Object* { return static_cast<const V*>(v)->get(); };
    }
  } else if constexpr (Record<V>) {
    shape.type = []() -> const TypeInfo& { return V::staticType(); };
  } else if constexpr (std::is_enum_v<V>) {
    if constexpr (NamedEnum<V>) {
      shape.names = [] {
        static const auto names = [] {
          std::vector<std::string_view> list;
          for (const auto& entry : zoqEnumNames(V{})) list.push_back(entry.second);
          return list;
        }();
        return std::span<const std::string_view>(names);
      };
    }
  }
  return shape;
}
} // namespace detail

template <class V>
const ValueCodec& codecOf() {
  static const ValueCodec codec{
      Codec<V>::kind,
      [](ReadContext& c, const JsonElement& e, void* v) { Codec<V>::read(c, e, *static_cast<V*>(v)); },
      [](WriteContext& c, JsonWriter& w, const void* v) { Codec<V>::write(c, w, *static_cast<const V*>(v)); },
      [](const CopyContext& c, void* d, const void* s) {
        Codec<V>::copy(c, *static_cast<V*>(d), *static_cast<const V*>(s));
      },
      detail::shapeOf<V>()};
  return codec;
}

template <class V>
struct PlainCopy {
  static void copy(const CopyContext&, V& target, const V& source) { target = source; }
};

template <>
struct Codec<bool> : PlainCopy<bool> {
  static constexpr const char* kind = "bool";
  static void read(ReadContext& c, const JsonElement& e, bool& v) { v = json::readBool(c, e); }
  static void write(WriteContext&, JsonWriter& w, const bool& v) { w.value(v); }
};

template <class I>
  requires(std::is_integral_v<I> && !std::is_same_v<I, bool>)
struct Codec<I> : PlainCopy<I> {
  static constexpr const char* kind = "int";
  static void read(ReadContext& c, const JsonElement& e, I& v) {
    const std::int64_t raw = json::readInt(c, e);
    if (!std::in_range<I>(raw)) c.fail("integer " + std::to_string(raw) + " is out of range");
    v = static_cast<I>(raw);
  }
  static void write(WriteContext&, JsonWriter& w, const I& v) { w.value(static_cast<std::int64_t>(v)); }
};

template <>
struct Codec<float> : PlainCopy<float> {
  static constexpr const char* kind = "float";
  static void read(ReadContext& c, const JsonElement& e, float& v) { v = json::readFloat(c, e); }
  static void write(WriteContext&, JsonWriter& w, const float& v) { w.value(v); }
};

template <>
struct Codec<double> : PlainCopy<double> {
  static constexpr const char* kind = "float";
  static void read(ReadContext& c, const JsonElement& e, double& v) { v = json::readNumber(c, e); }
  static void write(WriteContext&, JsonWriter& w, const double& v) { w.value(v); }
};

template <>
struct Codec<std::string> : PlainCopy<std::string> {
  static constexpr const char* kind = "string";
  static void read(ReadContext& c, const JsonElement& e, std::string& v) { v = json::readString(c, e); }
  static void write(WriteContext&, JsonWriter& w, const std::string& v) { w.value(v); }
};

template <class E>
  requires std::is_enum_v<E>
struct Codec<E> : PlainCopy<E> {
  static constexpr const char* kind = "enum";
  static void read(ReadContext& c, const JsonElement& e, E& v) {
    if constexpr (NamedEnum<E>) {
      if (json::kindOf(e) == json::Kind::String) {
        const std::string_view text = json::readStringView(c, e);
        for (const auto& [value, name] : zoqEnumNames(E{})) {
          if (name == text) {
            v = value;
            return;
          }
        }
        detail::failEnum(c, text);
      }
    }
    using U = std::underlying_type_t<E>;
    U raw{};
    Codec<U>::read(c, e, raw);
    v = static_cast<E>(raw);
  }
  static void write(WriteContext& c, JsonWriter& w, const E& v) {
    if constexpr (NamedEnum<E>) {
      for (const auto& [value, name] : zoqEnumNames(E{})) {
        if (value == v) {
          w.value(name);
          return;
        }
      }
    }
    Codec<std::underlying_type_t<E>>::write(c, w, static_cast<std::underlying_type_t<E>>(v));
  }
};

template <glm::length_t N>
struct Codec<glm::vec<N, float, glm::defaultp>> : PlainCopy<glm::vec<N, float, glm::defaultp>> {
  static constexpr const char* kind = "vector";
  using V = glm::vec<N, float, glm::defaultp>;
  static void read(ReadContext& c, const JsonElement& e, V& v) {
    detail::readVector(c, e, &v[0], static_cast<std::size_t>(N), static_cast<std::size_t>(N));
  }
  static void write(WriteContext&, JsonWriter& w, const V& v) {
    detail::writeVector(w, &v[0], static_cast<std::size_t>(N));
  }
};

/// Quaternions are written [x, y, z, w].
template <>
struct Codec<Quaternion> : PlainCopy<Quaternion> {
  static constexpr const char* kind = "quaternion";
  static void read(ReadContext& c, const JsonElement& e, Quaternion& q) {
    float xyzw[4]{};
    detail::readVector(c, e, xyzw, 4, 4);
    q = Quaternion(xyzw[3], xyzw[0], xyzw[1], xyzw[2]);
  }
  static void write(WriteContext&, JsonWriter& w, const Quaternion& q) {
    const float xyzw[4]{q.x, q.y, q.z, q.w};
    detail::writeVector(w, xyzw, 4);
  }
};

/// Colours are written [r, g, b, a]; alpha may be left out (1).
template <>
struct Codec<Color> : PlainCopy<Color> {
  static constexpr const char* kind = "color";
  static void read(ReadContext& c, const JsonElement& e, Color& v) {
    float rgba[4]{0.0f, 0.0f, 0.0f, 1.0f};
    detail::readVector(c, e, rgba, 4, 3);
    v = Color{rgba[0], rgba[1], rgba[2], rgba[3]};
  }
  static void write(WriteContext&, JsonWriter& w, const Color& v) {
    const float rgba[4]{v.r, v.g, v.b, v.a};
    detail::writeVector(w, rgba, 4);
  }
};

template <class V>
  requires detail::IsVector<V>::value
struct Codec<V> {
  using Item = typename detail::IsVector<V>::Item;
  static constexpr const char* kind = "list";
  static void read(ReadContext& c, const JsonElement& e, V& v) {
    json::readArray(
        c, e,
        [&](std::size_t n) {
          v.clear();
          v.resize(n); // default-constructed: items may be move-only
        },
        [&](std::size_t i, const JsonElement& item) { Codec<Item>::read(c, item, v[i]); });
  }
  static void write(WriteContext& c, JsonWriter& w, const V& v) {
    w.beginArray();
    for (const Item& item : v) Codec<Item>::write(c, w, item);
    w.endArray();
  }
  static void copy(const CopyContext& c, V& target, const V& source) {
    target.clear();
    target.resize(source.size());
    for (std::size_t i = 0; i < source.size(); ++i) Codec<Item>::copy(c, target[i], source[i]);
  }
};

/// References: a scene path ("/Root/Child") for scene objects and components (the first component
/// of the field's type on that object), a project-relative path for assets and templates, or null.
template <class H>
  requires detail::IsHandle<H>::value
struct Codec<H> {
  using Target = typename detail::IsHandle<H>::Target;
  static constexpr const char* kind = "reference";
  static void read(ReadContext& c, const JsonElement& e, H& v) {
    v = static_cast<Target*>(detail::readReference(c, e, Target::staticType()));
  }
  static void write(WriteContext& c, JsonWriter& w, const H& v) {
    detail::writeReference(c, w, v.get(), Target::staticType());
  }
  static void copy(const CopyContext& c, H& target, const H& source) {
    Object* object = source.get();
    target = object == nullptr ? nullptr : static_cast<Target*>(c.remap(object));
  }
};

template <class R>
  requires detail::Record<R>
struct Codec<R> {
  static constexpr const char* kind = "record";
  static void read(ReadContext& c, const JsonElement& e, R& v) { detail::readRecord(c, e, R::staticType(), &v); }
  static void write(WriteContext& c, JsonWriter& w, const R& v) {
    w.beginObject();
    writeFields(c, w, R::staticType(), &v);
    w.endObject();
  }
  static void copy(const CopyContext& c, R& target, const R& source) {
    copyFields(c, R::staticType(), &target, &source);
  }
};

namespace detail {
std::unique_ptr<Object> readOwnedObject(ReadContext& context, const JsonElement& value, const TypeInfo& base);
void writeOwnedObject(WriteContext& context, JsonWriter& writer, const Object* object);
std::unique_ptr<Object> copyOwnedObject(const CopyContext& context, const Object* object);
} // namespace detail

/// An engine object owned by the field (a timeline's tracks, a clip's asset): written as
/// {"type": "TypeName", "name": "...", ...its reflected fields...}; "type" may name any creatable type
/// derived from T. null leaves it empty.
template <class T>
  requires detail::ObjectType<T>
struct Codec<std::unique_ptr<T>> {
  static constexpr const char* kind = "object";
  static void read(ReadContext& c, const JsonElement& e, std::unique_ptr<T>& v) {
    v.reset(static_cast<T*>(detail::readOwnedObject(c, e, T::staticType()).release()));
  }
  static void write(WriteContext& c, JsonWriter& w, const std::unique_ptr<T>& v) {
    detail::writeOwnedObject(c, w, v.get());
  }
  static void copy(const CopyContext& c, std::unique_ptr<T>& target, const std::unique_ptr<T>& source) {
    target.reset(static_cast<T*>(detail::copyOwnedObject(c, source.get()).release()));
  }
};

// ---------------------------------------------------------------------------------------------
// Building type tables.

namespace detail {
template <class C>
std::uint32_t componentHookMask(); // defined in component.hpp, which every component's source includes

template <class C>
std::uint32_t hookMask() {
  if constexpr (requires { &C::update; }) {
    return componentHookMask<C>();
  } else {
    return 0;
  }
}

template <class M>
struct MemberTraits;
template <class Class, class Value>
struct MemberTraits<Value Class::*> {
  using ClassType = Class;
  using ValueType = Value;
};

template <class A>
using Bare = std::remove_cvref_t<A>;

template <class A>
constexpr ArgKind argKindOf() {
  using B = Bare<A>;
  if constexpr (std::is_same_v<B, bool>) return ArgKind::Bool;
  else if constexpr (std::is_integral_v<B> || std::is_enum_v<B>) return ArgKind::Int;
  else if constexpr (std::is_floating_point_v<B>) return ArgKind::Float;
  else if constexpr (std::is_same_v<B, std::string> || std::is_same_v<B, std::string_view>) return ArgKind::String;
  else return ArgKind::Object;
}

[[noreturn]] void failArgument(const EventArg& arg, ArgKind expected);
const TypeInfo& objectTypeInfo();

template <class A>
Bare<A> convertArg(const EventArg& arg) {
  using B = Bare<A>;
  if constexpr (std::is_same_v<B, bool>) {
    if (const auto* b = std::get_if<bool>(&arg)) return *b;
    failArgument(arg, ArgKind::Bool);
  } else if constexpr (std::is_integral_v<B> || std::is_enum_v<B>) {
    if (const auto* i = std::get_if<std::int64_t>(&arg)) return static_cast<B>(*i);
    failArgument(arg, ArgKind::Int);
  } else if constexpr (std::is_floating_point_v<B>) {
    if (const auto* d = std::get_if<double>(&arg)) return static_cast<B>(*d);
    if (const auto* i = std::get_if<std::int64_t>(&arg)) return static_cast<B>(*i);
    failArgument(arg, ArgKind::Float);
  } else if constexpr (std::is_same_v<B, std::string> || std::is_same_v<B, std::string_view>) {
    if (const auto* s = std::get_if<std::string>(&arg)) return B(*s);
    failArgument(arg, ArgKind::String);
  } else if constexpr (std::is_pointer_v<B>) {
    using T = std::remove_cv_t<std::remove_pointer_t<B>>;
    if (const auto* h = std::get_if<Handle<Object>>(&arg)) return objectCast<T>(h->get());
    if (std::holds_alternative<std::monostate>(arg)) return nullptr;
    failArgument(arg, ArgKind::Object);
  } else {
    static_assert(IsHandle<B>::value, "unsupported operation argument type");
    using T = typename IsHandle<B>::Target;
    if (const auto* h = std::get_if<Handle<Object>>(&arg)) return B(objectCast<T>(h->get()));
    if (std::holds_alternative<std::monostate>(arg)) return B();
    failArgument(arg, ArgKind::Object);
  }
}

template <auto Fn>
struct MethodTraits;
template <class C, class R, R (C::*Fn)()>
struct MethodTraits<Fn> {
  static constexpr ArgKind arg = ArgKind::None;
  static void invoke(Object& self, const EventArg&) { (static_cast<C&>(self).*Fn)(); }
};
template <class C, class R, class A, R (C::*Fn)(A)>
struct MethodTraits<Fn> {
  static constexpr ArgKind arg = argKindOf<A>();
  static void invoke(Object& self, const EventArg& value) { (static_cast<C&>(self).*Fn)(convertArg<A>(value)); }
};
} // namespace detail

template <class C>
class TypeBuilder {
public:
  explicit TypeBuilder(TypeInfo& type) : type_(type) {}

  template <auto Member>
  TypeBuilder& field(std::string name) {
    using Traits = detail::MemberTraits<decltype(Member)>;
    using Value = typename Traits::ValueType;
    type_.addField(FieldInfo{std::move(name), &codecOf<Value>(), [](void* instance) -> void* {
                               if constexpr (detail::ObjectType<C>) {
                                 return &(static_cast<C*>(static_cast<Object*>(instance))->*Member);
                               } else {
                                 return &(static_cast<C*>(instance)->*Member);
                               }
                             }});
    return *this;
  }

  template <auto Fn>
  TypeBuilder& method(std::string name) {
    static_assert(detail::ObjectType<C>, "only engine objects have callable operations");
    type_.addMethod(MethodInfo{std::move(name), detail::MethodTraits<Fn>::arg, &detail::MethodTraits<Fn>::invoke});
    return *this;
  }

  static const TypeInfo& build(const char* name, const TypeInfo* base, TypeKind kind, void (*describe)(TypeBuilder&)) {
    auto* type = new TypeInfo(name, base, kind); // lives for the process, like the class itself
    if constexpr (detail::ObjectType<C>) {
      if constexpr (!std::is_abstract_v<C> && std::is_default_constructible_v<C>) {
        type->setFactory([]() -> std::unique_ptr<Object> { return std::make_unique<C>(); });
      }
      type->setHooks(detail::hookMask<C>());
    } else if constexpr (std::is_default_constructible_v<C>) {
      type->setRecordFactory([]() -> std::shared_ptr<void> { return std::make_shared<C>(); });
    }
    TypeBuilder builder(*type);
    describe(builder);
    TypeRegistry::add(*type);
    return *type;
  }

private:
  TypeInfo& type_;
};

template <class T>
T* objectCast(Object* object) {
  if (object == nullptr) return nullptr;
  if constexpr (std::is_same_v<T, Object>) {
    return object;
  } else {
    return object->type().isA(T::staticType()) ? static_cast<T*>(object) : nullptr;
  }
}

} // namespace zoq

/// Inside a class derived from an engine object: declares its reflected type.
#define ZOQ_OBJECT(Class, Base)                                                                    \
public:                                                                                            \
  using Super = Base;                                                                              \
  static const ::zoq::TypeInfo& staticType();                                                      \
  [[nodiscard]] const ::zoq::TypeInfo& type() const override { return staticType(); }              \
  /* A member, so the table may name private fields. */                                            \
  static void zoqDescribe(::zoq::TypeBuilder<Class>& t);                                           \
                                                                                                   \
private:

/// Inside a plain record struct: declares its reflected type.
#define ZOQ_RECORD(Class)                                                                          \
  static constexpr bool zoqIsRecord = true;                                                        \
  static const ::zoq::TypeInfo& staticType();                                                      \
  static void zoqDescribe(::zoq::TypeBuilder<Class>& t);

/// At namespace scope in a source file: defines the table of an object class. Follow it with a
/// block that fills `t`.
#define ZOQ_DEFINE_TYPE(Class, QualifiedName)                                                      \
  const ::zoq::TypeInfo& Class::staticType() {                                                     \
    static const ::zoq::TypeInfo& type = ::zoq::TypeBuilder<Class>::build(                         \
        QualifiedName, &Class::Super::staticType(), Class::Super::staticType().kind(), &Class::zoqDescribe); \
    return type;                                                                                   \
  }                                                                                                \
  void Class::zoqDescribe([[maybe_unused]] ::zoq::TypeBuilder<Class>& t)

/// The same for a root class whose kind differs from its base's (Component, GameObject, Asset).
#define ZOQ_DEFINE_ROOT_TYPE(Class, QualifiedName, Kind)                                           \
  const ::zoq::TypeInfo& Class::staticType() {                                                     \
    static const ::zoq::TypeInfo& type = ::zoq::TypeBuilder<Class>::build(                         \
        QualifiedName, &Class::Super::staticType(), Kind, &Class::zoqDescribe);                    \
    return type;                                                                                   \
  }                                                                                                \
  void Class::zoqDescribe([[maybe_unused]] ::zoq::TypeBuilder<Class>& t)

#define ZOQ_DEFINE_RECORD(Class, QualifiedName)                                                    \
  const ::zoq::TypeInfo& Class::staticType() {                                                     \
    static const ::zoq::TypeInfo& type = ::zoq::TypeBuilder<Class>::build(                         \
        QualifiedName, nullptr, ::zoq::TypeKind::Record, &Class::zoqDescribe);                     \
    return type;                                                                                   \
  }                                                                                                \
  void Class::zoqDescribe([[maybe_unused]] ::zoq::TypeBuilder<Class>& t)
