// The scene worker: the one thread that parses scene files for background loads and frees them
// after the swap. Everything it is given runs in order on the same thread (so the memory stays
// in one malloc arena), and nothing posted is dropped.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "engine/core/scene_worker.h"

namespace {

TEST(SceneWorker, RunsEveryTaskInOrderOnOneThreadAcrossIdleSpells) {
  engine::SceneWorker worker;
  std::mutex m;
  std::vector<int> order;
  std::set<std::thread::id> threads;
  auto task = [&](int n) {
    return [&, n] {
      std::lock_guard lock(m);
      order.push_back(n);
      threads.insert(std::this_thread::get_id());
    };
  };
  // A load, its release, then the next load after the worker sat idle.
  for (int round = 0; round < 3; ++round) {
    uint64_t load = worker.post(task(round * 2));
    worker.wait_for(load);
    {
      std::lock_guard lock(m);
      ASSERT_EQ(order.back(), round * 2) << "wait_for returned before its task ran";
    }
    worker.post(task(round * 2 + 1));
    worker.wait_idle();
  }
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4, 5}));
  ASSERT_EQ(threads.size(), 1u);
  EXPECT_NE(*threads.begin(), std::this_thread::get_id());
}

TEST(SceneWorker, WaitingForATaskWaitsForThoseBeforeItToo) {
  engine::SceneWorker worker;
  std::atomic<bool> release{false};
  std::atomic<int> ran{0};
  worker.post([&] {
    while (!release) std::this_thread::yield();
    ++ran;
  });
  uint64_t second = worker.post([&] { ++ran; });
  std::thread opener([&] { release = true; });
  worker.wait_for(second);
  EXPECT_EQ(ran, 2);
  opener.join();
}

TEST(SceneWorker, StoppingFinishesWhatWasPosted) {
  std::atomic<int> ran{0};
  {
    engine::SceneWorker worker;
    for (int i = 0; i < 20; ++i) worker.post([&] { ++ran; });
  }
  EXPECT_EQ(ran, 20);
  engine::SceneWorker never_used;  // no thread is started for nothing, and none is left over
}

}  // namespace
