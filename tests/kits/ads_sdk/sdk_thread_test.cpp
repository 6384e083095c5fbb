// The SDK threads, the frame clock and the main-thread queues: callbacks run off the main
// thread at the frame their time comes, and work handed back runs on the main thread in order.
#include "kits/ads_sdk/sdk_thread.h"

#include <gtest/gtest.h>

#include <mutex>
#include <vector>

#include "sim_fixture.h"

namespace {

using ads_sdk::MainThreadQueue;
using ads_sdk::SdkClock;
using ads_sdk::SdkThread;

struct Order {
  std::mutex mutex;
  std::vector<int> seen;
  void add(int v) {
    std::lock_guard lock(mutex);
    seen.push_back(v);
  }
  std::vector<int> get() {
    std::lock_guard lock(mutex);
    return seen;
  }
};

TEST(SdkThreadTest, RunsTasksByDueTimeThenPostOrderWhenTheFrameClockReachesThem) {
  SdkClock clock(SdkClock::Mode::Frame);
  SdkThread thread(clock, "test-sdk");
  Order order;
  thread.post_at(0.5, [&] { order.add(3); });
  thread.post_at(0.2, [&] { order.add(1); });
  thread.post_at(0.2, [&] { order.add(2); });
  thread.post_at(1.0, [&] { order.add(4); });
  thread.settle();
  EXPECT_TRUE(order.get().empty());
  clock.advance(0.49);
  thread.settle();
  EXPECT_EQ(order.get(), (std::vector<int>{1, 2}));
  clock.advance(0.01);
  thread.settle();
  EXPECT_EQ(order.get(), (std::vector<int>{1, 2, 3}));
  clock.advance(1);
  thread.settle();
  EXPECT_EQ(order.get(), (std::vector<int>{1, 2, 3, 4}));
}

TEST(SdkThreadTest, TasksRunOnTheSdkThreadAndWhatTheyPostForNowRunsInTheSameSettle) {
  SdkClock clock(SdkClock::Mode::Frame);
  SdkThread thread(clock, "test-sdk");
  const auto main = std::this_thread::get_id();
  adstest::Seen first, chained;
  thread.post([&] {
    first.mark(main);
    thread.post([&] { chained.mark(main); });
  });
  thread.settle();
  EXPECT_EQ(first.count, 1);
  EXPECT_EQ(chained.count, 1);
  EXPECT_TRUE(first.off_main);
  EXPECT_TRUE(chained.off_main);
}

TEST(SdkThreadTest, WallClockThreadWakesByItself) {
  SdkClock clock(SdkClock::Mode::Wall);
  SdkThread thread(clock, "test-sdk");
  std::atomic<bool> ran{false};
  thread.post_at(clock.now() + 0.02, [&] { ran = true; });
  for (int i = 0; i < 500 && !ran; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(ran);
}

TEST(SdkThreadTest, DroppedTasksNeverRunAfterTheThreadStops) {
  SdkClock clock(SdkClock::Mode::Frame);
  std::atomic<bool> ran{false};
  {
    SdkThread thread(clock, "test-sdk");
    thread.post_at(1.0, [&] { ran = true; });
  }
  EXPECT_FALSE(ran);
}

TEST(MainThreadQueueTest, RunsInOrderAndLeavesLaterActionsForTheNextRun) {
  MainThreadQueue queue;
  std::vector<int> seen;
  queue.push([&] { seen.push_back(1); });
  queue.push([&] {
    seen.push_back(2);
    queue.push([&] { seen.push_back(3); });  // handed over while running: the next frame
  });
  queue.run_pending();
  EXPECT_EQ(seen, (std::vector<int>{1, 2}));
  queue.run_pending();
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));
}

class SimulationFrameTest : public adstest::SimFixture {};

TEST_F(SimulationFrameTest, ExecutorActionsFromTheSdkThreadRunOnTheMainThreadInTheNextFrame) {
  std::vector<int> seen;  // touched on the main thread only
  std::atomic<int> posted{0};
  sim->thread(ads_sdk::Network::Primary).post_at(0.05, [&] {
    for (int i = 0; i < 5; ++i) {
      sim->primary_executor().push([&, i] {
        EXPECT_EQ(std::this_thread::get_id(), main_thread);
        seen.push_back(i);
      });
    }
    posted = 1;
  });
  frames(3);  // clock at 0.05: the task ran at the end of frame 3
  EXPECT_EQ(posted, 1);
  EXPECT_TRUE(seen.empty());
  frames(1);  // the next frame's input phase runs them
  EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST_F(SimulationFrameTest, SameRunGivesTheSameFrames) {
  // Two simulations, the same requests: the callback lands in the same frame each time.
  std::vector<uint64_t> landed;
  for (int run = 0; run < 2; ++run) {
    make_simulation({});
    uint64_t start = rt->time().frame_count;
    std::atomic<bool> done{false};
    sim->thread(ads_sdk::Network::Video).post_at(sim->clock().now() + 0.5, [&] { done = true; });
    uint64_t frame = 0;
    for (int i = 0; i < 60 && !frame; ++i) {
      rt->frame();
      if (done) frame = rt->time().frame_count - start;
    }
    landed.push_back(frame);
  }
  EXPECT_EQ(landed[0], 30u);
  EXPECT_EQ(landed[1], landed[0]);
}

}  // namespace
