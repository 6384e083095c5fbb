// A 3840x2160 screenshot of the level as the game takes it (K on the level's camera), on the
// software renderer with no window: end to end, and split into its four stages: drawing the
// view off screen (until the GPU is done), reading the pixels back, encoding the JPEG at
// quality 75, writing the file. The target for the whole is under 400 ms.
//
// Runs without a display through SDL's offscreen driver.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>

#include "app/engine_host.h"
#include "engine/render/capture.h"
#include "engine/render/components.h"

namespace {

constexpr int kWidth = 3840, kHeight = 2160;

struct Level {
  std::filesystem::path dir = std::filesystem::temp_directory_path() /
                              ("pillion_capture_bench_" + std::to_string(::getpid()));
  std::unique_ptr<app::EngineHost> host;
  engine::Camera* camera = nullptr;
  engine::Renderer* renderer = nullptr;

  Level() {
    std::filesystem::create_directories(dir);
    app::HostOptions options;
    options.headless = true;
    options.data_dir = dir;
    options.log_to_stderr = false;
    host = std::make_unique<app::EngineHost>(options);
    host->prefs().set_int("LevelLoad", 1);
    host->launch(1);
    for (int i = 0; i < 30; ++i) host->runtime().frame();
    engine::GameObject* cam = host->runtime().find("Vkit_Camera");
    camera = cam ? cam->get_component<engine::Camera>() : nullptr;
    renderer = engine::capture_renderer(host->runtime());
    // The first capture makes the GL context and uploads the meshes: not part of a capture.
    if (camera) engine::capture_jpeg(host->runtime(), *camera, kWidth, kHeight, dir / "warm.jpg");
  }
  ~Level() {
    host.reset();
    std::filesystem::remove_all(dir);
  }
};

Level& level() {
  static Level l;
  return l;
}

bool ready(benchmark::State& state) {
  if (level().camera && level().renderer) return true;
  state.SkipWithError("no level camera or no GL context here");
  return false;
}

void BM_Capture4K_EndToEnd(benchmark::State& state) {
  if (!ready(state)) return;
  Level& l = level();
  for (auto _ : state)
    benchmark::DoNotOptimize(
        engine::capture_jpeg(l.host->runtime(), *l.camera, kWidth, kHeight, l.dir / "shot.jpg"));
}
BENCHMARK(BM_Capture4K_EndToEnd)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

// The stages, each timed alone on the same view.
struct Stages {
  std::shared_ptr<engine::RenderTexture> target = std::make_shared<engine::RenderTexture>();
  engine::Pixels pixels;
  std::vector<unsigned char> jpeg;
  void render() {
    Level& l = level();
    target->width = kWidth;
    target->height = kHeight;
    l.camera->target_texture = target;
    // As a capture draws: one sample a pixel.
    const int samples = l.renderer->settings().msaa_samples;
    l.renderer->settings().msaa_samples = 1;
    l.renderer->render_to_texture(*l.camera);
    l.renderer->settings().msaa_samples = samples;
    l.renderer->finish();
    l.camera->target_texture.reset();
  }
};
Stages& stages() {
  static Stages s;
  return s;
}

void BM_Capture4K_Render(benchmark::State& state) {
  if (!ready(state)) return;
  for (auto _ : state) stages().render();
}
BENCHMARK(BM_Capture4K_Render)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

void BM_Capture4K_ReadBack(benchmark::State& state) {
  if (!ready(state)) return;
  Stages& s = stages();
  s.render();
  for (auto _ : state) s.pixels = level().renderer->read_pixels(*s.target);
}
BENCHMARK(BM_Capture4K_ReadBack)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

void BM_Capture4K_Encode(benchmark::State& state) {
  if (!ready(state)) return;
  Stages& s = stages();
  if (s.pixels.rgba.empty()) s.pixels = level().renderer->read_pixels(*s.target);
  for (auto _ : state) s.jpeg = engine::encode_jpeg(s.pixels, 75);
  state.counters["jpeg_kb"] = static_cast<double>(s.jpeg.size()) / 1024.0;
}
BENCHMARK(BM_Capture4K_Encode)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

void BM_Capture4K_Write(benchmark::State& state) {
  if (!ready(state)) return;
  Stages& s = stages();
  if (s.jpeg.empty()) s.jpeg = engine::encode_jpeg(level().renderer->read_pixels(*s.target), 75);
  const std::filesystem::path file = level().dir / "write.jpg";
  for (auto _ : state) {
    // As the capture writes: beside the file, then renamed over it.
    std::filesystem::path part = file;
    part += ".part";
    {
      std::ofstream out(part, std::ios::binary | std::ios::trunc);
      out.write(reinterpret_cast<const char*>(s.jpeg.data()),
                static_cast<std::streamsize>(s.jpeg.size()));
    }
    std::filesystem::rename(part, file);
  }
}
BENCHMARK(BM_Capture4K_Write)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

// Prints the usual table, then the whole capture beside its target.
class TargetReporter : public benchmark::ConsoleReporter {
 public:
  double end_to_end_ms = -1;
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs)
      if (r.run_name.function_name == "BM_Capture4K_EndToEnd" && !r.error_occurred)
        end_to_end_ms = r.GetAdjustedRealTime();
  }
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  TargetReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  if (reporter.end_to_end_ms >= 0)
    std::printf("\n4K screenshot of the level, end to end: %.0f ms (target: under 400)%s\n",
                reporter.end_to_end_ms, reporter.end_to_end_ms < 400 ? "" : "  MISSED");
  benchmark::Shutdown();
  return 0;
}
