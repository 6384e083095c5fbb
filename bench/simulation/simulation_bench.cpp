// A level played headless, as `pillion autopilot --headless` plays it: the whole level scene,
// the autopilot driving, the spawner keeping up to 8 traffic cars on the road. One iteration is
// one second of game time (60 frames of 1/60 s); the figure is game seconds per wall second.
//
//   BM_LevelSimulation           the game: every component, the physics, the navigation crowd,
//                                the UI and ad systems, the autopilot's planning (target: at
//                                least 200 times real time on one core)
//   BM_LevelSimulationNoTraffic  the same with the spawner off and its cars gone (for scale)
//   BM_BareLibraries             the reference: the same Bullet world stepped and the same Detour
//                                crowd updated, 50 steps a game second, with no game code
//   BM_LevelSimulationCars/N     the first with the spawner asked for N cars: the traffic's cost
//                                per car and frame is its time over the one without traffic,
//                                by the cars it held on average (the road may hold fewer)
//
// The autopilot finishes level 3 in about 29 s; then the level is loaded again (untimed) and
// its first second, which loads the navigation mesh and places the traffic, is not timed either.
// After the runs it prints each game figure beside the reference.
#include <DetourCrowd.h>
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/autopilot/autopilot.h"
#include "app/engine_host.h"
#include "app/temp_dir.h"
#include "bench/common/timing_reporter.h"
#include "engine/nav/nav_system.h"
#include "engine/physics/physics_world.h"
#include "game/traffic/car_instantiate.h"
#include "game/traffic/navigation_script.h"

namespace {

constexpr int kLevel = 3;
constexpr int kFramesASecond = 60;
constexpr float kStep = 0.02f;
constexpr int kStepsASecond = 50;
constexpr int kAsShipped = -1;  // every spawner of the level with the cars it is given

struct Level {
  app::TempDir dir{"pillion-bench-sim"};
  std::unique_ptr<app::EngineHost> host;
  std::optional<app::autopilot::Pilot> pilot;
  bool traffic = true;
  int avenue_cars = kAsShipped;

  explicit Level(bool with_traffic, int cars = kAsShipped)
      : traffic(with_traffic), avenue_cars(cars) {
    app::HostOptions o;
    o.data_dir = dir.path();
    o.log_to_stderr = false;
    host = std::make_unique<app::EngineHost>(o);
    host->prefs().set_int("LevelLoad", kLevel);
    host->launch(1);
    begin();
  }
  engine::Runtime& rt() { return host->runtime(); }
  // The level's first second: the mesh, the traffic placed.
  void begin() {
    // A count asked for goes to the avenue's spawner alone, with the cross streets' spawners
    // off, so that the cars held are the ones asked for and each figure is comparable.
    if (avenue_cars != kAsShipped)
      for (auto* s : rt().find_objects_of_type<game::Car_Instantiate>()) {
        if (s->game_object().name() == "Traffic")
          s->totalCars = avenue_cars;
        else
          s->set_enabled(false);
      }
    if (!traffic) {
      for (auto* s : rt().find_objects_of_type<game::Car_Instantiate>()) s->set_enabled(false);
      for (auto* car : rt().find_objects_of_type<game::NavigationScript>())
        rt().destroy(&car->game_object());
    }
    pilot.emplace(rt(), app::autopilot::Settings{});
    for (int i = 0; i < kFramesASecond; ++i) frame();
  }
  void frame() {
    pilot->before_frame();
    rt().frame();
  }
  bool playing() const { return pilot->outcome() == app::autopilot::Outcome::Playing; }
  void restart() {
    rt().load_scene_now(1);
    begin();
  }
  int cars() {
    return static_cast<int>(rt().find_objects_of_type<game::NavigationScript>().size());
  }
};

void play(benchmark::State& state, bool traffic, int avenue_cars = kAsShipped) {
  Level level(traffic, avenue_cars);
  double car_frames = 0;
  int frames = 0, restarts = 0;
  for (auto _ : state) {
    for (int i = 0; i < kFramesASecond; ++i) {
      if (!level.playing()) {
        state.PauseTiming();
        level.restart();
        ++restarts;
        state.ResumeTiming();
      }
      level.frame();
    }
    state.PauseTiming();
    car_frames += level.cars();
    ++frames;
    state.ResumeTiming();
  }
  state.counters["cars"] = frames ? car_frames / frames : 0;
  state.counters["restarts"] = restarts;
}

// The level as it ships: the avenue's 8 cars and the cross streets' 16.
void BM_LevelSimulation(benchmark::State& state) {
  play(state, true);
}
BENCHMARK(BM_LevelSimulation)->Unit(benchmark::kMillisecond)->MinTime(3.0);

void BM_LevelSimulationNoTraffic(benchmark::State& state) {
  play(state, false);
}
BENCHMARK(BM_LevelSimulationNoTraffic)->Unit(benchmark::kMillisecond)->MinTime(3.0);

void BM_LevelSimulationCars(benchmark::State& state) {
  play(state, true, static_cast<int>(state.range(0)));
}
BENCHMARK(BM_LevelSimulationCars)
    ->Arg(8)
    ->Arg(16)
    ->Arg(22)
    ->Arg(64)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3.0);

// The level's own Bullet world and Detour crowd, 10 s into the drive with the traffic placed,
// stepped by the libraries alone. The kinematic cars stand where the crowd puts them; the
// crowd's agents keep the destinations their drivers gave them.
void BM_BareLibraries(benchmark::State& state) {
  Level level(true);
  for (int i = 0; i < 9 * kFramesASecond; ++i) level.frame();
  engine::Runtime& rt = level.rt();
  btDiscreteDynamicsWorld& world = rt.system<engine::PhysicsWorld>()->bullet_world();
  dtCrowd* crowd = rt.system<engine::NavSystem>()->detour_crowd();
  if (!crowd) {
    state.SkipWithError("the level has no navigation crowd");
    return;
  }
  for (auto _ : state)
    for (int i = 0; i < kStepsASecond; ++i) {
      crowd->update(kStep, nullptr);
      world.stepSimulation(kStep, 0, kStep);
    }
  state.counters["cars"] = level.cars();
  state.counters["agents"] = crowd->getAgentCount();
  state.counters["bodies"] = world.getNumCollisionObjects();
}
BENCHMARK(BM_BareLibraries)->Unit(benchmark::kMillisecond)->MinTime(3.0);

// Prints the usual table, then the game seconds per wall second of each.
class RealtimeReporter : public bench::TimingReporter {
 public:
  // By name and argument ("BM_LevelSimulationCars/16"): ms of CPU time per game second (the
  // one core's own: steadier than wall time on a busy machine) and the cars held on average.
  std::map<std::string, double> ms, cars;
  void ReportRuns(const std::vector<Run>& runs) override {
    bench::TimingReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      if (r.run_type != Run::RT_Iteration) continue;
      std::string name = r.run_name.function_name;
      if (!r.run_name.args.empty()) name += "/" + r.run_name.args;
      ms[name] = r.GetAdjustedCPUTime();
      if (auto it = r.counters.find("cars"); it != r.counters.end()) cars[name] = it->second.value;
    }
  }
  double realtime(const std::string& name) const {
    auto it = times.find(name);  // ms of wall time per game second
    return it == times.end() || it->second <= 0 ? 0 : 1000.0 / it->second;
  }
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RealtimeReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double game = reporter.realtime("BM_LevelSimulation");
  const double bare = reporter.realtime("BM_BareLibraries");
  const double quiet = reporter.realtime("BM_LevelSimulationNoTraffic");
  std::printf("\n");
  if (game > 0)
    std::printf("level %d with its traffic (%.0f cars), headless: %.0fx real time (target: at least 200x)%s\n",
                kLevel, reporter.cars.count("BM_LevelSimulation") ? reporter.cars.at("BM_LevelSimulation") : 0.0,
                game, game >= 200 ? "" : "  MISSED");
  const double eight_ms = reporter.ms.count("BM_LevelSimulationCars/8")
                              ? reporter.ms.at("BM_LevelSimulationCars/8") : 0;
  const double eight = eight_ms > 0 ? 1000.0 / eight_ms : 0;  // by CPU time
  if (eight > 0)
    std::printf("level %d with 8 cars on the avenue alone, headless: %.0fx real time (target: at least 500x)%s\n",
                kLevel, eight, eight >= 500 ? "" : "  MISSED");
  if (bare > 0)
    std::printf("Bullet and Detour alone on the same world: %.0fx real time (reference)\n", bare);
  if (game > 0 && bare > 0)
    std::printf("the game over the bare libraries: %.2f of their speed\n", game / bare);
  if (quiet > 0) std::printf("level %d without traffic: %.0fx real time\n", kLevel, quiet);
  // The traffic's cost per car and frame: CPU time over the level without traffic, by the cars
  // held.
  for (int asked : {8, 16, 22, 64}) {
    const std::string name = "BM_LevelSimulationCars/" + std::to_string(asked);
    if (!reporter.ms.count(name) || !reporter.ms.count("BM_LevelSimulationNoTraffic")) continue;
    const double with = reporter.ms.at(name), without = reporter.ms.at("BM_LevelSimulationNoTraffic");
    const double held = reporter.cars.count(name) ? reporter.cars.at(name) : 0;
    if (held <= 0) continue;
    const double us_per_car_frame = (with - without) * 1000.0 / kFramesASecond / held;
    std::printf("traffic asked for %d cars (%.1f held): %.2f us a car a frame (target: at most 4)%s\n",
                asked, held, us_per_car_frame, us_per_car_frame <= 4 ? "" : "  MISSED");
  }
  benchmark::Shutdown();
  return 0;
}
