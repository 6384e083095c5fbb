// glTF models: loaded through tinygltf, turned into our left-handed axes, drawn with their own
// base colour tinted by the renderer's material; a missing model is reported, not fatal.
#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/render/model_data.h"
#include "engine/render/window.h"
#include "engine/scene/assets.h"
#include "test_scene.h"
#include "tests/support/base64.h"

namespace engine::test {
namespace {


// A 1x1 quad in glTF axes, facing +z (the asset's front), its centre at glTF x = +0.5, so seen
// from the front it lies right of the origin. Counter-clockwise from the front, as glTF wants.
void write_quad_gltf(const std::filesystem::path& file, Color color) {
  const float pos[] = {0, -0.5f, 0, 1, -0.5f, 0, 1, 0.5f, 0, 0, 0.5f, 0};
  const float nrm[] = {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1};
  // Both triangles share the diagonal from corner 0 to corner 2 and keep the same winding. The
  // type must stay uint16_t to match the index accessor's component type.
  const uint16_t idx[] = {0, 1, 2, 0, 2, 3};
  // The arrays are packed back to back: 48 bytes of positions, 48 of normals and 12 of indices,
  // 108 in all. The buffer views start at 0, 48 and 96 in that order, and the accessors refer to
  // them by position, so a reordering here must be repeated there.
  std::vector<unsigned char> buf(sizeof pos + sizeof nrm + sizeof idx);
  std::memcpy(buf.data(), pos, sizeof pos);
  std::memcpy(buf.data() + sizeof pos, nrm, sizeof nrm);
  std::memcpy(buf.data() + sizeof pos + sizeof nrm, idx, sizeof idx);
  // nlohmann::json turns a braced list of pairs that each begin with a string into an object, and
  // other lists into arrays. The extra brace level around scenes, nodes, meshes and materials
  // therefore makes arrays of one object; dropping it changes the document's shape.
  nlohmann::json j = {
      {"asset", {{"version", "2.0"}}},
      {"scene", 0},
      {"scenes", {{{"nodes", {0}}}}},
      {"nodes", {{{"mesh", 0}}}},
      {"meshes",
       {{{"primitives",
          {{{"attributes", {{"POSITION", 0}, {"NORMAL", 1}}}, {"indices", 2}, {"material", 0}}}}}}},
      {"materials",
       {{{"pbrMetallicRoughness", {{"baseColorFactor", {color.r, color.g, color.b, 1.0}}}}}}},
      {"buffers",
       {{{"byteLength", buf.size()},
         {"uri", "data:application/octet-stream;base64," + base64(buf)}}}},
      {"bufferViews",
       {{{"buffer", 0}, {"byteOffset", 0}, {"byteLength", sizeof pos}},
        {{"buffer", 0}, {"byteOffset", sizeof pos}, {"byteLength", sizeof nrm}},
        {{"buffer", 0}, {"byteOffset", sizeof pos + sizeof nrm}, {"byteLength", sizeof idx}}}},
      {"accessors",
       {{{"bufferView", 0},
         {"componentType", 5126},
         {"count", 4},
         {"type", "VEC3"},
         {"min", {0, -0.5, 0}},
         {"max", {1, 0.5, 0}}},
        {{"bufferView", 1}, {"componentType", 5126}, {"count", 4}, {"type", "VEC3"}},
        {{"bufferView", 2}, {"componentType", 5123}, {"count", 6}, {"type", "SCALAR"}}}},
  };
  // An ofstream does not create directories, so this must come first. The test with the broken
  // model also writes into the directory made here.
  std::filesystem::create_directories(file.parent_path());
  // The temporary stream closes at the end of the statement, so the whole file can be read as soon
  // as the function returns.
  std::ofstream(file) << j.dump();
}

// Gives each test a fresh asset directory holding one blue quad, and points the process-wide asset
// root at it for the length of the test.
class Models : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = std::filesystem::temp_directory_path() / ("pillion_models_" + std::to_string(::getpid()));
    // Must be read before set_root replaces it, or TearDown would have nothing to go back to.
    old_root = Assets::global().root();
    Assets::global().set_root(dir);
    write_quad_gltf(dir / "models/quad.gltf", Color(0.1f, 0.2f, 0.9f));
  }
  void TearDown() override {
    // The root is shared by the whole process; left unchanged, it would name a deleted directory
    // for the tests that follow.
    Assets::global().set_root(old_root);
    std::filesystem::remove_all(dir);
  }
  std::filesystem::path dir, old_root;
};

TEST_F(Models, LoadsIntoLeftHandedAxesWithItsFrontKept) {
  ModelData m = load_gltf(dir / "models/quad.gltf");
  ASSERT_EQ(m.parts.size(), 1u);
  EXPECT_NEAR(m.bounds_min.x, -1, 1e-5f);  // x mirrored
  EXPECT_NEAR(m.bounds_max.x, 0, 1e-5f);
  EXPECT_NEAR(m.parts[0].base_color.b, 0.9f, 1e-5f);
  const MeshData& mesh = m.parts[0].mesh;
  // Corners are taken through the index list, since the winding depends on index order. Mirroring
  // x alone reverses it: with the file's order kept, (0, -0.5), (-1, -0.5), (-1, 0.5) would give a
  // cross product with z = -1, so the loader has to turn the triangles round too.
  const MeshVertex& a = mesh.vertices[mesh.indices[0]];
  const MeshVertex& b = mesh.vertices[mesh.indices[1]];
  const MeshVertex& c = mesh.vertices[mesh.indices[2]];
  EXPECT_GT(cross(b.position - a.position, c.position - a.position).z, 0);  // front still +z
  EXPECT_GT(a.normal.z, 0.99f);
}

TEST_F(Models, DrawnFromTheFrontOnTheRightSideWithTheMaterialTint) {
  Runtime rt;
  OffscreenContext gl(rt);
  GameObject* cam = rt.create_object("Camera");
  cam->transform().set_position({0, 0, 3});
  cam->transform().set_rotation(Quat::euler(0, 180, 0));  // looking at the model's front
  Camera* camera = cam->add_component<Camera>();
  camera->background = Color(0, 0, 0);
  GameObject* sun = rt.create_object("Sun");
  sun->transform().set_rotation(Quat::euler(0, 180, 0));  // shining onto the front
  sun->add_component<Light>()->type = LightType::Directional;
  GameObject* model = rt.create_object("Model");
  auto* mr = model->add_component<MeshRenderer>();
  mr->mesh = "models/quad.gltf";
  mr->material().color = Color(1, 1, 1);

  Pixels px = gl.renderer().render_pixels(*camera, 160, 90, false);
  dump_png(px, "model");
  // The camera looks along -z, so its right is -x, where the loaded quad lies (x from -1 to 0). A
  // model that kept its glTF x would fill the left sample and leave the right one black.
  Color right = px.at(80 + 20, 45), left = px.at(80 - 20, 45);
  EXPECT_GT(right.b, 0.5f);
  EXPECT_GT(right.b, 3 * right.r);
  EXPECT_LT(left.b, 0.5f) << "the model is mirrored";

  // White kept the model's blue, which rules out a tint that replaces the base colour. Red must
  // now remove it: (1, 0, 0) times (0.1, 0.2, 0.9) is (0.1, 0, 0).
  mr->material().color = Color(1, 0, 0);  // tint times the model's blue: dark
  Color tinted = gl.renderer().render_pixels(*camera, 160, 90, false).at(100, 45);
  EXPECT_LT(tinted.b, 0.1f);
}

TEST_F(Models, TexturesAreDrawnRightWayUpAndAMissingOneShowsInMagenta) {
  // 2x2 picture: top row red, bottom row blue (as an image file stores it, top row first).
  const unsigned char rgba[] = {255, 0, 0, 255, 255, 0, 0, 255, 0, 0, 255, 255, 0, 0, 255, 255};
  std::filesystem::create_directories(dir / "textures");
  // The last argument is the row stride: 2 pixels of 4 bytes.
  ASSERT_TRUE(stbi_write_png((dir / "textures/flag.png").string().c_str(), 2, 2, 4, rgba, 8));
  Runtime rt;
  OffscreenContext gl(rt);
  GameObject* cam = rt.create_object("Camera");
  cam->transform().set_position({0, 0, -2});
  Camera* camera = cam->add_component<Camera>();
  GameObject* board = rt.create_object("Board");
  board->transform().set_local_scale({3, 3, 1});
  auto* mr = board->add_component<MeshRenderer>();
  mr->mesh = "quad";
  auto mat = std::make_shared<Material>();
  mat->main_texture = Assets::global().texture("textures/flag.png");
  // The renderer draws from this same object, so changing mat->main_texture below shows in the
  // next picture without setting the material again.
  mr->set_shared_material(mat);
  Pixels px = gl.renderer().render_pixels(*camera, 64, 64, false);
  dump_png(px, "texture");
  // The samples lie 12 rows above and below the middle, where the two colours meet. Comparing
  // channels, not absolute levels, leaves room for shading.
  Color top = px.at(32, 20), bottom = px.at(32, 44);
  EXPECT_GT(top.r, 2 * top.b);
  EXPECT_GT(bottom.b, 2 * bottom.r);
  EXPECT_EQ(mat->main_texture->width, 2);

  // Cleared before the texture is requested, so a report from either the request or the draw
  // counts towards the single one expected.
  log::clear_captured();
  mat->main_texture = Assets::global().texture("textures/none.png");
  Pixels placeholder = gl.renderer().render_pixels(*camera, 64, 64, false);
  dump_png(placeholder, "texture_missing");
  Color c = placeholder.at(32, 32);
  // The added 0.1 makes a black pixel fail (0 is not above 0.1), and the factor 3 makes a white
  // one fail (1 is not above 3.1).
  EXPECT_GT(c.r, 3 * c.g + 0.1f) << c.r << " " << c.g << " " << c.b;  // magenta, lit
  EXPECT_GT(c.b, 3 * c.g + 0.1f);
  ASSERT_EQ(log::captured().size(), 1u);
  EXPECT_NE(log::captured()[0].find("textures/none.png"), std::string::npos);
}

TEST_F(Models, MissingOrBrokenModelsAreReportedOnceAndTheFrameStillDraws) {
  std::ofstream(dir / "models/broken.gltf") << "{ not json";
  Runtime rt;
  OffscreenContext gl(rt);
  TestScene scene(rt);
  for (const char* name : {"models/missing.gltf", "models/broken.gltf"}) {
    GameObject* o = rt.create_object(name);
    o->add_component<MeshRenderer>()->mesh = name;
  }
  log::clear_captured();
  Pixels px = gl.renderer().render_pixels(*scene.camera, 64, 36, false);
  // The second frame shows that a failure is remembered: a renderer that tried again would log
  // each name twice.
  gl.renderer().render_pixels(*scene.camera, 64, 36, false);
  int missing = 0, broken = 0;
  for (const std::string& line : log::captured()) {
    if (line.find("models/missing.gltf") != std::string::npos) ++missing;
    if (line.find("models/broken.gltf") != std::string::npos) ++broken;
  }
  EXPECT_EQ(missing, 1);
  EXPECT_EQ(broken, 1);
  EXPECT_EQ(px.width, 64);
}

TEST_F(Models, ModelsReadAheadAtASceneLoadAreDrawnAndAMissingOneIsStillReported) {
  Runtime rt;
  OffscreenContext gl(rt);
  GameObject* cam = rt.create_object("Camera");
  cam->transform().set_position({0, 0, 3});
  cam->transform().set_rotation(Quat::euler(0, 180, 0));
  Camera* camera = cam->add_component<Camera>();
  camera->background = Color(0, 0, 0);
  GameObject* sun = rt.create_object("Sun");
  sun->transform().set_rotation(Quat::euler(0, 180, 0));
  sun->add_component<Light>()->type = LightType::Directional;
  // The same model on two objects, a missing one and a primitive, as a loaded scene has them.
  for (const char* name : {"models/quad.gltf", "models/quad.gltf", "models/missing.gltf", "box"}) {
    GameObject* o = rt.create_object(name);
    auto* mr = o->add_component<MeshRenderer>();
    mr->mesh = name;
    mr->material().color = Color(1, 1, 1);
    // At the origin the box would overlap the quads and could cover the sampled pixel. It is here
    // because its mesh name is not a file, and reading ahead must not report it.
    if (std::string(name) == "box") o->transform().set_position({0, 0, -50});  // out of sight
  }
  // The log is not cleared again after this, so the final count spans reading ahead and drawing. A
  // failure swallowed while reading ahead would give 0, and one reported in both places 2.
  log::clear_captured();
  gl.renderer().scene_loaded(0);  // what the runtime calls once a scene is loaded
  EXPECT_TRUE(log::captured().empty()) << "reading ahead reports nothing itself";
  Pixels px = gl.renderer().render_pixels(*camera, 160, 90, false);
  Color right = px.at(100, 45);
  EXPECT_GT(right.b, 0.5f);
  EXPECT_GT(right.b, 3 * right.r);
  int missing = 0;
  for (const std::string& line : log::captured())
    if (line.find("models/missing.gltf") != std::string::npos) ++missing;
  EXPECT_EQ(missing, 1);
}

}  // namespace
}  // namespace engine::test
