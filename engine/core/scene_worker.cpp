#include "engine/core/scene_worker.h"

namespace engine {

SceneWorker::~SceneWorker() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  if (thread_.joinable()) thread_.join();
}

uint64_t SceneWorker::post(std::function<void()> task) {
  uint64_t number;
  {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
    number = ++posted_;
    if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
  }
  changed_.notify_all();
  return number;
}

void SceneWorker::wait_for(uint64_t task) {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return finished_ >= task; });
}

void SceneWorker::wait_idle() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return finished_ >= posted_; });
}

// Tasks catch their own errors (a load keeps its reason for the main thread to log).
void SceneWorker::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [&] { return stopping_ || !tasks_.empty(); });
    if (tasks_.empty()) return;  // stopping, and nothing left to do
    std::function<void()> task = std::move(tasks_.front());
    tasks_.pop_front();
    lock.unlock();
    task();
    task = nullptr;  // what it holds is freed here, on this thread, too
    lock.lock();
    ++finished_;
    changed_.notify_all();
  }
}

}  // namespace engine
