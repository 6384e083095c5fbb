// The cheaper picture a window draws on a software rasteriser: the scene smaller and stretched
// under a UI drawn at the full size, opaque draws nearest first, and captures at full quality.
// Each is checked against the full picture of the same scene.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/render/capture.h"
#include "engine/render/framebuffer.h"
#include "engine/render/gl.h"
#include "engine/render/software_renderer.h"
#include "engine/render/window.h"
#include "test_scene.h"

namespace engine::test {
namespace {

namespace rd = render_detail;

constexpr int kW = 320, kH = 180;

class SoftwarePicture : public ::testing::Test {
 protected:
  Runtime rt;
  OffscreenContext gl{rt};
  TestScene scene{rt};
  Renderer& renderer = gl.renderer();

  void SetUp() override { renderer.settings() = Renderer::Settings{}; renderer.settings().msaa_samples = 1; }

  // A picture of the whole window as render() would draw it, the scene at `scale`.
  Pixels window_picture(float scale) {
    auto out = rd::make_color_target(kW, kH, 0);
    Renderer::DrawOptions options;
    options.framebuffer = out->fbo;
    options.scene_scale = scale;
    renderer.draw(View::of(*scene.camera), kW, kH, options);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, out->fbo);
    Pixels px;
    px.width = kW;
    px.height = kH;
    px.rgba = rd::read_rgba_top_down(kW, kH);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    dump_png(px, "software_scale_" + std::to_string(static_cast<int>(scale * 100)));
    return px;
  }
  static float difference(Color a, Color b) {
    return std::max({std::fabs(a.r - b.r), std::fabs(a.g - b.g), std::fabs(a.b - b.b)});
  }
};

TEST_F(SoftwarePicture, AScaledSceneFillsTheWindowUnderAUiAsSharpAsAtFullSize) {
  const Pixels full = window_picture(1.0f);
  const Pixels scaled = window_picture(0.5f);
  ASSERT_EQ(scaled.width, kW);
  ASSERT_EQ(scaled.height, kH);
  // The scene where it is at full size, over the whole window (no corner left uncleared).
  Vec2 red = project(*scene.camera, {0, 0.5f, -0.5f}, kW, kH);
  Color r = scaled.at(static_cast<int>(red.x), static_cast<int>(red.y));
  EXPECT_GT(r.r, 3 * r.g);
  Vec2 green = project(*scene.camera, {2, 0.5f, -0.5f}, kW, kH);
  Color g = scaled.at(static_cast<int>(green.x), static_cast<int>(green.y));
  EXPECT_GT(g.g, 2 * g.r);
  for (auto [x, y] : {std::pair{1, 1}, std::pair{kW - 2, 1}, std::pair{1, kH / 2},
                      std::pair{kW - 2, kH / 2}})
    EXPECT_LT(difference(scaled.at(x, y), full.at(x, y)), 0.1f) << x << "," << y;
  // The blue square (100 reference pixels, 20 from the bottom-left corner; 720 reference
  // pixels high), edges included, is the full-size picture's pixel for pixel: a UI drawn into
  // the smaller picture and stretched would blur its edges into the scene.
  const float s = kH / 720.0f;
  for (int y = kH - static_cast<int>(120 * s); y < kH - static_cast<int>(20 * s); ++y)
    for (int x = static_cast<int>(20 * s); x < static_cast<int>(120 * s); ++x) {
      ASSERT_LT(difference(scaled.at(x, y), full.at(x, y)), 0.01f) << x << "," << y;
      ASSERT_GT(scaled.at(x, y).b, 0.95f) << x << "," << y;
    }
}

TEST_F(SoftwarePicture, NearestFirstDrawsTheSamePicture) {
  // Boxes of one mesh at several depths, in front of and behind each other and the cubes.
  auto mat = std::make_shared<Material>();
  for (int i = 0; i < 60; ++i) {
    GameObject* o = rt.create_object("Box" + std::to_string(i));
    o->transform().set_position({static_cast<float>(i % 6) - 2.5f, 0.5f + static_cast<float>(i % 3) * 0.3f,
                                 -3.0f + static_cast<float>(i / 6) * 1.5f});
    o->transform().set_local_scale({0.6f, 0.6f, 0.6f});
    auto* mr = o->add_component<MeshRenderer>();
    mr->set_shared_material(mat);
    mr->material().color = Color(0.2f, static_cast<float>(i % 5) / 5, 0.8f);
  }
  const Pixels by_batch = renderer.render_pixels(*scene.camera, kW, kH, true);
  const int instances = renderer.stats().instances, calls = renderer.stats().draw_calls;
  renderer.settings().opaque_front_to_back = true;
  const Pixels nearest_first = renderer.render_pixels(*scene.camera, kW, kH, true);
  EXPECT_EQ(renderer.stats().instances, instances);
  EXPECT_EQ(renderer.stats().draw_calls, calls);
  EXPECT_EQ(nearest_first.rgba, by_batch.rgba);
}

TEST_F(SoftwarePicture, ACaptureKeepsTheFullPictureAndTheWindowItsOwnSettings) {
  rt.add_system(&renderer);  // the window's renderer, which captures draw with
  struct Remove {
    Runtime& rt;
    Renderer& r;
    ~Remove() { rt.remove_system(&r); }
  } remove{rt, renderer};
  const std::optional<Pixels> full = capture_pixels(rt, *scene.camera, kW, kH);
  ASSERT_TRUE(full);
  rd::use_software_settings(renderer.settings());
  // Cheaper still, so that a capture drawn with any of them shows it.
  renderer.settings().shadow_distance = 2;
  renderer.settings().shadow_map_size = 256;
  const Renderer::Settings window = renderer.settings();
  const std::optional<Pixels> again = capture_pixels(rt, *scene.camera, kW, kH);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->rgba, full->rgba);
  EXPECT_EQ(renderer.settings().shadow_map_size, window.shadow_map_size);
  EXPECT_EQ(renderer.settings().shadow_distance, window.shadow_distance);
  EXPECT_EQ(renderer.settings().scene_scale, window.scene_scale);
  EXPECT_EQ(renderer.settings().opaque_front_to_back, window.opaque_front_to_back);
}

}  // namespace
}  // namespace engine::test
