/*
 * Builds the fixed scene the renderer tests draw, and offers two helpers for checking the
 * pictures. The constructor fills the runtime through the local helper functions and keeps plain
 * pointers to the objects and components that tests read or change. The runtime creates and holds
 * those objects, so a scene is usable only while its runtime lives. A test can use project() to
 * find the pixel where a world point should appear, and dump_png() to keep the picture for
 * viewing.
 */
#include "test_scene.h"

#include <stb_image_write.h>

#include <cmath>
#include <cstdlib>
#include <memory>

namespace engine::test {
namespace {

std::shared_ptr<Material> material(const char* name, Color c) {
  auto m = std::make_shared<Material>();
  m->name = name;
  m->color = c;
  return m;
}

// The mesh is named by a string and the material is moved in as the shared one, so several objects
// could be given the same material without copying it.
GameObject* mesh_object(Runtime& rt, const char* name, const char* mesh, Vec3 pos, Vec3 scale,
                        std::shared_ptr<Material> mat) {
  GameObject* o = rt.create_object(name);
  o->transform().set_position(pos);
  o->transform().set_local_scale(scale);
  auto* mr = o->add_component<MeshRenderer>();
  mr->mesh = mesh;
  mr->set_shared_material(std::move(mat));
  return o;
}

// Adds the RectTransform before any Text or Image, and the callers then fetch the object by name
// to add the visible component. Equal anchors make size the full size; with stretched anchors it
// is added to the anchored area, so zero fills the parent exactly.
RectTransform* ui_object(Runtime& rt, const char* name, Transform* parent, Vec2 anchor_min,
                         Vec2 anchor_max, Vec2 pivot, Vec2 pos, Vec2 size) {
  GameObject* o = rt.create_object(name, parent);
  auto* r = o->add_component<RectTransform>();
  r->anchor_min = anchor_min;
  r->anchor_max = anchor_max;
  r->pivot = pivot;
  r->anchored_position = pos;
  r->size_delta = size;
  return r;
}

}  // namespace

TestScene::TestScene(Runtime& rt) : runtime(rt) {
  GameObject* cam = rt.create_object("Main Camera");
  cam->set_tag("MainCamera");
  cam->transform().set_position({0, 2, -6});
  cam->transform().look_at({0, 0.5f, 0});
  camera = cam->add_component<Camera>();

  GameObject* sun_obj = rt.create_object("Sun");
  sun_obj->transform().set_rotation(Quat::euler(50, -30, 0));
  sun = sun_obj->add_component<Light>();
  sun->type = LightType::Directional;
  sun->shadows = true;

  GameObject* lamp_obj = rt.create_object("Lamp");
  lamp_obj->transform().set_position({-2.5f, 0.6f, -1.5f});
  lamp = lamp_obj->add_component<Light>();
  lamp->type = LightType::Point;
  lamp->color = Color(1, 0.6f, 0.2f);
  lamp->intensity = 2;
  lamp->range = 3;

  ground = mesh_object(rt, "Ground", "plane", {0, 0, 0}, {3, 1, 3},
                       material("ground", Color(0.5f, 0.5f, 0.5f)))
               ->get_component<MeshRenderer>();
  red_cube = mesh_object(rt, "Red", "box", {0, 0.5f, 0}, {1, 1, 1},
                         material("red", Color(0.9f, 0.1f, 0.1f)));
  green_cube = mesh_object(rt, "Green", "box", {2, 0.5f, 0}, {1, 1, 1},
                           material("green", Color(0.1f, 0.8f, 0.1f)));

  GameObject* canvas = rt.create_object("Canvas");
  canvas->add_component<Canvas>();
  Transform* c = &canvas->transform();
  ui_object(rt, "Title", c, {0.5f, 1}, {0.5f, 1}, {0.5f, 1}, {0, -10}, {600, 80});
  title = c->find("Title")->game_object().add_component<Text>();
  title->set_text("PILLION");
  title->font_size = 64;

  ui_object(rt, "Square", c, {0, 0}, {0, 0}, {0, 0}, {20, 20}, {100, 100});
  square = c->find("Square")->game_object().add_component<Image>();
  square->color = Color(0, 0, 1);

  ui_object(rt, "Gauge", c, {1, 0}, {1, 0}, {1, 0}, {-20, 20}, {160, 160});
  gauge = c->find("Gauge")->game_object().add_component<Image>();
  gauge->fill_method = FillMethod::Radial360;
  gauge->fill_amount = 0.25f;

  // Switched off only after its component is set up, so a test gets the half-transparent black by
  // activating the object and nothing else.
  ui_object(rt, "Fade", c, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
  GameObject& fade_obj = c->find("Fade")->game_object();
  fade = fade_obj.add_component<Image>();
  fade->color = Color(0, 0, 0, 0.5f);
  fade_obj.set_active(false);
}

// The point must lie in front of the camera, since both coordinates are divided by its depth. With
// a 90 degree field of view t is 1; in a 200x100 picture a local point (1, 1, 2) gives nx = 1 / (2
// * 1 * 2) = 0.25 and ny = 0.5, hence pixel (125, 25).
Vec2 project(const Camera& camera, Vec3 world, int w, int h) {
  Vec3 local = camera.transform().rotation().inverse() * (world - camera.transform().position());
  float t = std::tan(camera.field_of_view * kDeg2Rad * 0.5f);
  float aspect = static_cast<float>(w) / static_cast<float>(h);
  float nx = local.x / (local.z * t * aspect), ny = local.y / (local.z * t);
  return {(nx + 1) * 0.5f * w, (1 - ny) * 0.5f * h};
}

void dump_png(const Pixels& pixels, const std::string& name) {
  const char* dir = std::getenv("PILLION_RENDER_DUMP");
  // An empty picture is skipped as well, before any directory is made. The rows are written as
  // tightly packed RGBA, four bytes a pixel.
  if (!dir || pixels.width == 0) return;
  std::filesystem::create_directories(dir);
  std::string file = (std::filesystem::path(dir) / (name + ".png")).string();
  stbi_write_png(file.c_str(), pixels.width, pixels.height, 4, pixels.rgba.data(),
                 pixels.width * 4);
}

}  // namespace engine::test
