// The level scene as the game ships it, at the edges of its world: every layout is walled in,
// anything that still falls out fails the level through G_manager, energy bars last as long as
// their level's clock, and the passenger is seen on the pillion seat while riding.
#include <gmock/gmock.h>

#include "game/level/objective_triggers.h"
#include "game/level/passenger.h"
#include "game/level/pillion_passenger.h"
#include "level_fixture.h"

namespace {

using engine::Vec3;
using game::G_manager;

// The ground of the city (tools/gen_level_scene.py: GROUND_CENTRE, GROUND_HALF).
constexpr float kMinX = -300, kMaxX = 300, kMinZ = -150, kMaxZ = 450;

class LevelWorld : public leveltest::LevelFixture {
 public:
  LevelWorld() {
    engine::Assets::global().set_root(PILLION_ASSETS_DIR);
    scenes = std::make_unique<engine::SceneSystem>(
        *rt, engine::SceneSystem::read_build_list(std::filesystem::path(PILLION_ASSETS_DIR) /
                                                  "scenes" / "build.json"));
  }
  ~LevelWorld() override { rt->input().clear_axis_override("Vertical"); }
  void load_level(int n) {
    store().set_int("LevelLoad", n);
    store().set_int("SelectedVehicle", (n - 1) % 4);
    rt->load_scene_now(1);
    frames(1);
  }
  engine::GameObject* layout(int n) {
    return rt->find_by_path("/LevelManager/Level" + std::to_string(n));
  }
  engine::GameObject* car() { return G_manager::car.get(); }
  void place(Vec3 at, float heading) {
    car()->transform().set_position_and_rotation(at, engine::Quat::euler(0, heading, 0));
    if (auto* rb = car()->get_component<engine::Rigidbody>()) rb->set_velocity({});
  }
  bool failed_panel() { return rt->find_by_path("/Canvas/FailedPanel")->active_self(); }
};

// Full throttle straight at one of the four barriers (each layout takes the next edge, so
// every edge is driven into): the vehicle stays on the ground inside, and nothing fails.
TEST_F(LevelWorld, EveryLayoutIsWalledInAtTheEdgesOfTheGround) {
  struct Edge {
    const char* name;
    Vec3 start;
    float heading;
  };
  // Each run-up lies on open ground between two blocks of the city (tools/city.py).
  const Edge edges[] = {{"north", {0, 0.6f, kMaxZ - 30}, 0},
                        {"east", {kMaxX - 30, 0.6f, 50}, 90},
                        {"south", {0, 0.6f, kMinZ + 30}, 180},
                        {"west", {kMinX + 30, 0.6f, 50}, 270}};
  for (int n = 1; n <= 10; ++n) {
    const Edge& e = edges[(n - 1) % 4];
    SCOPED_TRACE("level " + std::to_string(n) + ", " + e.name + " edge");
    load_level(n);
    place(e.start, e.heading);
    rt->input().set_axis_override("Vertical", 1);
    seconds(8);
    rt->input().clear_axis_override("Vertical");
    const Vec3 p = car()->transform().position();
    EXPECT_GT(p.x, kMinX);
    EXPECT_LT(p.x, kMaxX);
    EXPECT_GT(p.z, kMinZ);
    EXPECT_LT(p.z, kMaxZ);
    EXPECT_GT(p.y, 0.0f) << "still on the ground";
    // It got there: within a few metres of the edge it drove at.
    const float to_edge = std::min({p.x - kMinX, kMaxX - p.x, p.z - kMinZ, kMaxZ - p.z});
    EXPECT_LT(to_edge, 5.0f);
    EXPECT_TRUE(G_manager::Instance()->isgame);
    EXPECT_FALSE(failed_panel());
  }
}

// Put past an edge (as a gap in the walls would let it go), the vehicle falls and the level
// fails the way water fails it: G_manager's failure, its panel a second later.
TEST_F(LevelWorld, FallingOutOfTheWorldFailsEveryLayout) {
  for (int n = 1; n <= 10; ++n) {
    SCOPED_TRACE("level " + std::to_string(n));
    engine::log::clear_captured();
    load_level(n);
    const Vec3 outside[] = {{0, 1, kMinZ - 20}, {kMaxX + 20, 1, 0}, {0, 1, kMaxZ + 20},
                            {kMinX - 20, 1, 200}};
    place(outside[n % 4], 0);
    seconds(4);
    EXPECT_EQ(log_count("Fell out of the world: " + car()->path()), 1);
    EXPECT_FALSE(G_manager::Instance()->isgame);
    EXPECT_TRUE(failed_panel());
    EXPECT_EQ(log_count("Interstitial_Vidnet_First"), 1) << "the controller's own failure";
  }
}

TEST_F(LevelWorld, EnergyBarsLastAsLongAsTheirLevelsClock) {
  load_level(1);  // the scene holds every layout, shown or not
  int bars = 0;
  for (int n = 1; n <= 10; ++n) {
    for (auto* bar : layout(n)->get_components_in_children<game::Energy_Bar>(true)) {
      ++bars;
      EXPECT_GE(bar->full_bar_seconds, *G_manager::time_limit(n - 1)) << "level " << n;
    }
  }
  EXPECT_GT(bars, 0);
}

// Level 2's ride: nobody on the seat before the pickup, the passenger seated behind the rider
// after it (while the ride's own passenger object waits hidden at the drop), and off the seat
// again once the drop-off begins.
TEST_F(LevelWorld, ThePassengerSitsOnThePillionWhileRiding) {
  load_level(2);
  G_manager* gm = G_manager::Instance();
  auto* pillion = car()->get_component<game::PillionPassenger>();
  ASSERT_NE(pillion, nullptr);
  ASSERT_NE(pillion->seated, nullptr);
  auto* passenger = layout(2)->get_component_in_children<game::Character_Animation>();
  auto* passenger_body = passenger->game_object().get_component_in_children<engine::MeshRenderer>();
  game::CarParking* half = layout(2)->get_component_in_children<game::CarParking>();
  auto park_at = [&](engine::GameObject* target) {
    const Vec3 p = target->transform().position();
    car()->transform().set_position_and_rotation({p.x, 0.6f, p.z}, target->transform().rotation());
    car()->get_component<engine::Rigidbody>()->set_velocity({});
  };

  frames(2);
  EXPECT_FALSE(pillion->seated->active_self());
  park_at(&half->game_object());
  for (int i = 0; i < 15 * 60 && !gm->isDropOnce; ++i) {
    rt->frame();
    if (!gm->isDropOnce)
      EXPECT_FALSE(pillion->seated->active_self()) << "not seated before the hand-over";
  }
  ASSERT_TRUE(gm->isDropOnce);
  frames(1);
  EXPECT_TRUE(pillion->seated->active_self());
  EXPECT_FALSE(passenger_body->enabled()) << "the ride's passenger stays hidden";

  seconds(0.5);
  park_at(half->parkArea);  // the zone is at the drop-off now
  for (int i = 0; i < 6 * 60 && !gm->isAnimation; ++i) rt->frame();
  ASSERT_TRUE(gm->isAnimation);
  frames(1);
  EXPECT_FALSE(pillion->seated->active_self()) << "the passenger gets off at the drop-off";
}

}  // namespace
