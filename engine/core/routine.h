#pragma once
// Resumable routines on C++20 coroutines. A routine function returns Routine and waits with
//   co_await next_frame();        // after the next frame's update
//   co_await wait_seconds(s);     // scaled game time
//   co_await wait_realtime(s);    // unscaled time (keeps going while paused by time scale)
//   co_await next_fixed_step();   // after the next physics step
//   co_await wait_until(pred);    // checked once a frame after update
// Component::start_routine runs it to its first wait at once; the runtime resumes it later.
// A Routine can also be stepped by hand, each step running to the next wait, ignoring what it
// waits for (the editor's preview does this).
#include <exception>
#include <functional>
#include <utility>

#include "engine/core/coroutine.h"

namespace engine {

enum class WaitKind { None, NextFrame, Seconds, Realtime, FixedStep, Until };

struct WaitRequest {
  WaitKind kind = WaitKind::None;
  double seconds = 0;  // for Seconds / Realtime: length of the wait
  std::function<bool()> predicate;
};

class Routine {
 public:
  struct promise_type {
    WaitRequest wait;
    std::exception_ptr error;
    Routine get_return_object() {
      return Routine{coro::coroutine_handle<promise_type>::from_promise(*this)};
    }
    coro::suspend_always initial_suspend() noexcept { return {}; }
    coro::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { error = std::current_exception(); }
  };

  Routine() = default;
  explicit Routine(coro::coroutine_handle<promise_type> h) : handle_(h) {}
  Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      destroy();
      handle_ = std::exchange(o.handle_, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() { destroy(); }

  bool valid() const { return static_cast<bool>(handle_); }
  bool done() const { return !handle_ || handle_.done(); }
  // Runs to the next wait (or the end). Returns true while the routine has more to run.
  // An exception thrown inside the routine is rethrown here.
  bool step() {
    if (done()) return false;
    handle_.promise().wait = {};
    handle_.resume();
    if (auto e = handle_.promise().error) {
      handle_.promise().error = nullptr;
      std::rethrow_exception(e);
    }
    return !handle_.done();
  }
  const WaitRequest& wait() const { return handle_.promise().wait; }

 private:
  void destroy() {
    if (handle_) handle_.destroy();
    handle_ = {};
  }
  coro::coroutine_handle<promise_type> handle_;
};

struct WaitAwaitable {
  WaitRequest request;
  bool await_ready() const noexcept { return false; }
  void await_suspend(coro::coroutine_handle<Routine::promise_type> h) {
    h.promise().wait = std::move(request);
  }
  void await_resume() const noexcept {}
};

inline WaitAwaitable next_frame() { return {{WaitKind::NextFrame, 0, {}}}; }
inline WaitAwaitable wait_seconds(double s) { return {{WaitKind::Seconds, s, {}}}; }
inline WaitAwaitable wait_realtime(double s) { return {{WaitKind::Realtime, s, {}}}; }
inline WaitAwaitable next_fixed_step() { return {{WaitKind::FixedStep, 0, {}}}; }
inline WaitAwaitable wait_until(std::function<bool()> pred) {
  return {{WaitKind::Until, 0, std::move(pred)}};
}

// Identifies a started routine so that it can be stopped on its own.
struct RoutineHandle {
  uint64_t id = 0;
  explicit operator bool() const { return id != 0; }
};

}  // namespace engine
