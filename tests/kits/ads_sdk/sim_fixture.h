/*
 * Runs an ad simulation inside a runtime that tests step by hand, one frame at a time, at 60
 * frames to the second. The simulation is built on the runtime and registered with it by raw
 * pointer, so it is always removed from the runtime before it is destroyed, and the runtime goes
 * last. Calling make_simulation again swaps in a fresh simulation on the same runtime, whose frame
 * count carries on.
 */
#pragma once
// A headless runtime with the ad simulation on the frame clock, as scenario runs have it.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <thread>

#include "engine/core/runtime.h"
#include "kits/ads_sdk/simulation.h"

namespace adstest {

class SimFixture : public testing::Test {
 protected:
  void SetUp() override { make_simulation({}); }
  void TearDown() override {
    if (sim) rt->remove_system(sim.get());
    sim.reset();
    rt.reset();
  }
  void make_simulation(ads_sdk::AdSettings settings) {
    if (sim) rt->remove_system(sim.get());
    sim.reset();
    sim = std::make_unique<ads_sdk::AdSimulation>(*rt, settings, ads_sdk::SdkClock::Mode::Frame);
    rt->add_system(sim.get());
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) rt->frame();
  }
  // Rounds up to whole frames: 0.5 gives 30 and 1.01 gives 61. The 1e-6 stops a product that lands
  // a hair above a whole number from costing an extra frame.
  void seconds(double s) { frames(static_cast<int>(std::ceil(s * 60 - 1e-6))); }

  std::unique_ptr<engine::Runtime> rt = std::make_unique<engine::Runtime>();
  std::unique_ptr<ads_sdk::AdSimulation> sim;
  const std::thread::id main_thread = std::this_thread::get_id();
};

// Records on which thread something happened.
struct Seen {
  std::atomic<int> count{0};
  // Starts true and stays false after one mark on the main thread, so it means something only
  // together with a count above zero.
  std::atomic<bool> off_main{true};
  void mark(std::thread::id main) {
    if (std::this_thread::get_id() == main) off_main = false;
    ++count;
  }
};

}  // namespace adstest
