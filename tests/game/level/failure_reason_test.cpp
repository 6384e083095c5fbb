// The failure panel says why, in the shipped level scene: each way of losing a level puts its
// own line under the panel's title, and the first reason stands.
#include <gmock/gmock.h>

#include "engine/core/time.h"
#include "game/level/failure_reason.h"
#include "level_fixture.h"

namespace {

using engine::Vec3;
using game::G_manager;

class FailureReasons : public leveltest::LevelFixture {
 public:
  FailureReasons() {
    engine::Assets::global().set_root(PILLION_ASSETS_DIR);
    scenes = std::make_unique<engine::SceneSystem>(
        *rt, engine::SceneSystem::read_build_list(std::filesystem::path(PILLION_ASSETS_DIR) /
                                                  "scenes" / "build.json"));
  }
  void load_level(int n) {
    engine::Time::set_time_scale(1);  // an emptied energy bar stops time, as the retry undoes
    store().set_int("LevelLoad", n);
    store().set_int("SelectedVehicle", 0);
    rt->load_scene_now(1);
    frames(2);
  }
  // Drops the vehicle into the middle of an object of the active layout or the city.
  void put_vehicle_at(const std::string& path, float y) {
    engine::GameObject* target = rt->find_by_path(path);
    ASSERT_NE(target, nullptr) << path;
    engine::GameObject* car = G_manager::car.get();
    Vec3 p = target->transform().position();
    car->transform().set_position({p.x, y, p.z});
    car->get_component<engine::Rigidbody>()->set_velocity({});
  }
  std::string shown_reason() {
    engine::GameObject* line = rt->find_by_path("/Canvas/FailedPanel/Reason");
    if (!line || !line->active_in_hierarchy()) return "(no line on screen)";
    return line->get_component<engine::Text>()->text();
  }
};

TEST_F(FailureReasons, EachWayOfLosingSaysWhy) {
  struct Case {
    const char* name;
    int level;
    std::function<void(FailureReasons&)> lose;
    const char* line;
  };
  const Case cases[] = {
      {"the clock", 1, [](FailureReasons& f) { G_manager::Instance()->set_time = 0; },
       "Out of time"},
      {"the river", 1,
       [](FailureReasons& f) { f.put_vehicle_at("/LevelManager/Level1/Hazards/Water", -0.5f); },
       "You fell into the water"},
      {"the roadworks", 1,
       [](FailureReasons& f) {
         f.put_vehicle_at("/LevelManager/Level1/Hazards/GameOverZone", 0.6f);
       },
       "You hit the roadworks"},
      {"the energy bar", 8,
       [](FailureReasons& f) {
         f.rt->find_by_path("/Canvas/GamePlay/EnergyBar")
             ->get_component<engine::Slider>()
             ->set_value(0.001f);
       },
       "Out of energy"},
      {"off the world", 1,
       [](FailureReasons& f) {
         // Beyond the east edge of the ground, from where it falls.
         engine::GameObject* car = G_manager::car.get();
         car->transform().set_position({330, 1, 0});
         car->get_component<engine::Rigidbody>()->set_velocity({});
       },
       "You left the city"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    load_level(c.level);
    ASSERT_NE(G_manager::Instance(), nullptr);
    c.lose(*this);
    seconds(4);  // the failure panel comes a second after the failure (or the fall)
    EXPECT_TRUE(rt->find_by_path("/Canvas/FailedPanel")->active_in_hierarchy());
    EXPECT_EQ(shown_reason(), c.line);
    // The title stays the panel's own.
    EXPECT_EQ(rt->find_by_path("/Canvas/FailedPanel/Title")->get_component<engine::Text>()->text(),
              "LEVEL FAILED");
  }
}

TEST_F(FailureReasons, TheFirstReasonStands) {
  load_level(1);
  G_manager::Instance()->set_time = 0;
  frames(1);  // the controller handles the clock's failure
  // A splash after the clock ran out changes nothing.
  put_vehicle_at("/LevelManager/Level1/Hazards/Water", -0.5f);
  seconds(1.6);
  EXPECT_EQ(shown_reason(), "Out of time");
}

TEST_F(FailureReasons, TheEnergyBarAndTheHudAreDrawnUnderTheResultPanels) {
  load_level(8);
  // The bar is shown with its layout, in the HUD's in-play part, which the pause and result
  // panels take away.
  engine::GameObject* bar = rt->find_by_path("/Canvas/GamePlay/EnergyBar");
  ASSERT_NE(bar, nullptr);
  EXPECT_TRUE(bar->active_in_hierarchy());
  G_manager::Instance()->Pause();
  frames(1);
  EXPECT_FALSE(bar->active_in_hierarchy());
  G_manager::Instance()->Resume();
  frames(1);
  EXPECT_TRUE(bar->active_in_hierarchy());
  G_manager::Instance()->set_time = 0;
  seconds(1.6);
  EXPECT_TRUE(rt->find_by_path("/Canvas/FailedPanel")->active_in_hierarchy());
  EXPECT_FALSE(bar->active_in_hierarchy());
  // Another level has no bar.
  load_level(1);
  EXPECT_FALSE(rt->find_by_path("/Canvas/GamePlay/EnergyBar")->active_self());
  // In the HUD's own canvas every in-play element comes before the panels.
  engine::GameObject* canvas = rt->find_by_path("/Canvas");
  auto& children = canvas->transform().children();
  size_t first_panel = children.size(), last_hud = 0;
  for (size_t i = 0; i < children.size(); ++i) {
    const std::string& name = children[i]->game_object().name();
    if (name == "PausePanel" || name == "FailedPanel" || name == "CompletePanel" ||
        name == "RateUsPanel")
      first_panel = std::min(first_panel, i);
    else if (name != "LoadingBar")
      last_hud = i;
  }
  EXPECT_LT(last_hud, first_panel);
}

}  // namespace
