// The motorbike kit's follow camera: behind the current bike, and still while disabled.
#include "kits/bike_kit/bike_camera.h"

#include <cstdio>

#include "../vehicle_kit/handling.h"
#include "../vehicle_kit/vehicles.h"
#include "kits/bike_kit/bike_control.h"
#include "level_bike.h"

namespace {

using kits::BikeCamera;

// Degrees between two rotations.
float angle(engine::Quat a, engine::Quat b) {
  float d = std::fabs(a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w);
  return 2 * std::acos(std::min(d, 1.0f)) * engine::kRad2Deg;
}

class BikeCameraTest : public test::VehicleFixture {};

TEST_F(BikeCameraTest, FollowsTheCurrentBikeAndHoldsStillWhileDisabled) {
  engine::GameObject* b = bike();
  b->add_component<kits::BikeControl>();
  engine::GameObject* cam_obj = rt.create_object("vkit_cam");
  auto* cam = cam_obj->add_component<BikeCamera>();
  EXPECT_EQ(BikeCamera::current(), cam);
  hold("Vertical", 1);
  seconds(3);
  engine::Vec3 to_bike = b->transform().position() - cam_obj->transform().position();
  // Behind (it trails a little at speed) and above, looking at the bike.
  EXPECT_GT(to_bike.z, cam->distance * 0.8f);
  EXPECT_LT(to_bike.z, cam->distance * 2.5f);
  EXPECT_NEAR(-to_bike.y, cam->height, 0.5f);
  EXPECT_GT(dot(cam_obj->transform().forward(), normalize(to_bike)), 0.9f);

  cam->set_enabled(false);
  EXPECT_EQ(BikeCamera::current(), cam);              // found by the game to enable it again
  cam_obj->transform().set_position({100, 50, 100});  // the game's fixed viewpoint
  seconds(1);
  EXPECT_EQ(cam_obj->transform().position(), (engine::Vec3{100, 50, 100}));
  cam->set_enabled(true);  // snaps back behind the bike
  engine::Vec3 back = b->transform().position() - cam_obj->transform().position();
  EXPECT_LT(length(back), cam->distance + cam->height + 1);
}

// The fastest garage bike at top speed, then in a full-lock turn, seen through the follow
// camera with the level's 60° lens.
class BikeCameraRide : public test::VehicleFixture {
 protected:
  void SetUp() override {
    b_ = test::level_bike(rt, 2.3f, 135, {0, 0.55f, -900});
    b_.car->set_driver(driver_);
    cam_ = rt.create_object("Vkit_Camera")->add_component<BikeCamera>();
    seconds(1);
  }
  // Where the bike is drawn (between its last two physics poses).
  engine::Transform::Pose drawn() const { return b_.body->transform().render_pose(); }
  // How much of the screen's height the bike's body fills, and how far off the screen's centre
  // line it is sideways (-1...1), as drawn.
  std::pair<float, float> on_screen() const {
    const engine::Transform& eye = cam_->transform();
    auto* box = b_.body->get_component<engine::BoxCollider>();
    engine::Vec3 centre = drawn().position + drawn().rotation * box->center;
    float half = box->size.y / 2;
    const float tan_half_fov = std::tan(30 * engine::kDeg2Rad);
    auto screen_y = [&](engine::Vec3 p) {
      engine::Vec3 l = eye.inverse_transform_point(p);
      return l.y / (l.z * tan_half_fov);
    };
    float height = (screen_y(centre + engine::Vec3::up() * half) -
                    screen_y(centre - engine::Vec3::up() * half)) / 2;
    engine::Vec3 l = eye.inverse_transform_point(centre);
    return {height, l.x / (l.z * tan_half_fov * 16 / 9)};
  }
  float camera_yaw() const {
    engine::Vec3 f = cam_->transform().forward();
    return std::atan2(f.x, f.z) * engine::kRad2Deg;
  }
  test::LevelBike b_;
  BikeCamera* cam_ = nullptr;
  std::shared_ptr<test::TestDriver> driver_ = std::make_shared<test::TestDriver>();
};

TEST_F(BikeCameraRide, KeepsTheBikeLargeOnScreenAtTopSpeed) {
  test::Handling h(*this, b_.body, *driver_);
  ASSERT_LT(h.seconds_to(133), 15.0f);
  seconds(1);
  auto [height, side] = on_screen();
  EXPECT_GE(height, 1.0f / 8);
  EXPECT_LT(std::fabs(side), 0.05f);
  // It sits where it was told to, not further back for the speed.
  engine::Vec3 to_bike = drawn().position - cam_->transform().position();
  EXPECT_NEAR(std::hypot(to_bike.x, to_bike.z), cam_->distance, 0.1f);
  std::printf("at %.0f km/h the bike fills %.3f of the screen height\n", h.kmh(), height);
}

TEST_F(BikeCameraRide, SwingsRoundSmoothlyInATurnAndSettlesBehind) {
  test::Handling h(*this, b_.body, *driver_);
  h.seconds_to(60);
  driver_->set(0.4f, 1);
  float last_yaw = camera_yaw(), last_turn = 0, most_turn = 0, most_jerk = 0, least_height = 1;
  float most_side = 0;
  for (int i = 0; i < 180; ++i) {
    rt.frame();
    if (i == 120) driver_->set(0.4f, 0);  // out of the turn
    float yaw = camera_yaw();
    float turn = std::remainder(yaw - last_yaw, 360.0f);
    most_turn = std::max(most_turn, std::fabs(turn));
    most_jerk = std::max(most_jerk, std::fabs(turn - last_turn));
    last_yaw = yaw, last_turn = turn;
    auto [height, side] = on_screen();
    least_height = std::min(least_height, height);
    EXPECT_LT(std::fabs(side), 0.6f) << "frame " << i;  // the bike stays well on screen
    most_side = std::max(most_side, std::fabs(side));
  }
  std::printf("in the turn the bike is at most %.2f of the half width off centre\n", most_side);
  EXPECT_LT(most_turn, 2.0f);   // degrees a frame: a swing, not a snap
  EXPECT_LT(most_jerk, 0.3f);   // and the swing itself starts and ends gently
  EXPECT_GE(least_height, 1.0f / 8);
  seconds(2);
  engine::Vec3 bike_ahead = b_.body->transform().forward();
  engine::Vec3 cam_ahead = cam_->transform().forward();
  bike_ahead.y = cam_ahead.y = 0;
  EXPECT_GT(dot(normalize(bike_ahead), normalize(cam_ahead)), 0.995f);  // behind it again
}

// The view never rolls: the bike's model leans into a hard turn, a hit shakes the view, and the
// horizon stays level through both.
TEST_F(BikeCameraRide, KeepsTheHorizonLevelWhileTheBikeLeansAndWhenShaken) {
  test::Handling h(*this, b_.body, *driver_);
  h.seconds_to(60);
  driver_->set(0.4f, 1);
  float most_lean = 0, most_roll = 0;
  for (int i = 0; i < 120; ++i) {
    if (i == 60) cam_->shake(1.0f);
    rt.frame();
    most_lean = std::max(most_lean, std::fabs(b_.bike->lean()));
    // Level: the camera's right-hand axis lies in the horizontal plane.
    most_roll = std::max(most_roll, std::fabs(cam_->transform().right().y));
  }
  EXPECT_GT(most_lean, 15.0f);
  EXPECT_LT(most_roll, 1e-4f);
}

TEST_F(BikeCameraRide, AShakeJoltsTheViewBrieflyAndFadesOut) {
  seconds(1);
  engine::Quat steady = cam_->transform().rotation();
  cam_->shake(1.0f);
  float most = 0;
  for (int i = 0; i < 12; ++i) {
    rt.frame();
    most = std::max(most, angle(steady, cam_->transform().rotation()));
  }
  EXPECT_GT(most, 0.5f);  // felt
  EXPECT_LT(most, cam_->shake_degrees * 1.5f);
  seconds(cam_->shake_seconds);
  EXPECT_LT(angle(steady, cam_->transform().rotation()), 0.01f);  // and gone
}

// Rolling backward for more than a moment turns the view round to look the way the bike goes;
// riding forward again turns it back.
TEST_F(BikeCameraRide, LooksBackWhileReversingAndAheadAgainWhenRidingOn) {
  auto camera_side = [&] {  // + in front of the bike, - behind it
    engine::Vec3 to_cam = cam_->transform().position() - b_.body->transform().position();
    return dot(to_cam, b_.body->transform().forward());
  };
  driver_->set(-1);
  for (int i = 0; i < 20; ++i) rt.frame();  // a moment: a tap of reverse is not a look back
  EXPECT_FALSE(cam_->looking_back());
  EXPECT_LT(camera_side(), 0);
  seconds(3);
  EXPECT_TRUE(cam_->looking_back());
  EXPECT_GT(camera_side(), cam_->distance * 0.8f);
  // It looks the way the bike rolls: backward along the bike.
  EXPECT_LT(dot(cam_->transform().forward(), b_.body->transform().forward()), -0.9f);
  driver_->set(0);
  seconds(1);
  EXPECT_TRUE(cam_->looking_back());  // standing after reversing, it keeps the view
  driver_->set(1);
  seconds(3);
  EXPECT_FALSE(cam_->looking_back());
  EXPECT_LT(camera_side(), -cam_->distance * 0.8f);
}

}  // namespace
