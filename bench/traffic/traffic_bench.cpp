// The traffic of level 1 with the player riding on the avenue:
//
//   BM_Traffic         per frame (1/60 s): Car_Instantiate's step, every driver's route step,
//                      the obstacle rays when due (every 0.5 s), and the crowd update of the
//                      NavSystem when a physics step is due (5 frames in 6) — the work the
//                      traffic adds to a frame. The player rides to and fro between 55 and 57 m,
//                      the middle of the 116 m that the 8 cars' routes cover, so all 8 stay.
//   BM_TrafficLeftBehind  the same while the player rides 0 to 40 m and back: cars that drive
//                      60 m away are removed, and the spawner's rules then place a car on a free
//                      checkpoint far away in every frame, to be removed in the next (an object
//                      copy and a removal a frame, measured here for scale).
//   BM_BareDetourCrowd the same agents (the cars of the level at that moment, with the same
//                      agent settings, on a Detour mesh of the same geometry) in dtCrowd alone,
//                      each handed its next lane point when it comes within 1 m, updated at the
//                      same rate; like the game's traffic it is timed right after an untimed
//                      level frame, so both meet the caches as a frame leaves them.
//   BM_TrafficCars/N   N cars (8, 24, 64) placed straight onto four lanes near the start, the
//                      avenue's two and the two of the cross street at z = 150 (the spawners
//                      sit it out), 10 m apart, each with a route of 31 lane points and the
//                      other lane's beside them: every driver's route step and giving way, the
//                      rays when due and the crowd update, per frame.
//   BM_BareCrowdCars/N the same agents (same settings, no obstacle avoidance, as the level's
//                      cars) in dtCrowd alone on a mesh of the same geometry, each handed its
//                      next lane point when it comes within 1 m.
// After the runs it prints the first over the second, and each N-car run per car beside the
// bare crowd's.
#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/engine_host.h"
#include "bench/common/timing_reporter.h"
#include "engine/core/log.h"
#include "engine/core/prefs.h"
#include "engine/nav/nav_build.h"
#include "engine/nav/nav_mesh_agent.h"
#include "engine/nav/nav_system.h"
#include "engine/physics/physics_world.h"
#include "game/all_types/register_all.h"
#include "game/traffic/car_instantiate.h"
#include "game/traffic/navigation_script.h"
#include "game/traffic/traffic_junction.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kFrame = 1.0 / 60.0;
constexpr float kStep = 0.02f;
constexpr int kRayEveryFrames = 30;
constexpr float kLaneX = 5.0f;  // the level's traffic lane (tools/level_traffic.py)

// The level running headless with its traffic settled, the player at the start.
struct Level {
  std::filesystem::path dir;
  std::unique_ptr<app::EngineHost> host;
  engine::GameObject* player = nullptr;
  game::Car_Instantiate* spawner = nullptr;

  Level() {
    dir = std::filesystem::temp_directory_path() /
          ("pillion_bench_traffic_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    app::HostOptions o;
    o.data_dir = dir;
    o.log_to_stderr = false;
    host = std::make_unique<app::EngineHost>(o);
    host->prefs().set_int("LevelLoad", 1);
    host->launch(1);
    host->runtime().frame();  // start-up shows the saved vehicle
    player = host->runtime().find_with_tag("Player");
    spawner = host->runtime().find_object_of_type<game::Car_Instantiate>();
    player->transform().set_position({0, 0.55f, 56});
    for (int i = 0; i < 180; ++i) host->runtime().frame();
  }
  ~Level() {
    host.reset();
    std::filesystem::remove_all(dir);
  }
  std::vector<game::NavigationScript*> drivers() const {
    return host->runtime().find_objects_of_type<game::NavigationScript>();
  }
};

Level& level() {
  static Level l;
  return l;
}

// The player rides up the avenue and back, between `from` and `to` m, at `speed` m/s.
engine::Vec3 ride(long frame, float from, float to, float speed) {
  double span = (to - from) / speed;
  double t = std::fmod(static_cast<double>(frame) * kFrame, 2 * span);
  double z = from + (t < span ? t : 2 * span - t) * speed;
  return {0, 0.55f, static_cast<float>(z)};
}

// The lists of the runtime's index that the giving way reads, brought up to date.
void refresh_index(engine::Runtime& rt) {
  (void)rt.components<game::NavigationScript>();
  (void)rt.components<game::NavigationScript_1>();
  (void)rt.components<game::Pedestrian_movement>();
  (void)rt.components<game::TrafficJunction>();
}

// The rest of a level frame, untimed: starts of new cars, physics, deferred destroys, with the
// traffic's own components sitting it out. Both the game's traffic and the bare crowd are timed
// right after one, so each meets the caches as a frame of the game leaves them.
void untimed_level_frame(Level& l) {
  std::vector<engine::Ref<game::NavigationScript>> sitting_out;
  for (auto* d : l.drivers()) {  // with the cars placed just now
    d->set_enabled(false);
    sitting_out.emplace_back(d);
  }
  l.spawner->set_enabled(false);
  l.host->runtime().frame();
  l.spawner->set_enabled(true);
  for (auto& d : sitting_out)
    if (d) d->set_enabled(true);
  // The runtime's index of components, walked again after the switching on and off above (a
  // game frame switches nothing): the giving way asks it for the cars.
  refresh_index(l.host->runtime());
}

void run_traffic(benchmark::State& state, float from, float to, float speed) {
  Level& l = level();
  engine::Runtime& rt = l.host->runtime();
  auto* nav = rt.system<engine::NavSystem>();
  auto* physics = rt.system<engine::PhysicsWorld>();
  // The frames in between run without the traffic, which the loop runs by hand and times.
  rt.remove_system(nav);
  long frame = 0;
  double nav_clock = 0;
  for (auto _ : state) {
    l.player->transform().set_position(ride(frame, from, to, speed));
    std::vector<game::NavigationScript*> drivers = l.drivers();
    for (auto* d : drivers) d->cancel_invoke();
    physics->sync_transforms();

    auto t0 = Clock::now();
    l.spawner->update();
    for (auto* d : drivers) {
      d->update();
      if (frame % kRayEveryFrames == 0) d->lookForObstacles();
    }
    nav_clock += kFrame;
    while (nav_clock >= kStep) {
      nav_clock -= kStep;
      nav->fixed_step(kStep);
    }
    auto t1 = Clock::now();
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());

    untimed_level_frame(l);
    ++frame;
  }
  rt.add_system(nav);
  state.counters["cars"] = static_cast<double>(l.drivers().size());
}

void BM_Traffic(benchmark::State& state) {
  run_traffic(state, 55, 57, 1);
}
BENCHMARK(BM_Traffic)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(2.0);

// Runs after the others: it leaves cars scattered.
void BM_TrafficLeftBehind(benchmark::State& state) {
  run_traffic(state, 0, 40, 10);
}

// --- N cars on four lanes -------------------------------------------------------------------

// A lane near the start: where it begins, the way it runs, and the lane beside it the other way.
struct Lane {
  float x, z, dx, dz;
};
constexpr Lane kLanes[] = {
    {5, -10, 0, 1}, {-5, 170, 0, -1}, {-90, 145.5f, 1, 0}, {90, 154.5f, -1, 0}};
constexpr float kLanePointStep = 2;
constexpr int kLanePoints = 120;  // 240 m of each lane
constexpr float kCarSpacing = 10;

struct PlacedCars {
  std::vector<engine::GameObject*> roots;  // the lane points' parents and the cars
  std::vector<game::NavigationScript*> drivers;
  std::vector<std::vector<engine::Vec3>> routes;  // each car's lane points, for the bare crowd
};

// N cars from the level's templates, 10 m apart on the four lanes in turn; the spawners and
// their cars are out of the way.
PlacedCars place_cars(Level& l, int n) {
  engine::Runtime& rt = l.host->runtime();
  for (auto* s : rt.find_objects_of_type<game::Car_Instantiate>()) {
    s->set_enabled(false);
    for (auto& car : s->Instantiated_Cars)
      if (car) rt.destroy(car.get());
  }
  rt.frame();
  PlacedCars placed;
  std::vector<std::vector<engine::GameObject*>> points(std::size(kLanes));
  for (size_t k = 0; k < std::size(kLanes); ++k) {
    const Lane& lane = kLanes[k];
    engine::GameObject* parent = rt.create_object("BenchLane" + std::to_string(k));
    placed.roots.push_back(parent);
    for (int i = 0; i < kLanePoints; ++i) {
      engine::GameObject* p = rt.create_object("Point", &parent->transform());
      p->transform().set_position({lane.x + lane.dx * kLanePointStep * i, 0,
                                   lane.z + lane.dz * kLanePointStep * i});
      points[k].push_back(p);
    }
  }
  std::vector<engine::GameObject*> templates;
  for (engine::Transform* t : rt.find_by_path("/TrafficTemplates")->transform().children())
    templates.push_back(&t->game_object());
  const int per_point = static_cast<int>(kCarSpacing / kLanePointStep);
  for (int c = 0; c < n; ++c) {
    const size_t k = static_cast<size_t>(c) % std::size(kLanes);
    const int first = (c / static_cast<int>(std::size(kLanes))) * per_point;
    if (first + 31 >= kLanePoints) break;
    const Lane& lane = kLanes[k];
    // The lane beside this one, the other way: 0-1 and 2-3 are pairs.
    const size_t other = k ^ 1u;
    engine::GameObject* tmpl = templates[static_cast<size_t>(c) % templates.size()];
    engine::GameObject* car =
        rt.instantiate(*tmpl, points[k][static_cast<size_t>(first)]->transform().position(),
                       engine::Quat::look_rotation({lane.dx, 0, lane.dz}));
    auto* d = car->add_component<game::NavigationScript>();
    std::vector<engine::Vec3> route;
    for (int i = first; i < first + 31; ++i) {
      d->checkPoints.emplace_back(points[k][static_cast<size_t>(i)]);
      route.push_back(points[k][static_cast<size_t>(i)]->transform().position());
      // Beside point i on the other lane (which runs the other way), three points on.
      const engine::Vec3 at = points[k][static_cast<size_t>(i)]->transform().position();
      engine::GameObject* best = points[other].front();
      for (engine::GameObject* q : points[other])
        if (engine::distance(q->transform().position(), at + engine::Vec3{lane.dx, 0, lane.dz} * 6) <
            engine::distance(best->transform().position(), at + engine::Vec3{lane.dx, 0, lane.dz} * 6))
          best = q;
      d->returnPoints.emplace_back(best);
    }
    placed.roots.push_back(car);
    placed.drivers.push_back(d);
    placed.routes.push_back(route);
  }
  // Start-up of the new drivers and agents.
  for (int i = 0; i < 3; ++i) rt.frame();
  return placed;
}

void remove_cars(Level& l, PlacedCars& placed) {
  engine::Runtime& rt = l.host->runtime();
  for (engine::GameObject* o : placed.roots) rt.destroy(o);
  for (auto* s : rt.find_objects_of_type<game::Car_Instantiate>()) s->set_enabled(true);
  rt.frame();
}

// The rest of a frame, untimed, with the placed drivers sitting it out.
void untimed_frame_without(Level& l, const std::vector<game::NavigationScript*>& drivers) {
  for (auto* d : drivers) d->set_enabled(false);
  l.host->runtime().frame();
  for (auto* d : drivers) d->set_enabled(true);
  refresh_index(l.host->runtime());  // as above
}

void BM_TrafficCars(benchmark::State& state) {
  Level& l = level();
  engine::Runtime& rt = l.host->runtime();
  l.player->transform().set_position({-30, 0.55f, 100});  // in a block, out of every lane
  PlacedCars placed = place_cars(l, static_cast<int>(state.range(0)));
  auto* nav = rt.system<engine::NavSystem>();
  auto* physics = rt.system<engine::PhysicsWorld>();
  rt.remove_system(nav);
  long frame = 0;
  double nav_clock = 0;
  for (auto _ : state) {
    for (auto* d : placed.drivers) d->cancel_invoke();
    physics->sync_transforms();
    auto t0 = Clock::now();
    for (auto* d : placed.drivers) {
      d->update();
      if (frame % kRayEveryFrames == 0) d->lookForObstacles();
    }
    nav_clock += kFrame;
    while (nav_clock >= kStep) {
      nav_clock -= kStep;
      nav->fixed_step(kStep);
    }
    auto t1 = Clock::now();
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    untimed_frame_without(l, placed.drivers);
    ++frame;
  }
  rt.add_system(nav);
  state.counters["cars"] = static_cast<double>(placed.drivers.size());
  remove_cars(l, placed);
}
BENCHMARK(BM_TrafficCars)->Arg(8)->Arg(24)->Arg(64)->UseManualTime()
    ->Unit(benchmark::kMicrosecond)->MinTime(1.0);

struct CrowdDeleter {
  void operator()(dtNavMesh* m) const { dtFreeNavMesh(m); }
  void operator()(dtNavMeshQuery* q) const { dtFreeNavMeshQuery(q); }
  void operator()(dtCrowd* c) const { dtFreeCrowd(c); }
};

// Detour's crowd alone on the level's own mesh, built again from its static colliders with the
// game's settings.
struct BareCrowd {
  std::unique_ptr<dtNavMesh, CrowdDeleter> mesh{dtAllocNavMesh()};
  std::unique_ptr<dtNavMeshQuery, CrowdDeleter> query{dtAllocNavMeshQuery()};
  std::unique_ptr<dtCrowd, CrowdDeleter> crowd{dtAllocCrowd()};
  // False with the reason when the mesh cannot be built.
  bool build(engine::Runtime& rt, const engine::NavSettings& settings, std::string& error) {
    engine::NavGeometry geometry = engine::collect_static_geometry(rt);
    engine::NavData data;
    if (!engine::build_nav_data(geometry, settings, data, error)) return false;
    mesh->init(data.data, data.size, DT_TILE_FREE_DATA);  // the mesh owns the data from here
    query->init(mesh.get(), 4096);
    crowd->init(settings.max_agents, 2.0f, mesh.get());
    return true;
  }
};

void BM_BareDetourCrowd(benchmark::State& state) {
  Level& l = level();
  engine::Runtime& rt = l.host->runtime();
  const engine::NavSettings& settings = rt.system<engine::NavSystem>()->settings();
  BareCrowd bare;
  std::string error;
  if (!bare.build(rt, settings, error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  dtNavMeshQuery* query = bare.query.get();
  dtCrowd* crowd = bare.crowd.get();
  dtObstacleAvoidanceParams params = *crowd->getObstacleAvoidanceParams(0);
  params.velBias = 0.5f;
  params.adaptiveDivs = 7;
  params.adaptiveRings = 2;
  params.adaptiveDepth = 3;
  crowd->setObstacleAvoidanceParams(0, &params);
  dtQueryFilter filter;
  const float ext[3] = {settings.search_extents.x, settings.search_extents.y,
                        settings.search_extents.z};

  // The level's cars as they stand, with their agents' settings.
  struct Car {
    int index;
    float target_z;
  };
  std::vector<Car> cars;
  for (auto* d : l.drivers()) {
    auto* a = d->get_component<engine::NavMeshAgent>();
    engine::Vec3 p = a->transform().position();
    float pos[3] = {p.x, p.y, p.z}, at[3];
    dtPolyRef ref = 0;
    query->findNearestPoly(pos, ext, &filter, &ref, at);
    dtCrowdAgentParams ap{};
    ap.radius = a->radius;
    ap.height = a->height;
    ap.maxAcceleration = a->acceleration;
    ap.maxSpeed = 3;
    ap.collisionQueryRange = a->radius * 12.0f;
    ap.pathOptimizationRange = a->radius * 30.0f;
    ap.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO |
                     DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION;
    ap.separationWeight = 2.0f;
    cars.push_back({crowd->addAgent(at, &ap), p.z});
  }
  auto send = [&](Car& c) {
    c.target_z += 2;
    if (c.target_z > 100) c.target_z = 0;
    float want[3] = {kLaneX, 0, c.target_z}, at[3];
    dtPolyRef ref = 0;
    query->findNearestPoly(want, ext, &filter, &ref, at);
    crowd->requestMoveTarget(c.index, ref, at);
  };
  for (Car& c : cars) send(c);

  // The level's own crowd stays out of its untimed frames, as in the game's loop.
  auto* nav = rt.system<engine::NavSystem>();
  rt.remove_system(nav);
  double nav_clock = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    for (Car& c : cars) {
      const dtCrowdAgent* ag = crowd->getAgent(c.index);
      float dz = ag->npos[2] - c.target_z, dx = ag->npos[0] - kLaneX;
      if (dx * dx + dz * dz < 1) send(c);
    }
    nav_clock += kFrame;
    while (nav_clock >= kStep) {
      nav_clock -= kStep;
      crowd->update(kStep, nullptr);
    }
    auto t1 = Clock::now();
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    untimed_level_frame(l);
  }
  rt.add_system(nav);
  state.counters["cars"] = static_cast<double>(cars.size());
}
void BM_BareCrowdCars(benchmark::State& state) {
  Level& l = level();
  engine::Runtime& rt = l.host->runtime();
  l.player->transform().set_position({-30, 0.55f, 100});
  PlacedCars placed = place_cars(l, static_cast<int>(state.range(0)));
  const engine::NavSettings& settings = rt.system<engine::NavSystem>()->settings();
  BareCrowd bare;
  std::string error;
  if (!bare.build(rt, settings, error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  dtNavMeshQuery* query = bare.query.get();
  dtCrowd* crowd = bare.crowd.get();
  dtQueryFilter filter;
  const float ext[3] = {settings.search_extents.x, settings.search_extents.y,
                        settings.search_extents.z};
  struct Car {
    int index;
    size_t next;
  };
  std::vector<Car> cars;
  for (size_t c = 0; c < placed.drivers.size(); ++c) {
    auto* a = placed.drivers[c]->get_component<engine::NavMeshAgent>();
    engine::Vec3 p = a->transform().position();
    float pos[3] = {p.x, p.y, p.z}, at[3];
    dtPolyRef ref = 0;
    query->findNearestPoly(pos, ext, &filter, &ref, at);
    dtCrowdAgentParams ap{};
    ap.radius = a->radius;
    ap.height = a->height;
    ap.maxAcceleration = a->acceleration;
    ap.maxSpeed = 3;
    ap.collisionQueryRange = a->radius * 12.0f;
    ap.pathOptimizationRange = a->radius * 30.0f;
    ap.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO;
    cars.push_back({crowd->addAgent(at, &ap), 0});
  }
  auto send = [&](size_t c) {
    Car& car = cars[c];
    const auto& route = placed.routes[c];
    car.next = (car.next + 1) % route.size();
    const engine::Vec3 w = route[car.next];
    float want[3] = {w.x, w.y, w.z}, at[3];
    dtPolyRef ref = 0;
    query->findNearestPoly(want, ext, &filter, &ref, at);
    crowd->requestMoveTarget(car.index, ref, at);
  };
  for (size_t c = 0; c < cars.size(); ++c) send(c);
  auto* nav = rt.system<engine::NavSystem>();
  rt.remove_system(nav);
  double nav_clock = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    for (size_t c = 0; c < cars.size(); ++c) {
      const dtCrowdAgent* ag = crowd->getAgent(cars[c].index);
      const engine::Vec3 w = placed.routes[c][cars[c].next];
      float dx = ag->npos[0] - w.x, dz = ag->npos[2] - w.z;
      if (dx * dx + dz * dz < 1) send(c);
    }
    nav_clock += kFrame;
    while (nav_clock >= kStep) {
      nav_clock -= kStep;
      crowd->update(kStep, nullptr);
    }
    auto t1 = Clock::now();
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    untimed_frame_without(l, placed.drivers);
  }
  rt.add_system(nav);
  state.counters["cars"] = static_cast<double>(cars.size());
  remove_cars(l, placed);
}
BENCHMARK(BM_BareCrowdCars)->Arg(8)->Arg(24)->Arg(64)->UseManualTime()
    ->Unit(benchmark::kMicrosecond)->MinTime(1.0);

BENCHMARK(BM_BareDetourCrowd)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(2.0);
BENCHMARK(BM_TrafficLeftBehind)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(2.0);


}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // The usual table, then our traffic over Detour's crowd alone.
  bench::TimingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto ours = reporter.times.find("BM_Traffic");
  auto bare = reporter.times.find("BM_BareDetourCrowd");
  if (ours != reporter.times.end() && bare != reporter.times.end() && bare->second > 0)
    std::printf(
        "Traffic / BareDetourCrowd = %.2f (target: at most 1.50); traffic %.3f ms a frame "
        "(target: under 0.5)\n",
        ours->second / bare->second, ours->second / 1000.0);
  for (int n : {8, 24, 64}) {
    auto game_run = reporter.times_with_args.find("BM_TrafficCars/" + std::to_string(n));
    auto bare_run = reporter.times_with_args.find("BM_BareCrowdCars/" + std::to_string(n));
    if (game_run == reporter.times_with_args.end() || bare_run == reporter.times_with_args.end())
      continue;
    std::printf("%2d cars: traffic %.2f us a car a frame, Detour's crowd alone %.2f (%.2fx)\n", n,
                game_run->second / n, bare_run->second / n, game_run->second / bare_run->second);
  }
  benchmark::Shutdown();
  return 0;
}
