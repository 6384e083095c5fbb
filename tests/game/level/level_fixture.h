#pragma once
// A headless runtime for the level's components: a saved progress store in a fresh temporary
// folder, the scene module with a two-scene build list of empty scenes (so restarts and menu
// returns can load), physics, and every type of the game registered. LevelRig is a small
// generated level scene: the controller with its panels and texts, four vehicles, their
// control sets, the follow camera, and ten empty layouts under a LevelManager.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/core/prefs.h"
#include "engine/core/runtime.h"
#include "engine/nav/nav_system.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/components.h"
#include "engine/scene/scene_system.h"
#include "engine/ui/ui.h"
#include "game/level/car_parking.h"
#include "game/level/g_manager.h"
#include "game/level/level_manager.h"
#include "kits/bike_kit/bike_camera.h"
#include "kits/bike_kit/bike_control.h"
#include "kits/vehicle_kit/car_camera.h"
#include "kits/vehicle_kit/car_controller.h"

namespace leveltest {

// A fresh folder for one test, removed afterwards.
std::filesystem::path make_temp_dir();

class LevelFixture : public ::testing::Test {
 public:
  LevelFixture();
  ~LevelFixture() override;

  void frames(int n) {
    for (int i = 0; i < n; ++i) rt->frame();
  }
  // Runs the frames that cover s seconds of unscaled time at 1/60 s a frame.
  void seconds(double s) { frames(static_cast<int>(std::ceil(s * 60.0 - 1e-9))); }
  // Lines of the log that contain the text.
  int log_count(const std::string& part) const;
  engine::Prefs& store() { return *prefs; }

  std::filesystem::path dir;
  std::unique_ptr<engine::Prefs> prefs;
  std::unique_ptr<engine::Runtime> rt;
  std::unique_ptr<engine::SceneSystem> scenes;
  std::unique_ptr<engine::PhysicsWorld> physics;
};

// The shipped scenes (assets/scenes/build.json) with the navigation the game runs, in the
// game's order: navigation before physics, so the cars' kinematic bodies move in the step their
// agents do.
class ShippedLevelFixture : public LevelFixture {
 public:
  ShippedLevelFixture();
  ~ShippedLevelFixture() override;
  std::unique_ptr<engine::NavSystem> nav;
};

// A small level: what the level controller works on, built in code.
struct LevelRig {
  engine::GameObject* root = nullptr;  // everything below one root, removed in one go
  game::G_manager* gm = nullptr;
  game::LevelManager* level_manager = nullptr;
  std::array<engine::GameObject*, 4> bikes{};
  std::array<engine::GameObject*, 4> controls{};
  std::array<engine::GameObject*, 10> layouts{};
  engine::GameObject *failed = nullptr, *pause = nullptr, *complete = nullptr, *rate = nullptr,
                     *gameplay = nullptr, *timebar = nullptr, *loading = nullptr,
                     *next_button = nullptr, *vkit_cam = nullptr;
  engine::Text *timer = nullptr, *besttime = nullptr, *levelscore = nullptr;
  engine::AudioSource *music = nullptr, *click = nullptr;
  std::shared_ptr<engine::Material> rider;
  std::vector<std::shared_ptr<engine::Texture>> rider_textures;
};

// A parking zone as the level layouts hold it: the visible area with its two trigger halves
// ("Pick_Drop_1" tagged "pick" in front, "Pick_Drop_2" tagged "drop" behind, 3.6 x 2 x 2.9 m
// each, meeting at the area's centre), the gauge, the two markers, the drop area and the
// guide arrow with its after-pickup pose. Each half carries a CarParking with the same fields.
struct ParkingRig {
  engine::GameObject *area = nullptr, *pick = nullptr, *drop = nullptr, *pickup_point = nullptr,
                     *drop_point = nullptr, *drop_area = nullptr, *arrow = nullptr,
                     *arrow_to_drop = nullptr;
  engine::Image* gauge = nullptr;
  game::CarParking *pick_half = nullptr, *drop_half = nullptr;
  engine::Color area_colour() const;
};
ParkingRig build_parking(engine::Runtime& rt, engine::Vec3 at, engine::Vec3 drop_at,
                         bool istrue = true);

// A plain body for trigger tests: a 0.8 x 1 x 2.2 m box with a rigid body (no gravity, so it
// stays where it is placed) and the given tag.
engine::GameObject* make_body(engine::Runtime& rt, const std::string& name, const std::string& tag,
                              engine::Vec3 at, bool gravity = false);

// Loads the rig (tests/game/level/data/level_rig.json, written by tools/gen_level_rig.py) into
// the running scene: every object exists and every field is set before any awake runs.
// `editor_time` is the controller's set_time from the editor.
LevelRig build_level(engine::SceneSystem& scenes, float editor_time = 45.0f);

}  // namespace leveltest
