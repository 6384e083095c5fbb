// The level's on-screen controls as the game ships them: a finger held on an arrow drives the
// bike as the keys do, through the UI the player sees.
#include <gmock/gmock.h>

#include "engine/ui/ui_system.h"
#include "level_fixture.h"

namespace {

using engine::Touch;
using engine::TouchPhase;
using engine::Vec2;
using engine::Vec3;
using game::G_manager;

// Runs the shipped scenes in place of the fixture's empty ones and feeds touches through a real UI
// system. Call load_level before hold or position, since both depend on the loaded level.
class LevelControls : public leveltest::LevelFixture {
 public:
  LevelControls() : ui(*rt) {
    rt->add_system(&ui);
    engine::Assets::global().set_root(PILLION_ASSETS_DIR);
    scenes = std::make_unique<engine::SceneSystem>(
        *rt, engine::SceneSystem::read_build_list(std::filesystem::path(PILLION_ASSETS_DIR) /
                                                  "scenes" / "build.json"));
  }
  // The ui member is destroyed before the base class tears down the runtime, so the runtime must
  // let go of it here.
  ~LevelControls() override { rt->remove_system(&ui); }
  void load_level(int n, int vehicle) {
    store().set_int("LevelLoad", n);
    store().set_int("SelectedVehicle", vehicle);
    rt->load_scene_now(1);
    frames(1);
  }
  // Holds fingers on the named controls of the shown control set for s seconds, then lifts.
  void hold(int vehicle, std::vector<std::string> names, double s) {
    // Each finger goes through Began for one frame, Stationary for s seconds and Ended for one
    // frame, then the list is emptied. The index in names is the finger's id. A missing control
    // ends the call before any touch is sent.
    std::vector<Touch> down;
    for (size_t i = 0; i < names.size(); ++i) {
      auto* o = rt->find_by_path("/Canvas/GamePlay/Controls" + std::to_string(vehicle + 1) + "/" +
                                 names[i]);
      EXPECT_NE(o, nullptr) << names[i];
      if (!o) return;
      const Vec2 p = *ui.tap_point(*o);
      down.push_back({static_cast<int>(i), p.x, p.y, 0, 0, TouchPhase::Began});
    }
    rt->input().set_touches(down);
    rt->frame();
    for (Touch& t : down) t.phase = TouchPhase::Stationary;
    rt->input().set_touches(down);
    seconds(s);
    for (Touch& t : down) t.phase = TouchPhase::Ended;
    rt->input().set_touches(down);
    rt->frame();
    rt->input().set_touches({});
  }
  Vec3 position() { return G_manager::car->transform().position(); }
  engine::UiSystem ui;
};

TEST_F(LevelControls, HeldArrowsDriveSteerAndBrakeTheBikeOfEveryControlSet) {
  for (int vehicle = 0; vehicle < 4; ++vehicle) {
    SCOPED_TRACE("vehicle " + std::to_string(vehicle + 1));
    load_level(1, vehicle);
    frames(30);
    const Vec3 start = position();
    hold(vehicle, {"Accelerate"}, 2.0);
    const Vec3 after_throttle = position();
    EXPECT_GT(after_throttle.z - start.z, 3.0f) << "forward, along the avenue";
    EXPECT_NEAR(after_throttle.x, start.x, 0.5f);

    hold(vehicle, {"Accelerate", "Left"}, 1.0);
    EXPECT_LT(position().x, after_throttle.x - 0.3f) << "steered left (-x, facing +z)";

    // The car kit's controller drives every vehicle, the car (which has no bike) too.
    auto* controller = game::G_manager::car->get_component<kits::CarController>();
    ASSERT_NE(controller, nullptr);
    const float moving = controller->speed();
    EXPECT_GT(moving, 20.0f);
    hold(vehicle, {"Brake"}, 1.0);
    EXPECT_LT(controller->speed(), moving - 15.0f) << "braked";
  }
}

}  // namespace
