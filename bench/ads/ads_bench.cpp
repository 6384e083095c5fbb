// What the simulated ad SDKs cost a frame: the end-of-frame tick on the frame clock (the main
// thread waits for both SDK threads to settle), idle and with a callback and an executor
// action every frame.
#include <benchmark/benchmark.h>

#include "engine/core/runtime.h"
#include "kits/ads_sdk/simulation.h"

namespace {

void BM_TickIdle(benchmark::State& state) {
  engine::Runtime rt;
  ads_sdk::AdSimulation sim(rt, {}, ads_sdk::SdkClock::Mode::Frame);
  for (auto _ : state) sim.tick(1.0 / 60.0);
}
BENCHMARK(BM_TickIdle);

void BM_TickWithCallbackAndHandOff(benchmark::State& state) {
  engine::Runtime rt;
  ads_sdk::AdSimulation sim(rt, {}, ads_sdk::SdkClock::Mode::Frame);
  int handed_back = 0;
  for (auto _ : state) {
    sim.thread(ads_sdk::Network::Primary).post([&] {
      sim.primary_executor().push([&] { ++handed_back; });
    });
    sim.tick(1.0 / 60.0);
    sim.input_phase();
  }
  benchmark::DoNotOptimize(handed_back);
}
BENCHMARK(BM_TickWithCallbackAndHandOff);

}  // namespace

BENCHMARK_MAIN();
