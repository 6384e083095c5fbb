// The shipped level scene: how long a level takes to load (the scene file read and built, the
// layout shown, the navigation mesh read from the copy baked beside the scene, the first
// frames run), and what one frame of it costs the renderer in draw calls, instances and
// triangles, seen from the follow camera at a level's start: at 1280x720, and at 1920x1080 for
// level 1. The frame's time is the CPU time to submit it (the GPU's work is waited for outside
// the timing); under the software renderer the wall time also holds the rasteriser's shadow
// pass, which the main pass has to wait for. BM_LevelFrameSoftware times the whole frame of
// level 1 under the software rasteriser, waited for, with the full picture and with the cheaper
// one a window draws there, in one run. And the route guide's own work: the corner map's
// picture and one plan of the way.
//
// Runs headless; the frame case draws through SDL's offscreen driver.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/engine_host.h"
#include "engine/render/renderer.h"
#include "engine/render/software_renderer.h"
#include "engine/render/window.h"
#include "engine/nav/nav_system.h"
#include "game/level/corner_map.h"
#include "game/level/g_manager.h"
#include "game/level/guide_route.h"
#include "game/level/route_guide.h"

namespace {

namespace fs = std::filesystem;

fs::path fresh_data_dir() {
  static int n = 0;
  fs::path dir = fs::temp_directory_path() /
                 ("pillion-level-bench-" + std::to_string(getpid()) + "-" + std::to_string(n++));
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

std::unique_ptr<app::EngineHost> start_level(int level, const fs::path& data) {
  app::HostOptions options;
  options.data_dir = data;
  options.log_to_stderr = false;
  auto host = std::make_unique<app::EngineHost>(options);
  host->prefs().set_int("LevelLoad", level);
  host->launch(1);
  host->runtime().frame();  // layout shown, start-up, navigation mesh
  host->runtime().frame();
  return host;
}

// Arg: the level. Each iteration is a whole start: a new game, the level scene, two frames.
void BM_LevelLoad(benchmark::State& state) {
  const int level = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    fs::path data = fresh_data_dir();
    state.ResumeTiming();
    auto host = start_level(level, data);
    state.PauseTiming();
    host.reset();
    fs::remove_all(data);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_LevelLoad)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->Iterations(3);

// Args: the level, the height of the picture (16:9).
void BM_LevelFrame(benchmark::State& state) {
  const int level = static_cast<int>(state.range(0));
  const int height = static_cast<int>(state.range(1));
  fs::path data = fresh_data_dir();
  auto host = start_level(level, data);
  for (int i = 0; i < 60; ++i) host->runtime().frame();  // the camera settles behind the bike
  engine::OffscreenContext gl(host->runtime());
  engine::Renderer& r = gl.renderer();
  r.set_output_size(height * 16 / 9, height);
  r.render();  // uploads meshes and textures
  r.finish();
  double prepare = 0;
  for (auto _ : state) {
    r.render();
    state.PauseTiming();
    r.finish();
    prepare += r.stats().prepare_ms;
    state.ResumeTiming();
  }
  state.counters["draw_calls"] = r.stats().draw_calls;
  state.counters["instances"] = r.stats().instances;
  state.counters["triangles"] = r.stats().triangles;
  state.counters["prepare_ms"] = prepare / static_cast<double>(state.iterations());
  host.reset();
  fs::remove_all(data);
}
BENCHMARK(BM_LevelFrame)
    ->Args({1, 720})
    ->Args({4, 720})
    ->Args({8, 720})
    ->Args({1, 1080})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0);

// The route guide's work in a level: painting the corner map's picture from the level's
// geometry (once at the start), and one plan of the way from the start to the objective over
// the navigation mesh with its corners swung into the street (at most four a second when the
// player leaves the way). Arg: the level.
void BM_CornerMapPicture(benchmark::State& state) {
  fs::path data = fresh_data_dir();
  auto host = start_level(static_cast<int>(state.range(0)), data);
  int pixels = 0;
  for (auto _ : state) {
    game::MapPicture pic = game::paint_map(game::level_map_shapes(host->runtime()), 1.0f, 2048);
    pixels = pic.width * pic.height;
    benchmark::DoNotOptimize(pic.rgba);
  }
  state.counters["pixels"] = pixels;
  host.reset();
  fs::remove_all(data);
}
BENCHMARK(BM_CornerMapPicture)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_RouteGuidePlan(benchmark::State& state) {
  fs::path data = fresh_data_dir();
  auto host = start_level(static_cast<int>(state.range(0)), data);
  engine::Runtime& rt = host->runtime();
  auto* nav = rt.system<engine::NavSystem>();
  game::RouteGuide* guide = rt.components<game::RouteGuide>().front();
  const engine::Vec3 from = game::G_manager::car->transform().position();
  const engine::Vec3 to = guide->objective_position();
  size_t corners = 0;
  for (auto _ : state) {
    game::CornerSwing how;
    std::vector<engine::Vec3> way = game::swing_corners_wide(
        nav->find_path(from, to), how,
        [nav](engine::Vec3 a, engine::Vec3 b) { return nav->clear_fraction(a, b) >= 0.999f; },
        [nav, &how](engine::Vec3 p) { return nav->room_around(p, how.room); });
    corners = way.size();
    benchmark::DoNotOptimize(way);
  }
  state.counters["corners"] = static_cast<double>(corners);
  host.reset();
  fs::remove_all(data);
}
BENCHMARK(BM_RouteGuidePlan)->Arg(1)->Arg(6)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
// The whole frame under the software rasteriser, waited for: its wall time is what a window
// shows, its CPU time the main thread's part (submitting; the rasteriser runs on threads of its
// own), and the CPU time of all the process's threads the rasteriser's work, which a busy
// machine stretches in wall time but not in CPU time. Args: the level, the height of the
// picture (16:9), and the picture: 0 the full one (a GPU's settings, one sample a pixel, as the
// window drew on a software rasteriser before), 1 the window's cheaper one there
// (render_detail::use_software_settings, which the context sets by itself on llvmpipe).
void BM_LevelFrameSoftware(benchmark::State& state) {
  const int level = static_cast<int>(state.range(0));
  const int height = static_cast<int>(state.range(1));
  fs::path data = fresh_data_dir();
  auto host = start_level(level, data);
  for (int i = 0; i < 60; ++i) host->runtime().frame();  // the camera settles behind the bike
  engine::OffscreenContext gl(host->runtime());
  engine::Renderer& r = gl.renderer();
  r.settings() = engine::Renderer::Settings{};
  r.settings().msaa_samples = 1;
  if (state.range(2) == 1) engine::render_detail::use_software_settings(r.settings());
  r.set_output_size(height * 16 / 9, height);
  for (int i = 0; i < 3; ++i) {  // uploads meshes and textures, compiles the shaders
    r.render();
    r.finish();
  }
  auto process_cpu_ms = [] {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
  };
  const double cpu_before = process_cpu_ms();
  for (auto _ : state) {
    r.render();
    r.finish();
  }
  state.counters["all_threads_cpu_ms"] =
      (process_cpu_ms() - cpu_before) / static_cast<double>(state.iterations());
  state.counters["draw_calls"] = r.stats().draw_calls;
  state.counters["triangles"] = r.stats().triangles;
  host.reset();
  fs::remove_all(data);
}
BENCHMARK(BM_LevelFrameSoftware)
    ->Args({1, 720, 0})
    ->Args({1, 720, 1})
    ->Args({1, 1080, 0})
    ->Args({1, 1080, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);

// Prints the usual table, then the frames' draw calls and submit times beside their targets.
class TargetReporter : public benchmark::ConsoleReporter {
 public:
  std::vector<std::string> lines;
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      const std::string name = r.benchmark_name();
      if (name.rfind("BM_LevelFrame/", 0) == 0) {
        const double calls = r.counters.at("draw_calls").value;
        char line[200];
        std::snprintf(line, sizeof line,
                      "%s: %.0f draw calls (target: at most 150)%s, %.2f ms CPU to submit",
                      name.c_str(), calls, calls <= 150 ? "" : "  MISSED", r.GetAdjustedCPUTime());
        lines.push_back(line);
      } else if (name.rfind("BM_LevelFrameSoftware/", 0) == 0) {
        char line[200];
        std::snprintf(line, sizeof line,
                      "%s: %.1f ms a frame under the software rasteriser, %.2f ms of it on the "
                      "main thread, %.1f ms CPU on all threads",
                      name.c_str(), r.GetAdjustedRealTime(), r.GetAdjustedCPUTime(),
                      r.counters.at("all_threads_cpu_ms").value);
        lines.push_back(line);
      } else if (name.rfind("BM_LevelLoad/", 0) == 0) {
        char line[200];
        std::snprintf(line, sizeof line,
                      "%s: %.1f ms to load a level headless (reference for "
                      "the menu to level load, target: under 250 in the window)",
                      name.c_str(), r.GetAdjustedRealTime());
        lines.push_back(line);
      }
    }
  }
};

}  // namespace

int main(int argc, char** argv) {
  // The frames are drawn as the game's window draws them: with Mesa's driver thread (set
  // mesa_glthread=false to time the driver on the calling thread).
  engine::Window::ask_for_driver_thread();
  benchmark::Initialize(&argc, argv);
  TargetReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\n");
  for (const std::string& line : reporter.lines) std::printf("%s\n", line.c_str());
  benchmark::Shutdown();
  return 0;
}
