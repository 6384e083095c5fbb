// Skinned models drawn: the joints move the vertices on the GPU, and instances in different poses
// drawn together each keep their own pose.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/render/model_data.h"
#include "engine/render/window.h"
#include "engine/scene/assets.h"
#include "test_scene.h"
#include "tests/support/base64.h"

namespace engine::test {
namespace {


// A blue 1x1 quad facing +z at glTF x 0...1 (drawn right of the origin seen from its front),
// riding the second of two joints; the clip "Slide" carries that joint 1 m along glTF -x (to
// the left, seen from the front) over a second, and holds there.
void write_sliding_quad(const std::filesystem::path& file) {
  std::vector<unsigned char> buf;
  // Appends the bytes and returns the offset where they start, read before the resize moves the
  // end. Each array here is a multiple of 4 bytes long, so the offsets (0, 48, 96, 108, 124, 188,
  // 316, 324) stay aligned for floats, as glTF requires. An array of another length would need
  // padding after it.
  auto put = [&](const void* p, size_t n) {
    size_t at = buf.size();
    buf.resize(at + n);
    std::memcpy(buf.data() + at, p, n);
    return at;
  };
  const float pos[] = {0, -0.5f, 0, 1, -0.5f, 0, 1, 0.5f, 0, 0, 0.5f, 0};
  const float nrm[] = {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1};
  const uint16_t idx[] = {0, 1, 2, 0, 2, 3};
  // These number the skin's own joint list, not the nodes: entry 1 of {1, 2} is node 2, "slider".
  // With the whole weight on it, each vertex follows that joint alone.
  const uint8_t joints[16] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
  const float weights[16] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
  // Identity for both joints, since both rest at the origin; a vertex then moves by exactly the
  // joint's own transform.
  const float ibm[32] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1,
                         1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  const float times[] = {0, 1};
  const float moves[] = {0, 0, 0, -1, 0, 0};
  // A braced list is evaluated left to right, so the arrays land in the buffer in this order. The
  // position in the list is also the buffer view and accessor number used in the JSON below; a
  // reorder must change both.
  size_t o[8] = {put(pos, sizeof pos),         put(nrm, sizeof nrm),   put(idx, sizeof idx),
                 put(joints, sizeof joints),   put(weights, sizeof weights),
                 put(ibm, sizeof ibm),         put(times, sizeof times), put(moves, sizeof moves)};
  size_t len[8] = {sizeof pos, sizeof nrm, sizeof idx, sizeof joints, sizeof weights,
                   sizeof ibm, sizeof times, sizeof moves};
  nlohmann::json views = nlohmann::json::array();
  for (int i = 0; i < 8; ++i)
    views.push_back({{"buffer", 0}, {"byteOffset", o[i]}, {"byteLength", len[i]}});
  // The buffer's length and base64 text are taken here, so every put must come before this.
  nlohmann::json j = {
      {"asset", {{"version", "2.0"}}},
      {"scene", 0},
      {"scenes", {{{"nodes", {0, 1}}}}},
      {"nodes", {{{"mesh", 0}, {"skin", 0}}, {{"name", "root"}, {"children", {2}}}, {{"name", "slider"}}}},
      {"skins", {{{"joints", {1, 2}}, {"inverseBindMatrices", 5}}}},
      {"meshes",
       {{{"primitives",
          {{{"attributes", {{"POSITION", 0}, {"NORMAL", 1}, {"JOINTS_0", 3}, {"WEIGHTS_0", 4}}},
            {"indices", 2},
            {"material", 0}}}}}}},
      {"materials", {{{"pbrMetallicRoughness", {{"baseColorFactor", {0.1, 0.2, 0.9, 1.0}}}}}}},
      {"animations",
       {{{"name", "Slide"},
         {"extras", {{"loop", false}}},
         {"samplers", {{{"input", 6}, {"output", 7}}}},
         {"channels", {{{"sampler", 0}, {"target", {{"node", 2}, {"path", "translation"}}}}}}}}},
      {"buffers",
       {{{"byteLength", buf.size()},
         {"uri", "data:application/octet-stream;base64," + base64(buf)}}}},
      {"bufferViews", views},
      {"accessors",
       {{{"bufferView", 0}, {"componentType", 5126}, {"count", 4}, {"type", "VEC3"},
         {"min", {0, -0.5, 0}}, {"max", {1, 0.5, 0}}},
        {{"bufferView", 1}, {"componentType", 5126}, {"count", 4}, {"type", "VEC3"}},
        {{"bufferView", 2}, {"componentType", 5123}, {"count", 6}, {"type", "SCALAR"}},
        {{"bufferView", 3}, {"componentType", 5121}, {"count", 4}, {"type", "VEC4"}},
        {{"bufferView", 4}, {"componentType", 5126}, {"count", 4}, {"type", "VEC4"}},
        {{"bufferView", 5}, {"componentType", 5126}, {"count", 2}, {"type", "MAT4"}},
        {{"bufferView", 6}, {"componentType", 5126}, {"count", 2}, {"type", "SCALAR"}},
        {{"bufferView", 7}, {"componentType", 5126}, {"count", 2}, {"type", "VEC3"}}}},
  };
  std::filesystem::create_directories(file.parent_path());
  // The unnamed stream closes at the end of the statement, so the file is complete on return.
  std::ofstream(file) << j.dump();
}

class SkinnedDraw : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running at the same time out of each other's folder.
    dir = std::filesystem::temp_directory_path() /
          ("pillion_skinned_" + std::to_string(::getpid()));
    old_root = Assets::global().root();
    Assets::global().set_root(dir);
    write_sliding_quad(dir / "models/slider.gltf");
  }
  void TearDown() override {
    // The root is global state: it goes back before the folder is deleted, so it never names a
    // missing one.
    Assets::global().set_root(old_root);
    std::filesystem::remove_all(dir);
  }
  std::filesystem::path dir, old_root;
};

bool blue(Color c) {
  // The ratio to red rejects white and grey, which a test of blue alone would pass.
  return c.b > 0.5f && c.b > 3 * c.r;
}

TEST_F(SkinnedDraw, JointsMoveTheVerticesAndEachInstanceKeepsItsPose) {
  Runtime rt;
  OffscreenContext gl(rt);
  GameObject* cam = rt.create_object("Camera");
  cam->transform().set_position({0, 0, 3});
  cam->transform().set_rotation(Quat::euler(0, 180, 0));  // looking at the model's front
  Camera* camera = cam->add_component<Camera>();
  camera->background = Color(0, 0, 0);
  GameObject* sun = rt.create_object("Sun");
  sun->transform().set_rotation(Quat::euler(0, 180, 0));
  sun->add_component<Light>()->type = LightType::Directional;
  // The pose is set by hand through advance, and no runtime frame runs in this test, so each
  // object stays at the clip time given here.
  auto add_slider = [&](float seconds) {
    GameObject* o = rt.create_object("Slider");
    auto* a = o->add_component<Animator>();
    a->controller = Animator::Controller::Clip;
    a->state = "Slide";
    a->advance(seconds, 0);
    o->add_component<MeshRenderer>()->mesh = "models/slider.gltf";
    return o;
  };

  GameObject* rest = add_slider(0);
  Pixels px = gl.renderer().render_pixels(*camera, 160, 90, false);
  dump_png(px, "skinned_rest");
  // The picture's centre is x = 80, so 100 samples the right half and 60 the left, both at
  // mid-height.
  EXPECT_TRUE(blue(px.at(100, 45))) << "at the start of its clip, right of the origin";
  EXPECT_FALSE(blue(px.at(60, 45)));

  // Left active, the resting quad would still colour the right-hand pixel and fail the check
  // below.
  rest->set_active(false);
  // 1.5 s is past the one-second clip, so the joint holds at -1 and the quad covers x -1 to 0.
  // Were the clip looped, it would be back at 0.5 s, covering -0.5 to 0.5.
  GameObject* slid = add_slider(1.5f);
  px = gl.renderer().render_pixels(*camera, 160, 90, false);
  dump_png(px, "skinned_slid");
  EXPECT_TRUE(blue(px.at(60, 45))) << "slid a metre to the left";
  EXPECT_FALSE(blue(px.at(100, 45)));

  // Both at once: one batch of two instances, each in its own pose.
  rest->set_active(true);
  px = gl.renderer().render_pixels(*camera, 160, 90, false);
  // If the two instances shared one pose, they would overlap and one of these pixels would stay
  // black.
  EXPECT_TRUE(blue(px.at(60, 45)));
  EXPECT_TRUE(blue(px.at(100, 45)));
  (void)slid;
}

}  // namespace
}  // namespace engine::test
