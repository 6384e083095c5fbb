#pragma once
// One thread for the work a scene change hands off the main thread: reading and parsing the
// next scene's file, and freeing the parsed file once the scene is built. A single long-lived
// thread keeps that memory in one malloc arena: short-lived threads that overlapped each got
// an arena of their own, and each arena kept a parsed city's worth of pages resident.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace engine {

class SceneWorker {
 public:
  SceneWorker() = default;
  SceneWorker(const SceneWorker&) = delete;
  SceneWorker& operator=(const SceneWorker&) = delete;
  // Finishes the tasks already posted, then stops the thread.
  ~SceneWorker();

  // Runs the task on the worker thread after those posted before it (the thread starts with
  // the first task). Returns the task's number for wait_for().
  uint64_t post(std::function<void()> task);
  // Waits until the task with this number (and every one before it) has run.
  void wait_for(uint64_t task);
  // Waits until every task posted so far has run.
  void wait_idle();

 private:
  void run();

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::function<void()>> tasks_;
  uint64_t posted_ = 0;
  uint64_t finished_ = 0;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace engine
