// The passenger ride on real physics: park at the pickup, the passenger walks to the vehicle
// under the first viewpoint, the screen fades, the passenger boards and the zone moves to the
// drop-off; park again, the screen goes black, the passenger walks off under the second
// viewpoint and the level completes.
#include "game/level/passenger.h"

#include <gmock/gmock.h>

#include <optional>

#include "game/all_types/register_all.h"
#include "game/level/bystanders.h"
#include "level_fixture.h"

namespace {

using engine::Quat;
using engine::Vec3;
using game::Character_Animation;
using game::G_manager;

constexpr Vec3 kPickup{0, 0, 100};
constexpr Vec3 kDrop{50, 0, 200};
const Vec3 kParkedAtPickup = kPickup + Vec3{0, 0.6f, 0};
const Vec3 kParkedAtDrop = kDrop + Vec3{0, 0.6f, 0};
const Quat kAlongX = Quat::euler(0, 90, 0);  // the drop area is turned a quarter

bool same_pose(const engine::GameObject* a, const engine::GameObject* b) {
  return engine::approximately_equal(a->transform().position(), b->transform().position()) &&
         engine::angle_between(a->transform().rotation(), b->transform().rotation()) < 0.01f;
}

class PassengerRide : public leveltest::LevelFixture {
 public:
  PassengerRide() {
    store().set_int("SelectedVehicle", 0);
    level = leveltest::build_level(*scenes, 500);
    parking = leveltest::build_parking(*rt, kPickup, kDrop);

    rt->begin_building();
    std::vector<engine::GameObject*> roots;
    auto root = [&](const std::string& name, Vec3 at, Quat rotation = {}) {
      engine::GameObject* g = rt->create_object(name);
      g->transform().set_position_and_rotation(at, rotation);
      roots.push_back(g);
      return g;
    };
    engine::GameObject* canvas = root("FadeCanvas", {});
    canvas->add_component<engine::Canvas>();
    engine::GameObject* fade_obj = rt->create_object("FadeImage", &canvas->transform());
    fade = fade_obj->add_component<engine::Image>();
    fade->color = engine::Color(1, 1, 1, 0);
    fade->set_enabled(false);
    pos1 = root("Pos1", {10, 3, 90}, Quat::euler(15, -30, 0));
    pos2 = root("Pos2", {60, 3, 190}, Quat::euler(15, -20, 0));
    main_camera = root("Vkit_MainCamera", {0, 3, -56}, Quat::euler(10, 0, 0));
    car_camera = main_camera->add_component<kits::CarCamera>();
    walk_to = root("PassengerWalkTo", kDrop + Vec3{0, 0, 8});
    drop_pos = root("PassengerDropPos", kDrop + Vec3{0, 0, 1});
    engine::GameObject* camera_start = root("CameraStart", {});
    engine::GameObject* passenger_obj = root("Passenger", kPickup + Vec3{2.5f, 0, 0});
    animator = passenger_obj->add_component<engine::Animator>();
    engine::GameObject* body_obj = rt->create_object("Body", &passenger_obj->transform());
    body = body_obj->add_component<engine::MeshRenderer>();
    passenger = passenger_obj->add_component<Character_Animation>();
    passenger->point = walk_to;
    passenger->drop_pos = drop_pos;
    passenger->vkit_cam = level.vkit_cam;
    passenger->pos1 = camera_start;
    passenger->car_cam_pos = main_camera;
    passenger->speed = 1.5f;
    passenger->fadingImage = fade;
    set_private_animator(*passenger, passenger_obj);
    root("Gm", {})->add_component<game::Gm>();
    rt->end_building(roots);
    frames(1);
    car = level.bikes[0];
  }

  // m_animator is private and set in the editor: set it the way a scene file does.
  static void set_private_animator(engine::Component& c, engine::GameObject* owner) {
    const engine::TypeInfo* info = engine::Registry::global().type_of(c);
    struct Ctx : engine::LoadContext {
      engine::GameObject* owner;
      engine::GameObject* object(const engine::Json&) override { return owner; }
      std::shared_ptr<engine::Material> material(const std::string&) override { return {}; }
    } ctx;
    ctx.owner = owner;
    info->find_field("m_animator")->load(c, engine::Json{{"ref", 1}}, ctx);
  }

  void park(Vec3 at, Quat rotation = {}) {
    car->transform().set_position_and_rotation(at, rotation);
  }
  float distance_to_car() const {
    return engine::distance(passenger->transform().position(), car->transform().position());
  }
  // Runs frames until the condition holds; the number of frames it took, or -1.
  int run_until(const std::function<bool()>& done, int max_frames = 60 * 30) {
    for (int i = 1; i <= max_frames; ++i) {
      rt->frame();
      if (done()) return i;
    }
    return -1;
  }

  leveltest::LevelRig level;
  leveltest::ParkingRig parking;
  engine::GameObject* car = nullptr;
  Character_Animation* passenger = nullptr;
  engine::Animator* animator = nullptr;
  engine::MeshRenderer* body = nullptr;
  engine::Image* fade = nullptr;
  kits::CarCamera* car_camera = nullptr;
  kits::BikeCamera* bike_camera() const {
    return level.vkit_cam->get_component<kits::BikeCamera>();
  }
  bool driving() const { return car->get_component<kits::CarController>()->enabled(); }
  engine::GameObject *pos1 = nullptr, *pos2 = nullptr, *main_camera = nullptr, *walk_to = nullptr,
                     *drop_pos = nullptr;
};

TEST_F(PassengerRide, FromPickupToDropOffAndCompletion) {
  EXPECT_EQ(Character_Animation::Instance(), passenger);
  ASSERT_TRUE(bike_camera()->enabled());
  park(kParkedAtPickup);
  ASSERT_GT(run_until([&] { return level.gm->isAnimation; }), 0);
  EXPECT_FALSE(driving());

  // The pickup walk: under Pos1, straight to the vehicle, until the first frame below 0.5.
  float before = distance_to_car();
  std::optional<float> last_distance_above;
  int walk_frames = run_until([&] {
    EXPECT_TRUE(same_pose(level.vkit_cam, pos1));
    if (!passenger->enabled()) return true;
    float d = distance_to_car();
    EXPECT_NEAR(before - d, 0.4f / 60.0f, 1e-4f);
    EXPECT_GE(d, 0.5f);
    before = d;
    last_distance_above = d;
    return false;
  });
  ASSERT_GT(walk_frames, 0);
  EXPECT_LT(distance_to_car(), 0.5f);
  EXPECT_GE(*last_distance_above, 0.5f);
  EXPECT_EQ(animator->get_float("MoveSpeed"), 0.0f);
  EXPECT_TRUE(animator->get_bool("Grounded"));
  EXPECT_TRUE(fade->enabled());
  // The walk's viewpoint has the camera: neither kit camera follows the vehicle meanwhile.
  EXPECT_FALSE(car_camera->enabled());
  EXPECT_FALSE(bike_camera()->enabled());

  // The fade: 18 alpha values at 60 frames a second, from 0 up to about 0.96.
  std::vector<float> alphas{fade->color.a};
  int fade_frames = run_until([&] {
    if (!fade->enabled()) return true;  // Pickupdone hides it
    if (fade->color.a != alphas.back()) alphas.push_back(fade->color.a);
    return false;
  });
  ASSERT_EQ(alphas.size(), 18u);
  EXPECT_EQ(alphas.front(), 0.0f);
  EXPECT_NEAR(alphas.back(), 17 * (1 / 60.0f + 0.04f), 1e-4f);
  EXPECT_EQ(fade->color.r, 1.0f);  // cleared to transparent white
  EXPECT_EQ(fade->color.a, 0.0f);
  // Pickupdone came 2 s after the last fade frame.
  EXPECT_NEAR(fade_frames, 18 + 120, 2);

  // On board: the arrow points on, the zone is white at the drop area, the passenger waits
  // hidden at drop_pos, and the vehicle drives again.
  EXPECT_TRUE(same_pose(parking.arrow, parking.arrow_to_drop));
  EXPECT_TRUE(same_pose(parking.area, parking.drop_area));
  EXPECT_EQ(parking.area_colour(), engine::Color::white());
  EXPECT_FALSE(body->enabled());
  EXPECT_TRUE(same_pose(&passenger->game_object(), drop_pos));
  // The camera went back to the car camera's place and follows on from there.
  EXPECT_LT(engine::distance(level.vkit_cam->transform().position(),
                             main_camera->transform().position()),
            0.5f);
  EXPECT_TRUE(driving());
  EXPECT_TRUE(car_camera->enabled());
  EXPECT_TRUE(bike_camera()->enabled());
  EXPECT_FALSE(level.gm->isAnimation);
  EXPECT_TRUE(level.gm->isDropOnce);
  frames(10);
  EXPECT_FALSE(parking.gauge->game_object().active_self());  // the car is no longer parked

  // The drop-off: park across the moved zone; the screen goes black in the same frame.
  park(kParkedAtDrop, kAlongX);
  ASSERT_GT(run_until([&] { return level.gm->isAnimation; }), 0);
  EXPECT_FALSE(driving());
  EXPECT_TRUE(fade->enabled());
  EXPECT_EQ(fade->color, engine::Color(0, 0, 0, 1));
  EXPECT_TRUE(body->enabled());
  int black_frames = run_until([&] { return level.gm->isDropAnim; });
  EXPECT_NEAR(black_frames, 120, 2);
  EXPECT_FALSE(fade->enabled());
  EXPECT_FALSE(level.gm->isDropOnce);
  EXPECT_TRUE(passenger->enabled());

  // The walk off under Pos2, toward the point; 3 s later the level counts as complete.
  Vec3 start = passenger->transform().position();
  int walk_off = run_until([&] {
    EXPECT_TRUE(same_pose(level.vkit_cam, pos2));
    return level.complete->active_self();
  });
  EXPECT_NEAR(walk_off, 180 + 30, 3);  // 3 s, then the results 0.5 s later
  Vec3 now = passenger->transform().position();
  EXPECT_NEAR(engine::distance(start, now), 0.3f * walk_off / 60.0f, 0.02f);
  EXPECT_LT(engine::distance(now, walk_to->transform().position()),
            engine::distance(start, walk_to->transform().position()));
  EXPECT_EQ(store().get_int("Cash"), 200);
}

TEST_F(PassengerRide, WalkHoldsWhileTheVehicleIsNotParked) {
  park(kParkedAtPickup);
  ASSERT_GT(run_until([&] { return level.gm->isAnimation; }), 0);
  frames(30);
  Vec3 held = passenger->transform().position();
  // The exit rule clears isAnimation: the walk stops where it is...
  level.gm->isAnimation = false;
  frames(30);
  EXPECT_EQ(passenger->transform().position(), held);
  // ...and goes on when the flag is set again.
  level.gm->isAnimation = true;
  frames(30);
  EXPECT_LT(distance_to_car(), engine::distance(held, car->transform().position()));
}

TEST(Bystander, WalksToSeventyWaitsOneStepAndRestartsPastSixtyFive) {
  game::register_all(engine::Registry::global());
  engine::Runtime rt;
  engine::GameObject* g = rt.create_object("Walker");
  g->transform().set_position({69.995f, 0, 3});
  g->add_component<game::Character_walk>();
  // One physics step per frame.
  std::vector<float> xs;
  for (int i = 0; i < 4; ++i) {
    rt.frame(0.02);
    xs.push_back(g->transform().position().x);
  }
  EXPECT_NEAR(xs[0], 70.005f, 1e-4f);  // one step past 70
  EXPECT_NEAR(xs[1], 70.005f, 1e-4f);  // still for one step
  EXPECT_NEAR(xs[2], 65.01f, 1e-4f);   // placed 0.01 past 65
  EXPECT_NEAR(xs[3], 65.02f, 1e-4f);
  EXPECT_EQ(g->transform().position().z, 3.0f);
}

}  // namespace
