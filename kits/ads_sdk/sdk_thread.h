#pragma once
// The threads the simulated ad SDKs call back from, and the queues that bring work back to the
// main thread.
//
// An SdkThread runs timed tasks on the SDK clock, one at a time, in order of due time (ties in
// the order they were posted). The clock is either the wall clock (a windowed game: the thread
// wakes by itself when a task is due) or the frame clock (headless and scenario runs: tasks run
// only inside settle(), which the main thread calls once a frame after moving the clock on, and
// which returns when every task due by then has run), so a headless run delivers every callback
// at the same frame each time while the callbacks still run on the SDK's own thread.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace ads_sdk {

class SdkClock {
 public:
  enum class Mode { Frame, Wall };
  // Frames of 1/60 s do not add up exactly (30 of them make 0.49999...): a time this close
  // counts as reached, so a 0.5 s load lands on frame 30 as a player would count it.
  static constexpr double kSlack = 1e-6;
  explicit SdkClock(Mode mode);
  Mode mode() const { return mode_; }
  // Seconds since the clock was made.
  double now() const;
  // Frame mode: moves the clock on by dt (main thread). Wall mode: nothing.
  void advance(double dt);
  // The wall-clock instant at which the SDK clock reads `t` (wall mode).
  std::chrono::steady_clock::time_point wall_time_of(double t) const;

 private:
  Mode mode_;
  std::chrono::steady_clock::time_point start_;
  mutable std::mutex mutex_;
  double frame_now_ = 0;
};

class SdkThread {
 public:
  SdkThread(const SdkClock& clock, std::string name);
  ~SdkThread();  // drops tasks not yet run and joins
  SdkThread(const SdkThread&) = delete;
  SdkThread& operator=(const SdkThread&) = delete;

  // Runs `task` on this thread once the SDK clock reads `due` or later. Any thread.
  void post_at(double due, std::function<void()> task);
  void post(std::function<void()> task) { post_at(clock_.now(), std::move(task)); }
  // Lets the thread run every task due by now (including ones those tasks post) and blocks
  // until it has: in frame mode the only time tasks run at all. Main thread.
  void settle();
  // A task is running or due by now.
  bool has_due_task();
  bool on_this_thread() const { return std::this_thread::get_id() == thread_.get_id(); }
  const std::string& name() const { return name_; }

 private:
  struct Task {
    double due;
    uint64_t seq;
    std::function<void()> run;
  };
  void loop();
  // Due by `until`: the clock in wall mode, the time released by the last settle in frame mode.
  bool has_due_task_locked(double until) const;
  double runnable_until_locked() const;

  const SdkClock& clock_;
  std::string name_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::vector<Task> tasks_;  // kept sorted by (due, seq)
  uint64_t next_seq_ = 0;
  double released_ = -1;  // frame mode: tasks due by this time may run
  bool running_task_ = false;
  bool stop_ = false;
  std::thread thread_;
};

// Work handed to the main thread from any thread, run there in the order handed over.
class MainThreadQueue {
 public:
  void push(std::function<void()> action);
  // Main thread: runs the actions queued before this call (later ones wait for the next run).
  void run_pending();
  size_t size() const;

 private:
  mutable std::mutex mutex_;
  std::deque<std::function<void()>> actions_;
};

}  // namespace ads_sdk
