#pragma once
// Routines spread over frames, as C++20 coroutines owned by a component.
//
//   Routine Fade::run() {
//     co_await WaitSeconds{0.5};      // game time
//     while (alpha < 1) { alpha += 0.1f; co_await NextFrame{}; }
//     co_await EndOfFrame{};
//   }
//   startRoutine(run());
//
// A started routine runs at once up to its first wait. Next-frame and timed waits resume in the
// frame's routine phase; end-of-frame waits resume at the end of the frame. A routine stops when
// its owner is deactivated or destroyed, or when stopped by hand. An exception thrown inside one
// ends that routine only and is logged as an error (content errors still end the run).

#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <utility>

namespace zoq {

class AsyncOperation;

enum class WaitKind : std::uint8_t { None, NextFrame, Seconds, EndOfFrame, Until, Operation };

class Routine {
public:
  struct promise_type {
    WaitKind wait = WaitKind::None;
    double wakeTime = 0.0;
    std::int64_t queuedFrame = 0;
    std::function<bool()> until;
    std::shared_ptr<AsyncOperation> operation;
    std::exception_ptr error;

    Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() noexcept {}
    void unhandled_exception() noexcept { error = std::current_exception(); }
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle handle) : handle_(handle) {}
  Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
  Routine& operator=(Routine&& other) noexcept {
    if (this != &other) {
      reset();
      handle_ = std::exchange(other.handle_, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() { reset(); }

  /// Hands the coroutine over (to the scheduler).
  Handle release() { return std::exchange(handle_, {}); }
  [[nodiscard]] bool valid() const { return static_cast<bool>(handle_); }

private:
  void reset() {
    if (handle_) handle_.destroy();
    handle_ = {};
  }
  Handle handle_;
};

/// Id of a started routine; 0 is none.
struct RoutineId {
  std::uint64_t value = 0;
  explicit operator bool() const { return value != 0; }
  friend bool operator==(RoutineId, RoutineId) = default;
};

namespace detail {
std::int64_t currentFrameForRoutines();
double currentTimeForRoutines();

/// Base of the waits: each is its own awaiter (no separate awaiter object is made, which keeps the
/// coroutine frame free of extra temporaries).
struct WaitBase {
  static bool await_ready() noexcept { return false; }
  static void await_resume() noexcept {}
};
} // namespace detail

/// Resume in the next frame's routine phase.
struct NextFrame : detail::WaitBase {
  static void await_suspend(Routine::Handle handle) {
    auto& p = handle.promise();
    p.wait = WaitKind::NextFrame;
    p.queuedFrame = detail::currentFrameForRoutines();
  }
};

/// Resume in the routine phase of the first frame whose game time is at least now + seconds.
struct WaitSeconds : detail::WaitBase {
  explicit WaitSeconds(double s) : seconds(s) {}
  double seconds = 0.0;
  void await_suspend(Routine::Handle handle) const {
    auto& p = handle.promise();
    p.wait = WaitKind::Seconds;
    p.wakeTime = detail::currentTimeForRoutines() + seconds;
    p.queuedFrame = detail::currentFrameForRoutines();
  }
};

/// Resume at the end of the current frame (after drawing).
struct EndOfFrame : detail::WaitBase {
  static void await_suspend(Routine::Handle handle) {
    auto& p = handle.promise();
    p.wait = WaitKind::EndOfFrame;
    p.queuedFrame = detail::currentFrameForRoutines();
  }
};

/// Resume in the first routine phase (from the next frame on) where the predicate holds.
struct WaitUntil : detail::WaitBase {
  explicit WaitUntil(std::function<bool()> p) : predicate(std::move(p)) {}
  std::function<bool()> predicate;
  void await_suspend(Routine::Handle handle) const {
    auto& p = handle.promise();
    p.wait = WaitKind::Until;
    p.until = predicate;
    p.queuedFrame = detail::currentFrameForRoutines();
  }
};

/// Resume in the first routine phase after the operation is done.
struct WaitOperation : detail::WaitBase {
  explicit WaitOperation(std::shared_ptr<AsyncOperation> op) : operation(std::move(op)) {}
  std::shared_ptr<AsyncOperation> operation;
  void await_suspend(Routine::Handle handle) const {
    auto& p = handle.promise();
    p.wait = WaitKind::Operation;
    p.operation = operation;
    p.queuedFrame = detail::currentFrameForRoutines();
  }
};

} // namespace zoq
