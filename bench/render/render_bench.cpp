// A 1280x720 frame of a city block: 2,000 boxes of mixed sizes and colours under a shadowing
// sun, and 20 UI elements (10 texts, 10 images). Measures the CPU side of a frame (collecting
// the scene, culling, batching, uploading and issuing draws) with the GPU work waited for
// outside the timing, and reports draw calls per frame. A second case times the whole frame
// including the software rasteriser, for reference on machines without a GPU.
//
// Runs without a display through SDL's offscreen driver.
#include <benchmark/benchmark.h>

#include <memory>

#include "engine/render/components.h"
#include "engine/render/window.h"
#include "engine/ui/ui.h"

namespace {

using namespace engine;

struct City {
  Runtime rt;
  OffscreenContext gl{rt};
  Camera* camera = nullptr;

  City() {
    GameObject* cam = rt.create_object("Main Camera");
    cam->set_tag("MainCamera");
    cam->transform().set_position({0, 25, -60});
    cam->transform().look_at({0, 0, 40});
    camera = cam->add_component<Camera>();
    GameObject* sun = rt.create_object("Sun");
    sun->transform().set_rotation(Quat::euler(50, -30, 0));
    auto* l = sun->add_component<Light>();
    l->type = LightType::Directional;
    l->shadows = true;

    std::shared_ptr<Material> mats[4];
    for (int i = 0; i < 4; ++i) {
      mats[i] = std::make_shared<Material>();
      mats[i]->color = Color(0.4f + 0.15f * i, 0.5f, 0.6f - 0.1f * i);
    }
    GameObject* block = rt.create_object("Block");
    for (int i = 0; i < 2000; ++i) {
      GameObject* b = rt.create_object("Building", &block->transform());
      float h = 2.0f + static_cast<float>((i * 7919) % 13);
      b->transform().set_local_position(
          {static_cast<float>(i % 50) * 4 - 100, h / 2, static_cast<float>(i / 50) * 4 - 20});
      b->transform().set_local_scale({3, h, 3});
      auto* mr = b->add_component<MeshRenderer>();
      mr->set_shared_material(mats[i % 4]);
      if (i % 10 == 0) mr->material().color = Color(0.9f, 0.3f, 0.2f);  // own instances
    }

    GameObject* canvas = rt.create_object("Canvas");
    canvas->add_component<Canvas>();
    for (int i = 0; i < 20; ++i) {
      GameObject* e = rt.create_object("Element", &canvas->transform());
      auto* r = e->add_component<RectTransform>();
      r->anchor_min = r->anchor_max = {0, 1};
      r->pivot = {0, 1};
      r->anchored_position = {20.0f + static_cast<float>(i % 5) * 240,
                              -20.0f - static_cast<float>(i / 5) * 90};
      r->size_delta = {220, 70};
      if (i % 2) {
        auto* t = e->add_component<Text>();
        t->set_text("Cash " + std::to_string(200 * i));
        t->font_size = 32;
      } else {
        auto* img = e->add_component<Image>();
        img->color = Color(0.1f, 0.1f, 0.1f, 0.6f);
        if (i % 4 == 0) {
          img->fill_method = FillMethod::Radial360;
          img->fill_amount = 0.6f;
        }
      }
    }
    gl.renderer().set_output_size(1280, 720);
    gl.renderer().render();  // uploads meshes, bakes the font
    gl.renderer().finish();
  }
};

City& city() {
  static City c;
  return c;
}

void report(benchmark::State& state, const Renderer& r, double prepare_total) {
  state.counters["draw_calls"] = r.stats().draw_calls;
  state.counters["instances"] = r.stats().instances;
  state.counters["triangles"] = r.stats().triangles;
  // The renderer's own CPU work per frame (scene walk, culling, batching, UI layout), without
  // the driver: on a GPU the driver's part of four draw calls is small, under llvmpipe it is
  // the software vertex pipeline and dominates the main thread's time.
  state.counters["prepare_ms"] = prepare_total / static_cast<double>(state.iterations());
}

void BM_FrameCpu(benchmark::State& state) {
  Renderer& r = city().gl.renderer();
  double prepare = 0;
  for (auto _ : state) {
    r.render();
    state.PauseTiming();
    r.finish();
    prepare += r.stats().prepare_ms;
    state.ResumeTiming();
  }
  report(state, r, prepare);
}
BENCHMARK(BM_FrameCpu)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_FrameWithSoftwareRaster(benchmark::State& state) {
  Renderer& r = city().gl.renderer();
  double prepare = 0;
  for (auto _ : state) {
    r.render();
    r.finish();
    prepare += r.stats().prepare_ms;
  }
  report(state, r, prepare);
}
BENCHMARK(BM_FrameWithSoftwareRaster)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
