// The bare frame loop: what the runtime itself costs per frame, per fixed step, per batch of
// due timed calls, and to load and start a large scene file.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

#include "engine/core/runtime.h"
#include "engine/core/time.h"
#include "engine/scene/scene_system.h"

namespace {

// A typical small behaviour: reads time, moves its object a little.
class Spinner : public engine::Component {
 public:
  float speed = 10;
  int ticks = 0;
  void update() override {
    transform().set_local_rotation(transform().local_rotation() *
                                   engine::Quat::euler(0, speed * engine::Time::delta_time(), 0));
  }
  void fixed_update() override { ++ticks; }
  void Tick() { ++ticks; }
  // The strings used below rely on these names: the scene file sets "speed" and the timed calls
  // invoke "Tick".
  static void reflect(engine::TypeBuilder<Spinner>& t) {
    t.field("speed", &Spinner::speed).field("ticks", &Spinner::ticks).method("Tick", &Spinner::Tick);
  }
};

struct World {
  engine::Runtime rt;
  // Declared after rt, which it is built on, so it is also destroyed first.
  engine::SceneSystem scenes{rt, {}};
  std::vector<Spinner*> spinners;
  explicit World(int objects) {
    engine::Registry::global().add<Spinner>("Spinner");
    for (int i = 0; i < objects; ++i)
      spinners.push_back(rt.create_object("o" + std::to_string(i))->add_component<Spinner>());
    rt.frame();  // start everything
  }
};

void BM_Frame1000Objects(benchmark::State& state) {
  World w(1000);
  for (auto _ : state) w.rt.frame(1.0 / 60.0);
}
BENCHMARK(BM_Frame1000Objects)->Unit(benchmark::kMicrosecond);

void BM_FixedStep1000Objects(benchmark::State& state) {
  World w(1000);
  // Frames of exactly one fixed step each.
  for (auto _ : state) w.rt.frame(0.02);
}
BENCHMARK(BM_FixedStep1000Objects)->Unit(benchmark::kMicrosecond);

// Each timed frame also updates all 1000 spinners, so the cost of the calls alone is roughly the
// difference from BM_Frame1000Objects.
void BM_HundredDueTimedCalls(benchmark::State& state) {
  World w(1000);
  for (auto _ : state) {
    state.PauseTiming();
    // Zero delay makes the calls due in the coming frame, so each iteration queues a new hundred,
    // with the clock stopped to keep the queueing out of the figure.
    for (int i = 0; i < 100; ++i) w.spinners[static_cast<size_t>(i)]->invoke("Tick", 0);
    state.ResumeTiming();
    w.rt.frame(1.0 / 60.0);
  }
}
BENCHMARK(BM_HundredDueTimedCalls)->Unit(benchmark::kMicrosecond);

// Writes objects / 10 blocks of one parent and nine children, so 5000 gives 500 blocks and a
// remainder under ten is dropped. Block 123 gets id 1230, its children 1231 to 1239, and it stands
// at x = 23 * 8 = 184, z = 2 * 8 = 16, because i / 50 divides as integers first.
std::filesystem::path write_big_scene(int objects) {
  auto file = std::filesystem::temp_directory_path() / "pillion_bench_scene.json";
  engine::Json list = engine::Json::array();
  for (int i = 0; i < objects / 10; ++i) {
    engine::Json block{{"id", i * 10}, {"name", "Block" + std::to_string(i)},
                       {"position", {i % 50 * 8.0, 0, i / 50 * 8.0}},
                       {"components", {{{"type", "Spinner"}, {"fields", {{"speed", 5}}}}}}};
    engine::Json children = engine::Json::array();
    for (int k = 1; k < 10; ++k)
      children.push_back({{"id", i * 10 + k}, {"name", "Part" + std::to_string(k)},
                          {"position", {0, k, 0}},
                          {"components", {{{"type", "Spinner"}}}}});
    block["children"] = children;
    list.push_back(block);
  }
  // The temporary stream closes at the end of this statement, so the file is complete before its
  // path is returned.
  std::ofstream(file) << engine::Json{{"objects", list}}.dump();
  return file;
}

void BM_Load5000ObjectScene(benchmark::State& state) {
  // No World is built here, so the type named in the scene file is registered directly.
  engine::Registry::global().add<Spinner>("Spinner");
  auto file = write_big_scene(5000);
  for (auto _ : state) {
    engine::Runtime rt;
    engine::SceneSystem scenes(rt, {file});
    rt.load_scene_now(0);
    rt.frame();  // started
    benchmark::DoNotOptimize(rt.roots().size());
    state.PauseTiming();
    // Tear-down is not part of the load.
    {
      // A copy, so that destroying roots cannot disturb the list being looped over.
      std::vector<engine::GameObject*> roots = rt.roots();
      for (auto* r : roots) rt.destroy_immediate(r);
    }
    state.ResumeTiming();
  }
  std::filesystem::remove(file);
}
BENCHMARK(BM_Load5000ObjectScene)->Unit(benchmark::kMillisecond);

}  // namespace
