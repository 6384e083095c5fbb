#pragma once
// An SDK event that handlers attach to (`ad->on_ad_loaded.add(handler)`), raised from the
// SDK's own thread. Attaching and raising may happen on different threads.
#include <functional>
#include <mutex>
#include <vector>

namespace ads_sdk {

template <class... Args>
class SdkEvent {
 public:
  using Handler = std::function<void(Args...)>;
  void add(Handler h) {
    std::lock_guard lock(mutex_);
    handlers_.push_back(std::move(h));
  }
  void clear() {
    std::lock_guard lock(mutex_);
    handlers_.clear();
  }
  // Calls the handlers attached now, outside the lock (a handler may attach more).
  void raise(Args... args) const {
    std::vector<Handler> now;
    {
      std::lock_guard lock(mutex_);
      now = handlers_;
    }
    for (auto& h : now) h(args...);
  }

 private:
  mutable std::mutex mutex_;
  std::vector<Handler> handlers_;
};

}  // namespace ads_sdk
