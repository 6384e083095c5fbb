#include "level_fixture.h"

#include <unistd.h>

#include <atomic>

#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "game/all_types/register_all.h"
#include "game/menu/menumanager.h"
#include "kits/bike_kit/bike_camera.h"
#include "kits/bike_kit/bike_control.h"
#include "kits/vehicle_kit/car_controller.h"

namespace leveltest {

std::filesystem::path make_temp_dir() {
  static std::atomic<int> n{0};
  auto d = std::filesystem::temp_directory_path() /
           ("pillion_level_test_" + std::to_string(::getpid()) + "_" + std::to_string(n++));
  std::filesystem::remove_all(d);
  std::filesystem::create_directories(d);
  return d;
}

LevelFixture::LevelFixture() {
  game::register_all(engine::Registry::global());
  dir = make_temp_dir();
  prefs = std::make_unique<engine::Prefs>(dir / "prefs.db");
  engine::RuntimeOptions options;
  options.data_dir = dir;
  options.prefs = prefs.get();
  rt = std::make_unique<engine::Runtime>(options);
  for (const char* name : {"scene0.json", "scene1.json"})
    std::ofstream(dir / name) << R"({"name": "empty", "objects": []})";
  scenes = std::make_unique<engine::SceneSystem>(
      *rt, std::vector<std::filesystem::path>{dir / "scene0.json", dir / "scene1.json"});
  physics = std::make_unique<engine::PhysicsWorld>(*rt);
  rt->add_system(physics.get());

  // Class-wide values start at their launch values: the new runtime has reset them.
  engine::log::clear_captured();
}

LevelFixture::~LevelFixture() {
  // Objects go with their on_destroy hooks, so the shared instances let go of them.
  std::vector<engine::GameObject*> roots = rt->roots();
  for (engine::GameObject* r : roots) rt->destroy_immediate(r);
  rt->remove_system(physics.get());
  physics.reset();
  scenes.reset();
  rt.reset();
  prefs.reset();
  std::filesystem::remove_all(dir);
}

int LevelFixture::log_count(const std::string& part) const {
  int n = 0;
  for (const std::string& line : engine::log::captured())
    if (line.find(part) != std::string::npos) ++n;
  return n;
}

LevelRig build_level(engine::Runtime& rt, float editor_time) {
  LevelRig r;
  rt.begin_building();
  r.root = rt.create_object("Level");
  auto obj = [&](const std::string& name, engine::GameObject* parent = nullptr,
                 bool active = true) {
    engine::GameObject* g = rt.create_object(name, &(parent ? parent : r.root)->transform());
    g->set_active(active);
    return g;
  };
  auto text = [&](const std::string& name, engine::GameObject* parent) {
    return obj(name, parent)->add_component<engine::Text>();
  };

  engine::GameObject* manager = obj("G_manager");
  r.gm = manager->add_component<game::G_manager>();
  r.music = obj("GameMusic", manager)->add_component<engine::AudioSource>();
  r.click = obj("ButtonClick", manager)->add_component<engine::AudioSource>();

  for (int i = 0; i < 4; ++i) {
    r.bikes[i] = obj("Bike" + std::to_string(i + 1), nullptr, false);
    r.bikes[i]->set_tag("Player");
    r.bikes[i]->transform().set_position({i * 10.0f, 0.5f, -50.0f});
    auto* rb = r.bikes[i]->add_component<engine::Rigidbody>();
    rb->use_gravity = false;
    r.bikes[i]->add_component<engine::BoxCollider>()->size = {0.8f, 1.0f, 2.2f};
    r.bikes[i]->add_component<engine::AudioSource>();
    r.bikes[i]->add_component<kits::CarController>();
    r.bikes[i]->add_component<kits::BikeControl>();
  }
  r.vkit_cam = obj("Vkit_Camera");
  r.vkit_cam->add_component<kits::BikeCamera>()->set_enabled(false);

  engine::GameObject* canvas = obj("Canvas");
  canvas->add_component<engine::Canvas>();
  r.timebar = obj("TimeBar", canvas);
  r.timer = text("Timer", r.timebar);
  r.gameplay = obj("GamePlay", canvas);
  for (int i = 0; i < 4; ++i)
    r.controls[i] = obj("Controls" + std::to_string(i + 1), r.gameplay, false);
  r.pause = obj("PausePanel", canvas, false);
  r.failed = obj("FailedPanel", canvas, false);
  r.complete = obj("CompletePanel", canvas, false);
  r.levelscore = text("Score", r.complete);
  r.besttime = text("BestTime", r.complete);
  r.next_button = obj("Next", r.complete);
  r.rate = obj("RateUsPanel", canvas, false);
  r.loading = obj("LoadingBar", canvas, false);

  r.rider = std::make_shared<engine::Material>();
  r.rider->name = "rider";
  r.rider->main_texture = engine::Assets::global().texture("textures/level/rider_default.png");
  for (int i = 0; i < 3; ++i)
    r.rider_textures.push_back(
        engine::Assets::global().texture("textures/level/rider_" + std::to_string(i) + ".png"));

  engine::GameObject* levels = obj("LevelManager");
  r.level_manager = levels->add_component<game::LevelManager>();
  for (int i = 0; i < 10; ++i) r.layouts[i] = obj("Level" + std::to_string(i + 1), levels, false);

  game::G_manager& gm = *r.gm;
  gm.bike1 = r.bikes[0], gm.bike2 = r.bikes[1], gm.bike3 = r.bikes[2], gm.bike4 = r.bikes[3];
  gm.control1 = r.controls[0], gm.control2 = r.controls[1];
  gm.control3 = r.controls[2], gm.control4 = r.controls[3];
  gm.set_time = editor_time;
  gm.timer = r.timer;
  gm.besttime = r.besttime;
  gm.levelscore = r.levelscore;
  gm.levelfailed_panel = r.failed;
  gm.levelpause_panel = r.pause;
  gm.levelcomplete_panel = r.complete;
  gm.gamePlay = r.gameplay;
  gm.rateuspanel = r.rate;
  gm.timebar = r.timebar;
  gm.levels.assign(r.layouts.begin(), r.layouts.end());
  gm.vkit_cam = r.vkit_cam;
  gm.loading_bar = r.loading;
  gm.gameMusic = r.music;
  gm.buttonClick = r.click;
  gm.ChangeMaterialTexture = r.rider;
  gm.TexToChange = r.rider_textures;
  r.level_manager->Levels.assign(r.layouts.begin(), r.layouts.end());
  r.level_manager->nextLevelButton = r.next_button;

  rt.end_building({r.root});
  return r;
}

engine::Color ParkingRig::area_colour() const {
  return area->get_component<engine::MeshRenderer>()->material().color;
}

ParkingRig build_parking(engine::Runtime& rt, engine::Vec3 at, engine::Vec3 drop_at, bool istrue) {
  ParkingRig p;
  rt.begin_building();
  std::vector<engine::GameObject*> roots;
  auto root = [&](const std::string& name, engine::Vec3 pos, bool active = true) {
    engine::GameObject* g = rt.create_object(name);
    g->transform().set_position(pos);
    g->set_active(active);
    roots.push_back(g);
    return g;
  };
  p.area = root("ParkArea", at);
  auto area_material = std::make_shared<engine::Material>();
  area_material->name = "park_area";
  p.area->add_component<engine::MeshRenderer>()->set_shared_material(area_material);
  for (int i = 0; i < 2; ++i) {
    engine::GameObject* half =
        rt.create_object("Pick_Drop_" + std::to_string(i + 1), &p.area->transform());
    half->set_tag(i == 0 ? "pick" : "drop");
    half->transform().set_local_position({0, 1, i == 0 ? 1.5f : -1.5f});
    auto* box = half->add_component<engine::BoxCollider>();
    box->is_trigger = true;
    box->size = {3.6f, 2, 2.9f};
    (i == 0 ? p.pick : p.drop) = half;
  }
  engine::GameObject* canvas = root("ParkCanvas", {});
  canvas->add_component<engine::Canvas>();
  engine::GameObject* gauge = rt.create_object("ParkGauge", &canvas->transform());
  p.gauge = gauge->add_component<engine::Image>();
  p.gauge->fill_method = engine::FillMethod::Radial360;
  p.gauge->fill_amount = 0;
  p.pickup_point = root("PickupPoint", at + engine::Vec3{0, 3, 0});
  p.drop_point = root("DropPoint", drop_at + engine::Vec3{0, 3, 0}, false);
  p.drop_area = root("DropArea", drop_at);
  p.drop_area->transform().set_rotation(engine::Quat::euler(0, 90, 0));
  p.arrow = root("Arrow", at * 0.5f + engine::Vec3{0, 4, 0});
  p.arrow_to_drop = root("ArrowToDrop", (at + drop_at) * 0.5f + engine::Vec3{0, 4, 0});
  p.arrow_to_drop->transform().set_rotation(engine::Quat::euler(0, 45, 0));
  for (engine::GameObject* half : {p.pick, p.drop}) {
    auto* c = half->add_component<game::CarParking>();
    c->park_image = p.gauge;
    c->pickup_point = p.pickup_point;
    c->droping_point = p.drop_point;
    c->istrue = istrue;
    c->parkArea = p.area;
    c->dropArea = p.drop_area;
    c->pointingarrow1 = p.arrow;
    c->pointingarrow2 = p.arrow_to_drop;
    (half == p.pick ? p.pick_half : p.drop_half) = c;
  }
  rt.end_building(roots);
  return p;
}

engine::GameObject* make_body(engine::Runtime& rt, const std::string& name, const std::string& tag,
                              engine::Vec3 at, bool gravity) {
  engine::GameObject* g = rt.create_object(name);
  g->set_tag(tag);
  g->transform().set_position(at);
  g->add_component<engine::Rigidbody>()->use_gravity = gravity;
  g->add_component<engine::BoxCollider>()->size = {0.8f, 1.0f, 2.2f};
  return g;
}

}  // namespace leveltest
