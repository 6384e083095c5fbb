// One frame of level 1 at 1920x1080 as the game window draws it (the rider's camera, the sun's
// shadow map, the HUD), with the traffic on the road, on the software renderer with no window:
//
//   BM_LevelFrameSubmit        the CPU time to submit the frame: the renderer's scene walk,
//                              culling, batching, UI layout and every GL call, with the GPU's
//                              work waited for outside the timing. Counters: draw calls (target:
//                              at most 150), instances, triangles, and prepare_ms, the renderer's
//                              own part without the driver.
//   BM_LevelFrameWithRaster    the same frame until the software rasteriser has finished it
//                              (for scale: on a GPU this part is not the CPU's)
//
// Between timed frames the game runs one frame (untimed), so the traffic moves.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>

#include "app/engine_host.h"
#include "app/temp_dir.h"
#include "engine/render/renderer.h"
#include "engine/render/window.h"

namespace {

constexpr int kWidth = 1920, kHeight = 1080;

struct Level {
  app::TempDir dir{"pillion-bench-frame"};
  std::unique_ptr<app::EngineHost> host;
  std::unique_ptr<engine::OffscreenContext> gl;

  Level() {
    app::HostOptions options;
    options.data_dir = dir.path();
    options.log_to_stderr = false;
    host = std::make_unique<app::EngineHost>(options);
    host->prefs().set_int("LevelLoad", 1);
    host->launch(1);
    for (int i = 0; i < 120; ++i) host->runtime().frame();  // the traffic placed and moving
    try {
      gl = std::make_unique<engine::OffscreenContext>(host->runtime());
    } catch (const std::exception& e) {
      std::fprintf(stderr, "no GL context: %s\n", e.what());
      return;
    }
    gl->renderer().set_output_size(kWidth, kHeight);
    gl->renderer().render();  // uploads meshes and textures, bakes the font
    gl->renderer().finish();
  }
  ~Level() {
    gl.reset();
    host.reset();
  }
};

Level& level() {
  static Level l;
  return l;
}

void report(benchmark::State& state, const engine::Renderer& r, double prepare_total) {
  state.counters["draw_calls"] = r.stats().draw_calls;
  state.counters["instances"] = r.stats().instances;
  state.counters["triangles"] = r.stats().triangles;
  state.counters["prepare_ms"] = prepare_total / static_cast<double>(state.iterations());
}

void BM_LevelFrameSubmit(benchmark::State& state) {
  Level& l = level();
  if (!l.gl) {
    state.SkipWithError("no GL context here");
    return;
  }
  engine::Renderer& r = l.gl->renderer();
  double prepare = 0;
  for (auto _ : state) {
    r.render();
    state.PauseTiming();
    r.finish();
    prepare += r.stats().prepare_ms;
    l.host->runtime().frame();
    state.ResumeTiming();
  }
  report(state, r, prepare);
}
BENCHMARK(BM_LevelFrameSubmit)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_LevelFrameWithRaster(benchmark::State& state) {
  Level& l = level();
  if (!l.gl) {
    state.SkipWithError("no GL context here");
    return;
  }
  engine::Renderer& r = l.gl->renderer();
  double prepare = 0;
  for (auto _ : state) {
    r.render();
    r.finish();
    prepare += r.stats().prepare_ms;
    state.PauseTiming();
    l.host->runtime().frame();
    state.ResumeTiming();
  }
  report(state, r, prepare);
}
BENCHMARK(BM_LevelFrameWithRaster)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
