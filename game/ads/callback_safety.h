#pragma once
// Two small tools for the ad controllers, whose SDK callbacks arrive on the SDK's threads while
// the game reads the same state on the main thread.
#include <memory>
#include <mutex>
#include <utility>

namespace game {

// A reference to an SDK object shared between SDK callbacks and the main thread: read and
// written whole under a lock; take_if() is one exchange, so a dismissed ad is taken out once.
template <class T>
class SharedAdRef {
 public:
  std::shared_ptr<T> get() const {
    std::lock_guard lock(mutex_);
    return ptr_;
  }
  void set(std::shared_ptr<T> p) {
    std::lock_guard lock(mutex_);
    ptr_ = std::move(p);
  }
  std::shared_ptr<T> exchange(std::shared_ptr<T> p) {
    std::lock_guard lock(mutex_);
    std::swap(ptr_, p);
    return p;
  }
  // Empties the reference if it still holds `expected`; returns what was taken (or null).
  std::shared_ptr<T> take_if(const std::shared_ptr<T>& expected) {
    std::lock_guard lock(mutex_);
    if (!ptr_ || ptr_ != expected) return nullptr;
    return std::exchange(ptr_, nullptr);
  }
  explicit operator bool() const { return get() != nullptr; }

 private:
  mutable std::mutex mutex_;
  std::shared_ptr<T> ptr_;
};

// Keeps SDK callbacks from reaching a controller that is gone: every callback the controller
// hands to an SDK is wrapped, runs under the guard's lock only while the controller lives, and
// the controller's destructor waits for a callback under way to finish.
class CallbackGuard {
 public:
  CallbackGuard() : life_(std::make_shared<Life>()) {}
  ~CallbackGuard() { end(); }
  CallbackGuard(const CallbackGuard&) = delete;
  CallbackGuard& operator=(const CallbackGuard&) = delete;

  void end() {
    std::lock_guard lock(life_->mutex);
    life_->alive = false;
  }
  template <class F>
  auto wrap(F f) const {
    return [life = life_, f = std::move(f)](auto&&... args) {
      std::lock_guard lock(life->mutex);
      if (life->alive) f(std::forward<decltype(args)>(args)...);
    };
  }

 private:
  struct Life {
    std::recursive_mutex mutex;  // a wrapped action may run another wrapped one
    bool alive = true;
  };
  std::shared_ptr<Life> life_;
};

}  // namespace game
