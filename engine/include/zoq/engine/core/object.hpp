#pragma once
// Base of every engine object, and the safe handle that refers to one.
//
// A handle is a slot index plus a generation. Destroying an object bumps the generation of its slot,
// so every handle that still names it reads as absent (the engine's "fake null") and is never
// dereferenced. Handles are cheap to copy and may be kept across frames; raw pointers may not.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

namespace zoq {

class TypeInfo;

class Object {
public:
  Object();
  explicit Object(std::string name);
  virtual ~Object();
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  /// Reflected run-time type of this object.
  [[nodiscard]] virtual const TypeInfo& type() const = 0;
  /// Type information of the class itself (used by `ZOQ_OBJECT`).
  static const TypeInfo& staticType();

  [[nodiscard]] const std::string& name() const { return name_; }
  void setName(std::string name) {
    name_ = std::move(name);
    renamed();
  }

  /// Process-unique id, stable for the object's life; never reused within a world.
  [[nodiscard]] std::int32_t instanceId() const { return instanceId_; }

  /// The engine's textual form of an object: "name (type)".
  [[nodiscard]] std::string toString() const;

  /// True while the object has not been destroyed (destruction may be pending until end of frame).
  [[nodiscard]] bool isBeingDestroyed() const { return destroying_; }

  // Handle plumbing.
  [[nodiscard]] std::uint32_t handleSlot() const { return slot_; }
  [[nodiscard]] std::uint32_t handleGeneration() const { return generation_; }

  /// Restarts instance ids at 1 (called when a new world starts, so runs are reproducible).
  static void resetInstanceIds();

protected:
  void markDestroying() { destroying_ = true; }
  /// After every `setName`: lets an object tell whatever keeps it by name.
  virtual void renamed() {}
  friend class World;

private:
  std::string name_;
  std::int32_t instanceId_ = 0;
  std::uint32_t slot_ = 0;
  std::uint32_t generation_ = 0;
  bool destroying_ = false;
};

namespace detail {
struct HandleSlot {
  Object* object = nullptr;
  std::uint32_t generation = 1;
};
/// Where the handle table's slots are now, kept current by the table as it grows. Look-ups read it
/// inline: a handle is read several times per component per frame, and a call per read cost
/// more than the read itself.
struct HandleTableView {
  const HandleSlot* slots = nullptr;
  std::size_t size = 0;
};
inline HandleTableView handleTableView;

/// Live object for a (slot, generation) pair, or null when it was destroyed.
inline Object* lookupHandle(std::uint32_t slot, std::uint32_t generation) noexcept {
  const HandleTableView view = handleTableView;
  if (slot >= view.size) return nullptr;
  const HandleSlot& s = view.slots[slot];
  return s.generation == generation ? s.object : nullptr;
}
/// Asks for the table entry of `slot` ahead of a look-up.
inline void prefetchHandle(std::uint32_t slot) noexcept {
  const HandleTableView view = handleTableView;
  if (slot < view.size) __builtin_prefetch(view.slots + slot);
}
} // namespace detail

/// Safe reference to an engine object. Reads as null once the object is destroyed.
template <class T>
class Handle {
public:
  Handle() = default;
  Handle(std::nullptr_t) {} // NOLINT(google-explicit-constructor)
  Handle(T* object) // NOLINT(google-explicit-constructor)
  {
    if (object != nullptr) {
      slot_ = object->handleSlot();
      generation_ = object->handleGeneration();
    }
  }
  template <class U>
    requires std::is_convertible_v<U*, T*>
  Handle(const Handle<U>& other) // NOLINT(google-explicit-constructor)
      : Handle(static_cast<T*>(other.get())) {}

  /// The object, or null when the handle is empty or the object is gone.
  [[nodiscard]] T* get() const noexcept {
    if (generation_ == 0) return nullptr;
    return static_cast<T*>(detail::lookupHandle(slot_, generation_));
  }
  T* operator->() const noexcept { return get(); }
  T& operator*() const noexcept { return *get(); }
  explicit operator bool() const noexcept { return get() != nullptr; }

  /// Asks for what `get()` reads ahead of time, so that look-ups of many handles in a row overlap.
  void prefetch() const noexcept {
    if (generation_ != 0) detail::prefetchHandle(slot_);
  }

  /// True when the handle was set to an object at some point (alive or not).
  [[nodiscard]] bool wasAssigned() const noexcept { return generation_ != 0; }

  friend bool operator==(const Handle& a, const Handle& b) noexcept {
    // Two dead handles compare equal, as two nulls do.
    return a.get() == b.get();
  }
  friend bool operator==(const Handle& a, std::nullptr_t) noexcept { return a.get() == nullptr; }

private:
  std::uint32_t slot_ = 0;
  std::uint32_t generation_ = 0;
};

/// Downcast with a reflected type check; null when `object` is not a `T`.
template <class T>
T* objectCast(Object* object);

} // namespace zoq
