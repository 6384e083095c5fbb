/*
 * Sets up the world the level tests run in: a runtime with its own preferences and scene files in
 * a temporary directory, a whole level loaded from a JSON rig, and small parking scenes made in
 * code. The fixture creates store, runtime, scenes and physics in order of dependence, and takes
 * them down in reverse once the objects are gone. The shipped variant swaps in the game's real
 * scenes and adds navigation. The builders return structs of pointers into the runtime's objects,
 * so these must not be used after the rig's root is destroyed.
 */
#include "level_fixture.h"

#include <unistd.h>

#include <atomic>
#include <stdexcept>

#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "game/all_types/register_all.h"
#include "game/menu/menumanager.h"
#include "kits/bike_kit/bike_camera.h"
#include "kits/bike_kit/bike_control.h"
#include "kits/vehicle_kit/car_controller.h"

namespace leveltest {

namespace {
constexpr const char* kLevelRigFile = PILLION_LEVEL_RIG;
}  // namespace

// The process id keeps parallel test runs apart and the counter keeps fixtures within one run
// apart: the second one in process 1234 gets pillion_level_test_1234_1.
std::filesystem::path make_temp_dir() {
  static std::atomic<int> n{0};
  auto d = std::filesystem::temp_directory_path() /
           ("pillion_level_test_" + std::to_string(::getpid()) + "_" + std::to_string(n++));
  // An earlier process with the same id may have left its directory behind, and old preferences in
  // it would leak into the test.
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
  // The runtime gets a plain pointer, so the store is created before it and released after it.
  options.prefs = prefs.get();
  rt = std::make_unique<engine::Runtime>(options);
  // Both scene indices need a file to load. Being empty, they let a test see that a scene change
  // removed the old level.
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
  // The runtime holds only a pointer to the physics world, so it has to be taken out before it is
  // deleted.
  rt->remove_system(physics.get());
  physics.reset();
  scenes.reset();
  rt.reset();
  prefs.reset();
  // Comes last, after the store and the runtime that use files in this directory have been
  // released.
  std::filesystem::remove_all(dir);
}

ShippedLevelFixture::ShippedLevelFixture() {
  engine::Assets::global().set_root(PILLION_ASSETS_DIR);
  scenes = std::make_unique<engine::SceneSystem>(
      *rt, engine::SceneSystem::read_build_list(std::filesystem::path(PILLION_ASSETS_DIR) /
                                                "scenes" / "build.json"));
  // Physics is taken out and added again below, so that navigation stands before it in the order
  // of systems.
  rt->remove_system(physics.get());
  engine::NavSettings settings;
  settings.cache_dir = dir / "navcache";
  settings.prebuilt_dir = std::filesystem::path(PILLION_ASSETS_DIR) / "scenes";
  nav = std::make_unique<engine::NavSystem>(*rt, settings);
  rt->add_system(nav.get());
  rt->add_system(physics.get());
}

// Runs before the base destructor, which then finds no roots left. The objects go first, while
// navigation is still registered for their on_destroy hooks.
ShippedLevelFixture::~ShippedLevelFixture() {
  std::vector<engine::GameObject*> roots = rt->roots();
  for (engine::GameObject* r : roots) rt->destroy_immediate(r);
  rt->remove_system(nav.get());
}

// Counts matching lines, not occurrences: a line that holds the text twice adds one.
int LevelFixture::log_count(const std::string& part) const {
  int n = 0;
  for (const std::string& line : engine::log::captured())
    if (line.find(part) != std::string::npos) ++n;
  return n;
}

LevelRig build_level(engine::SceneSystem& scenes, float editor_time) {
  // The rig as tools/gen_level_rig.py writes it, read once; each build loads a fresh copy with
  // the editor's time limit set.
  static const engine::Json rig = [] {
    std::ifstream in(kLevelRigFile);
    if (!in) throw std::runtime_error(std::string("cannot read ") + kLevelRigFile);
    return engine::Json::parse(in);
  }();
  // Edits go to this copy, so one test's time limit never reaches the cached rig.
  engine::Json doc = rig;
  bool timed = false;
  // Looks only at the direct children of the first object. If no G_manager is there, the build
  // throws instead of running with a limit the test did not ask for.
  for (engine::Json& o : doc["objects"][0]["children"])
    for (engine::Json& c : o["components"])
      if (c["type"] == "G_manager") c["fields"]["set_time"] = editor_time, timed = true;
  if (!timed) throw std::runtime_error(std::string(kLevelRigFile) + " has no G_manager");
  std::vector<engine::GameObject*> roots = scenes.load_json(doc, kLevelRigFile);

  LevelRig r;
  r.root = roots.at(0);
  // Paths are relative to the rig's root. A missing one throws with its name, so a changed rig is
  // reported here and not as a null pointer in some test.
  auto at = [&](const std::string& path) {
    engine::Transform* t = r.root->transform().find(path);
    if (!t) throw std::runtime_error(std::string(kLevelRigFile) + " has no " + path);
    return &t->game_object();
  };
  auto text = [&](const std::string& path) { return at(path)->get_component<engine::Text>(); };
  engine::GameObject* manager = at("G_manager");
  r.gm = manager->get_component<game::G_manager>();
  r.music = at("G_manager/GameMusic")->get_component<engine::AudioSource>();
  r.click = at("G_manager/ButtonClick")->get_component<engine::AudioSource>();
  for (int i = 0; i < 4; ++i) {
    // Object names count from 1 and the arrays from 0: bikes[0] is Bike1.
    r.bikes[i] = at("Bike" + std::to_string(i + 1));
    r.controls[i] = at("Canvas/GamePlay/Controls" + std::to_string(i + 1));
  }
  r.vkit_cam = at("Vkit_Camera");
  r.timebar = at("Canvas/TimeBar");
  r.timer = text("Canvas/TimeBar/Timer");
  r.gameplay = at("Canvas/GamePlay");
  r.pause = at("Canvas/PausePanel");
  r.failed = at("Canvas/FailedPanel");
  r.complete = at("Canvas/CompletePanel");
  r.levelscore = text("Canvas/CompletePanel/Score");
  r.besttime = text("Canvas/CompletePanel/BestTime");
  r.next_button = at("Canvas/CompletePanel/Next");
  r.rate = at("Canvas/RateUsPanel");
  r.loading = at("Canvas/LoadingBar");
  r.level_manager = at("LevelManager")->get_component<game::LevelManager>();
  for (int i = 0; i < 10; ++i) r.layouts[i] = at("LevelManager/Level" + std::to_string(i + 1));
  // Taken from the controller's own fields, so tests look at the same material it writes to.
  r.rider = r.gm->ChangeMaterialTexture;
  r.rider_textures = r.gm->TexToChange;
  return r;
}

engine::Color ParkingRig::area_colour() const {
  return area->get_component<engine::MeshRenderer>()->material().color;
}

// Everything is assembled between begin_building and end_building, so both CarParking halves have
// their fields filled before the roots are handed over.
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
    // The halves lie end to end along z: with a depth of 2.9, pick spans 0.05 to 2.95 and drop
    // -2.95 to -0.05, leaving a gap of 0.1 so the triggers don't overlap.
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
  // Halfway between the origin and the area, 4 up: an area at (10, 0, 20) puts the arrow at (5, 4,
  // 10).
  p.arrow = root("Arrow", at * 0.5f + engine::Vec3{0, 4, 0});
  p.arrow_to_drop = root("ArrowToDrop", (at + drop_at) * 0.5f + engine::Vec3{0, 4, 0});
  p.arrow_to_drop->transform().set_rotation(engine::Quat::euler(0, 45, 0));
  // A second loop, because both halves refer to the same gauge, points and arrows, which have to
  // exist first.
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
  // At 2.2 long, a body centred in a parking half and aligned with it has 0.35 to spare at each
  // end.
  g->add_component<engine::BoxCollider>()->size = {0.8f, 1.0f, 2.2f};
  return g;
}

}  // namespace leveltest
