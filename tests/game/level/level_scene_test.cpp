// The level scene file as the game ships it: every layout loads with its time limit and the
// saved vehicle, the buttons are bound, and every layout's objective completes the level when
// the player's vehicle is put where the objective asks for it.
#include <gmock/gmock.h>

#include "game/level/car_parking.h"
#include "game/level/objective_triggers.h"
#include "game/level/passenger.h"
#include "level_fixture.h"

namespace {

using engine::Vec3;
using game::G_manager;

class LevelScene : public leveltest::LevelFixture {
 public:
  LevelScene() {
    engine::Assets::global().set_root(PILLION_ASSETS_DIR);
    scenes = std::make_unique<engine::SceneSystem>(
        *rt, engine::SceneSystem::read_build_list(std::filesystem::path(PILLION_ASSETS_DIR) /
                                                  "scenes" / "build.json"));
  }
  void load_level(int n, int vehicle = 0, int rider = 0) {
    store().set_int("LevelLoad", n);
    store().set_int("SelectedVehicle", vehicle);
    store().set_int("Selected", rider);
    rt->load_scene_now(1);
    frames(1);
  }
  engine::GameObject* layout(int n) {
    return rt->find_by_path("/LevelManager/Level" + std::to_string(n));
  }
  template <class T>
  T* in_layout(int n) {
    return layout(n)->get_component_in_children<T>();
  }
  // Puts the player's vehicle at the pose of an object, a little above the ground.
  void place_at(engine::GameObject* target) {
    engine::GameObject* car = G_manager::car.get();
    Vec3 p = target->transform().position();
    car->transform().set_position_and_rotation({p.x, 0.6f, p.z}, target->transform().rotation());
    if (auto* rb = car->get_component<engine::Rigidbody>()) rb->set_velocity({});
  }
  int run_until(const std::function<bool()>& done, double max_seconds) {
    for (int i = 1; i <= static_cast<int>(max_seconds * 60); ++i) {
      rt->frame();
      if (done()) return i;
    }
    return -1;
  }
};

TEST_F(LevelScene, EveryLevelLoadsItsLayoutTimeAndVehicle) {
  const char* first_display[] = {"01:30", "01:30", "01:00", "02:00", "02:00",
                                 "02:00", "02:00", "01:40", "01:30", "01:30"};
  for (int n = 1; n <= 10; ++n) {
    SCOPED_TRACE("level " + std::to_string(n));
    int vehicle = (n - 1) % 4;
    int rider = (n - 1) % 3;
    load_level(n, vehicle, rider);
    EXPECT_EQ(rt->active_scene(), 1);
    for (int k = 1; k <= 10; ++k) EXPECT_EQ(layout(k)->active_self(), k == n) << k;
    G_manager* gm = G_manager::Instance();
    ASSERT_NE(gm, nullptr);
    EXPECT_EQ(gm->timer->text(), first_display[n - 1]);
    engine::GameObject* bike = rt->find_by_path("/Vehicles/Bike" + std::to_string(vehicle + 1));
    EXPECT_TRUE(bike->active_self());
    EXPECT_EQ(rt->find_with_tag("Player"), bike);
    EXPECT_EQ(G_manager::car.get(), bike);
    // It stands where this level starts, facing along the route's first street.
    engine::GameObject* start = &layout(n)->transform().find("PlayerStart")->game_object();
    Vec3 at = bike->transform().position(), want = start->transform().position();
    EXPECT_NEAR(at.x, want.x, 0.01f);
    EXPECT_NEAR(at.z, want.z, 0.01f);
    // The saved rider's texture is on the material the riders are drawn with.
    auto* torso = bike->transform()
                      .find("Model/Rider/Torso")
                      ->game_object()
                      .get_component<engine::MeshRenderer>();
    EXPECT_EQ(torso->shared_material(), gm->ChangeMaterialTexture);
    EXPECT_EQ(gm->ChangeMaterialTexture->main_texture, gm->TexToChange[rider]);
    EXPECT_EQ(rt->find_by_path("/Canvas/CompletePanel/Next")->active_self(), n != 10);
    // Every layout can fail: water and a game-over zone.
    EXPECT_NE(in_layout<game::Water_collision>(n), nullptr);
    EXPECT_NE(in_layout<game::GameOver>(n), nullptr);
  }
}

// The first static collider along a ray: traffic and other moving bodies are looked past.
bool scenery_hit(const engine::PhysicsWorld& physics, Vec3 from, Vec3 dir, float reach,
                 engine::RaycastHit& hit) {
  while (physics.raycast(from, dir, reach, hit)) {
    if (!hit.rigidbody) return true;
    float step = hit.distance + 0.05f;
    from = from + dir * step;
    reach -= step;
    if (reach <= 0) break;
  }
  return false;
}

// Each route is drivable as laid out: from every point of it to the next, 1 m above the road,
// nothing solid stands in the way (no building, wall or railing), and under every point there is
// road at street level (ground or a bridge deck: not the river, nor a block's pavement slab).
TEST_F(LevelScene, EveryRouteRunsClearAlongTheStreets) {
  for (int n = 1; n <= 10; ++n) {
    SCOPED_TRACE("level " + std::to_string(n));
    load_level(n);
    frames(2);
    engine::Transform* route = layout(n)->transform().find("Route");
    ASSERT_NE(route, nullptr);
    std::vector<Vec3> points;
    for (engine::Transform* p : route->children())
      if (p->game_object().name().rfind("Point_", 0) == 0) points.push_back(p->position());
    ASSERT_GT(points.size(), 10u);
    for (size_t i = 0; i < points.size(); ++i) {
      SCOPED_TRACE("point " + std::to_string(i + 1));
      Vec3 p{points[i].x, 1.0f, points[i].z};
      engine::RaycastHit hit;
      ASSERT_TRUE(scenery_hit(*physics, p, {0, -1, 0}, 5.0f, hit)) << "no road under the route";
      EXPECT_LT(hit.point.y, 0.07f) << hit.object->path();
      EXPECT_GT(hit.point.y, -0.1f) << hit.object->path();
      if (i + 1 == points.size()) break;
      Vec3 q{points[i + 1].x, 1.0f, points[i + 1].z};
      float d = length(q - p);
      EXPECT_FALSE(scenery_hit(*physics, p, (q - p) / d, d, hit)) << hit.object->path();
    }
  }
}

TEST_F(LevelScene, ButtonsAreBoundToTheController) {
  load_level(1);
  int buttons = 0;
  rt->for_each_object(
      [&](engine::GameObject& obj) {
        for (auto* b : obj.get_components<engine::Button>()) {
          ++buttons;
          for (const auto& binding : b->on_click) {
            EXPECT_NE(dynamic_cast<G_manager*>(binding.target.get()), nullptr) << obj.path();
            EXPECT_TRUE(scenes->has_method(*binding.target.get(), binding.method)) << obj.path();
          }
        }
      },
      true);
  EXPECT_GE(buttons, 10);
}

TEST_F(LevelScene, EveryObjectiveCompletesItsLevel) {
  for (int n = 1; n <= 10; ++n) {
    SCOPED_TRACE("level " + std::to_string(n));
    store().set_int("Cash", 0);
    G_manager::levelcount = 0;
    load_level(n);
    G_manager* gm = G_manager::Instance();
    engine::GameObject* complete = rt->find_by_path("/Canvas/CompletePanel");
    if (auto* passenger = in_layout<game::Character_Animation>(n)) {
      game::CarParking* first_half = in_layout<game::CarParking>(n);
      engine::GameObject* area = first_half->parkArea;
      // The halves overlap: parked where either half is centred, the vehicle is in both.
      place_at(&first_half->game_object());
      ASSERT_GT(run_until([&] { return gm->isDropOnce; }, 15), 0) << "pickup";
      seconds(0.5);    // the zone moves away from the vehicle: it leaves the pickup
      place_at(area);  // and parks where the zone now is, at the drop-off
      ASSERT_GT(run_until([&] { return gm->isDropAnim; }, 6), 0) << "drop-off";
      (void)passenger;
    } else {
      engine::Component* finish = in_layout<game::LevelFinish>(n);
      if (!finish) finish = in_layout<game::Finishpoint>(n);
      ASSERT_NE(finish, nullptr);
      place_at(&finish->game_object());
    }
    ASSERT_GT(run_until([&] { return complete->active_self(); }, 6), 0);
    EXPECT_EQ(store().get_int("Cash"), 200);
    EXPECT_EQ(store().get_int("LockLevel"), n);
  }
}

}  // namespace
