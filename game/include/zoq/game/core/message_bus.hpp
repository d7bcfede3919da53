#pragma once
// A process-wide registry of message subscriptions keyed by message type.
//
//   MessageBus::Subscribe(Callback<OnPauseChapterMessage>(this, &Chapter::OnPauseChapter));
//   ...
//   MessageBus::UnSubscribe(Callback<OnPauseChapterMessage>(this, &Chapter::OnPauseChapter));
//
// A callback is a target object and one of its methods. Two callbacks are equal when they call the
// same method on the same object, so a callback built afresh in a clean-up removes the registration
// made earlier, and subscribing the same handler twice registers it once.
//
// The bus does not own or watch the targets: a subscriber unsubscribes itself before it goes away.

#include "zoq/game/core/message.hpp"

#include "zoq/engine/core/reentry.hpp"

#include <algorithm>
#include <array>
#include <concepts>
#include <cstring>
#include <memory>
#include <span>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace zoq::game {

/// A method of an object that takes a `T`.
template <class T>
class Callback {
public:
  Callback() = default;

  template <class C, class M>
    requires std::derived_from<C, M>
  Callback(C* target, void (M::*method)(const T&)) noexcept
      : target_(static_cast<M*>(target)), invoke_(&invokeMember<M, void (M::*)(const T&)>) {
    store(method);
  }

  template <class C, class M>
    requires std::derived_from<C, M>
  Callback(C* target, void (M::*method)(T)) noexcept
      : target_(static_cast<M*>(target)), invoke_(&invokeMember<M, void (M::*)(T)>) {
    store(method);
  }

  /// `Callback<T>::bind<&Chapter::OnPauseChapter>(chapter)`.
  template <auto Method, class C>
  static Callback bind(C& target) {
    return Callback(&target, Method);
  }

  void operator()(const T& message) const { invoke_(target_, method_, message); }
  explicit operator bool() const noexcept { return invoke_ != nullptr; }
  [[nodiscard]] const void* target() const noexcept { return target_; }

  /// Same target object and same method.
  friend bool operator==(const Callback& a, const Callback& b) noexcept {
    return a.target_ == b.target_ && a.invoke_ == b.invoke_ && a.method_ == b.method_;
  }

private:
  struct Probe {};
  // Member function pointers are two words whatever the class; the bytes of the pointer are its
  // identity (a virtual method is held as its vtable slot, so it compares equal however it is taken).
  using MethodBytes = std::array<unsigned char, sizeof(void (Probe::*)())>;
  using Invoker = void (*)(void*, const MethodBytes&, const T&);

  template <class P>
  void store(P method) noexcept {
    static_assert(sizeof(P) <= sizeof(MethodBytes), "unexpected member function pointer size");
    std::memcpy(method_.data(), &method, sizeof(P));
  }

  template <class M, class P>
  static void invokeMember(void* target, const MethodBytes& bytes, const T& message) {
    P method;
    std::memcpy(&method, bytes.data(), sizeof(P));
    (static_cast<M*>(target)->*method)(message);
  }

  void* target_ = nullptr;
  Invoker invoke_ = nullptr;
  MethodBytes method_{};
};

/// An ordered invocation list of callbacks taking a `T`.
template <class T>
class MulticastCallback {
public:
  void add(const Callback<T>& callback) { calls_.push_back(callback); }

  /// Removes the last occurrence of an equal callback. Returns false when there is none.
  bool remove(const Callback<T>& callback) {
    const auto found = std::find(calls_.rbegin(), calls_.rend(), callback);
    if (found == calls_.rend()) return false;
    calls_.erase(std::next(found).base());
    return true;
  }

  [[nodiscard]] bool empty() const noexcept { return calls_.empty(); }
  [[nodiscard]] std::size_t size() const noexcept { return calls_.size(); }
  [[nodiscard]] std::span<const Callback<T>> calls() const noexcept { return calls_; }

  /// Calls every callback in order. Callbacks added meanwhile wait for the next call; callbacks
  /// removed meanwhile are skipped, since their target may be gone by then.
  /// A handler that sends the message again nests one level deeper; a loop of them ends at the
  /// engine's nesting limit (zoq/engine/core/reentry.hpp).
  void operator()(const T& message) const {
    if (calls_.empty()) return;
    const ReentryGuard guard;
    if (guard.refused()) return;
    const std::vector<Callback<T>> snapshot = calls_;
    for (const Callback<T>& callback : snapshot) {
      if (ReentryGuard::unwinding()) break;
      if (std::find(calls_.begin(), calls_.end(), callback) != calls_.end()) callback(message);
    }
  }

private:
  std::vector<Callback<T>> calls_;
};

/// Lets one dictionary hold the dispatchers of every message type.
class IAbstractDispatcher {
public:
  virtual ~IAbstractDispatcher() = default;

protected:
  IAbstractDispatcher() = default;
  IAbstractDispatcher(const IAbstractDispatcher&) = default;
  IAbstractDispatcher& operator=(const IAbstractDispatcher&) = default;
};

/// The subscriptions of one message type.
template <class T>
class MessageDispatcher final : public IAbstractDispatcher {
public:
  /// The combined invocation list, in subscription order.
  MulticastCallback<T> listeners;
  /// One entry per subscription, used for the duplicate test.
  std::vector<Callback<T>> listenerReferences;

  /// Ignores a callback that is already registered.
  void AddListener(const Callback<T>& callback) {
    if (std::find(listenerReferences.begin(), listenerReferences.end(), callback) != listenerReferences.end())
      return;
    listeners.add(callback);
    listenerReferences.push_back(callback);
  }

  /// Removes an equal registration; one that is not registered changes nothing.
  void RemoveListener(const Callback<T>& callback) {
    listeners.remove(callback);
    const auto found = std::find(listenerReferences.begin(), listenerReferences.end(), callback);
    if (found != listenerReferences.end()) listenerReferences.erase(found);
  }
};

class MessageBus {
public:
  MessageBus() = delete;

  /// Dispatchers by message type. Entries are added on the first subscription and never removed.
  static std::unordered_map<std::type_index, std::unique_ptr<IAbstractDispatcher>>& subscribers();

  template <class T>
    requires std::derived_from<T, Message>
  static void Subscribe(const Callback<T>& callback) {
    auto& slot = subscribers()[std::type_index(typeid(T))];
    if (!slot) slot = std::make_unique<MessageDispatcher<T>>();
    static_cast<MessageDispatcher<T>&>(*slot).AddListener(callback);
  }

  template <class T>
    requires std::derived_from<T, Message>
  static void UnSubscribe(const Callback<T>& callback) {
    if (MessageDispatcher<T>* entry = dispatcher<T>()) entry->RemoveListener(callback);
  }

  /// Calls the listeners of the message's type in subscription order; nothing when there are none.
  template <class T>
    requires std::derived_from<T, Message>
  static void Publish(const T& message) {
    if (MessageDispatcher<T>* entry = dispatcher<T>()) entry->listeners(message);
  }

  /// The dispatcher of a message type, or null before its first subscription.
  template <class T>
    requires std::derived_from<T, Message>
  static MessageDispatcher<T>* dispatcher() {
    auto& all = subscribers();
    const auto found = all.find(std::type_index(typeid(T)));
    if (found == all.end() || !found->second) return nullptr;
    return static_cast<MessageDispatcher<T>*>(found->second.get());
  }
};

} // namespace zoq::game
