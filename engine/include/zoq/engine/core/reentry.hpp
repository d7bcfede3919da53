#pragma once
// A bound on how deeply content can make the engine call back into itself.
//
// An event list may call an operation that invokes an event list, activation changes run hooks
// that may change activation again, and a message handler may send a message. Content can close
// such a chain into a loop (a button whose list activates that same button), which would
// otherwise recurse until the stack overflows. Every such path holds a ReentryGuard while it
// runs: past kMaxCallbackNesting levels the guard refuses, the refused step logs an error and is
// skipped, and every enclosing level stops its remaining work too, so a loop that fans out (a
// list of two calls that both re-enter it) cannot multiply into billions of calls on the way
// back. The run goes on with the next frame's work. See docs/limits.md.

#include <string>

namespace zoq {

/// Levels of event lists, activation changes and message deliveries that may run inside each other.
inline constexpr int kMaxCallbackNesting = 32;

class ReentryGuard {
public:
  /// Enters one level. `origin` names what runs ("scenes/Menu.json: /objects/0/components/1/OnActivate")
  /// and is kept by pointer for the guard's lifetime; it may be null.
  explicit ReentryGuard(const std::string* origin = nullptr);
  ~ReentryGuard();
  ReentryGuard(const ReentryGuard&) = delete;
  ReentryGuard& operator=(const ReentryGuard&) = delete;

  /// This level is past the limit: the caller does not do its work (an error is logged already).
  [[nodiscard]] bool refused() const { return refused_; }
  /// The limit was reached inside the current chain: callers stop their remaining work until the
  /// outermost level has returned.
  [[nodiscard]] static bool unwinding();
  /// Levels currently entered.
  [[nodiscard]] static int depth();

private:
  const std::string* outerOrigin_;
  bool refused_ = false;
};

} // namespace zoq
