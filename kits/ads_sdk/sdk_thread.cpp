/*
 * Runs timed tasks on a dedicated thread and hands work back to the main thread. A posted task is
 * filed by due time; loop() takes the front one off, runs it with the mutex released and looks
 * again. In frame mode loop() goes only as far as released_, which settle() sets for the length of
 * its wait; in wall mode it sleeps until the front task is due. MainThreadQueue is the way back:
 * other threads push, the main thread drains.
 */
#include "kits/ads_sdk/sdk_thread.h"

#include <algorithm>

#include "engine/core/log.h"

namespace ads_sdk {

SdkClock::SdkClock(Mode mode) : mode_(mode), start_(std::chrono::steady_clock::now()) {}

double SdkClock::now() const {
  if (mode_ == Mode::Wall)
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  std::lock_guard lock(mutex_);
  return frame_now_;
}

void SdkClock::advance(double dt) {
  // Written as !(dt > 0) so that NaN is turned away along with zero and negative steps: frame time
  // never runs backwards.
  if (mode_ != Mode::Frame || !(dt > 0)) return;
  std::lock_guard lock(mutex_);
  frame_now_ += dt;
}

std::chrono::steady_clock::time_point SdkClock::wall_time_of(double t) const {
  return start_ + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                      std::chrono::duration<double>(t));
}

SdkThread::SdkThread(const SdkClock& clock, std::string name)
    : clock_(clock), name_(std::move(name)), thread_([this] { loop(); }) {}

SdkThread::~SdkThread() {
  {
    std::lock_guard lock(mutex_);
    // Set under the mutex, so loop() cannot miss it between testing stop_ and going to sleep. A
    // task already running still finishes before join() returns.
    stop_ = true;
    tasks_.clear();
  }
  wake_.notify_all();
  thread_.join();
}

void SdkThread::post_at(double due, std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    if (stop_) return;
    Task t{due, next_seq_++, std::move(task)};
    // With tasks due at 1.0 (seq 0) and 2.0 (seq 1), a new one due at 1.0 gets seq 2 and lands
    // between them.
    auto at = std::upper_bound(tasks_.begin(), tasks_.end(), t, [](const Task& a, const Task& b) {
      return a.due < b.due || (a.due == b.due && a.seq < b.seq);
    });
    tasks_.insert(at, std::move(t));
  }
  wake_.notify_all();
}

bool SdkThread::has_due_task_locked(double until) const {
  return !tasks_.empty() && tasks_.front().due <= until + SdkClock::kSlack;
}

double SdkThread::runnable_until_locked() const {
  return clock_.mode() == SdkClock::Mode::Wall ? clock_.now() : released_;
}

bool SdkThread::has_due_task() {
  std::lock_guard lock(mutex_);
  // Asks the clock, not released_, which is back at -1 once settle() returns and would hide work
  // posted since then in frame mode.
  return running_task_ || has_due_task_locked(clock_.now());
}

void SdkThread::settle() {
  std::unique_lock lock(mutex_);
  released_ = clock_.now();
  // Woken only for work: a wake-up with nothing due costs two thread switches every frame,
  // which on one core was a tenth of a headless level's time.
  if (has_due_task_locked(runnable_until_locked())) wake_.notify_all();
  idle_.wait(lock, [this] {
    return stop_ || (!running_task_ && !has_due_task_locked(runnable_until_locked()));
  });
  // Until the next settle nothing runs, also what the main thread posts for "now" meanwhile.
  released_ = -1;
}

void SdkThread::loop() {
  std::unique_lock lock(mutex_);
  while (!stop_) {
    if (!has_due_task_locked(runnable_until_locked())) {
      idle_.notify_all();
      if (clock_.mode() == SdkClock::Mode::Wall && !tasks_.empty())
        wake_.wait_until(lock, clock_.wall_time_of(tasks_.front().due));
      else
        wake_.wait(lock);
      continue;
    }
    Task t = std::move(tasks_.front());
    tasks_.erase(tasks_.begin());
    // Set under the same lock that took the task off the list, so settle() cannot find the list
    // empty and return while the task has yet to run.
    running_task_ = true;
    lock.unlock();
    try {
      t.run();
    } catch (const std::exception& e) {
      engine::log::infof("{}: a callback failed: {}", name_, e.what());
    }
    t.run = nullptr;  // whatever the task holds goes on this thread, outside the lock
    lock.lock();
    running_task_ = false;
  }
  idle_.notify_all();
}

void MainThreadQueue::push(std::function<void()> action) {
  std::lock_guard lock(mutex_);
  actions_.push_back(std::move(action));
}

void MainThreadQueue::run_pending() {
  std::deque<std::function<void()>> batch;
  {
    std::lock_guard lock(mutex_);
    // Swapped out so that the actions run without the mutex and can push more without deadlock.
    batch.swap(actions_);
  }
  for (auto& action : batch) {
    try {
      action();
    } catch (const std::exception& e) {
      engine::log::infof("an ad action on the main thread failed: {}", e.what());
    }
  }
}

size_t MainThreadQueue::size() const {
  std::lock_guard lock(mutex_);
  return actions_.size();
}

}  // namespace ads_sdk
