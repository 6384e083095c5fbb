// The bang of a hit: a wall at speed is one bang; the hardest braking is none.
#include "game/vehicles/crash_sound.h"

#include "../../kits/vehicle_kit/vehicles.h"
#include "../../kits/vehicle_kit/handling.h"
#include "kits/bike_kit/bike_camera.h"
#include "kits/bike_kit/bike_control.h"

namespace {

class CrashSoundTest : public test::VehicleFixture {
 public:
  game::CrashSound* rideable_bike() {
    engine::GameObject* b = bike();
    b->add_component<kits::BikeControl>();
    return b->add_component<game::CrashSound>();
  }
  void wall_at(float z) {
    engine::GameObject* w = rt.create_object("Wall");
    w->transform().set_position({0, 1.5f, z});
    w->add_component<engine::BoxCollider>()->size = {20, 3, 1};
  }
};

TEST_F(CrashSoundTest, RidingIntoAWallBangsOnce) {
  game::CrashSound* sound = rideable_bike();
  wall_at(25);
  hold("Vertical", 1);
  seconds(4);  // well into the wall, and held against it
  EXPECT_EQ(sound->hits(), 1);
}

TEST_F(CrashSoundTest, BrakingHardFromSpeedIsNoHit) {
  game::CrashSound* sound = rideable_bike();
  hold("Vertical", 1);
  seconds(2.5);
  ASSERT_GT(kmh(&sound->game_object()), 45.0f);
  hold("Vertical", -1);
  handbrake(true);
  seconds(3);
  EXPECT_EQ(sound->hits(), 0);
}

// A hit is felt: the follow camera on this vehicle jolts with the bang, well beyond the lag
// of the camera catching up with a bike that stopped dead.
TEST_F(CrashSoundTest, AHitShakesTheFollowCamera) {
  auto ride_into_the_wall = [](float shake_degrees) {
    struct Ride : CrashSoundTest {
      void TestBody() override {}
    } f;
    game::CrashSound* sound = f.rideable_bike();
    auto* cam = f.rt.create_object("Vkit_Camera")->add_component<kits::BikeCamera>();
    cam->shake_degrees = shake_degrees;
    f.wall_at(25);
    f.hold("Vertical", 1);
    float most_off = 0;  // degrees the view turned away from the rider after the hit
    for (int i = 0; i < 240; ++i) {
      f.rt.frame();
      engine::Vec3 to_bike = normalize(sound->transform().position() + engine::Vec3{0, 1, 0} -
                                       cam->transform().position());
      float off = std::acos(std::min(1.0f, dot(to_bike, cam->transform().forward())));
      if (sound->hits() > 0) most_off = std::max(most_off, off * engine::kRad2Deg);
    }
    EXPECT_EQ(sound->hits(), 1);
    return most_off;
  };
  float lag = ride_into_the_wall(0);
  float shaken = ride_into_the_wall(2.5f);
  EXPECT_GT(shaken, lag + 1.0f);
}

// A wall costs speed by how squarely it is met: head on it stops the bike, a glancing touch
// keeps most of it (the bike slides along the wall).
TEST_F(CrashSoundTest, AWallCostsSpeedByHowSquarelyItIsMet) {
  struct Case {
    float degrees;  // between the heading and the wall
    float least_kept, most_kept;
  };
  for (Case c : {Case{90, 0.0f, 0.2f}, Case{30, 0.5f, 0.95f}, Case{10, 0.8f, 1.1f}}) {
    SCOPED_TRACE(c.degrees);
    struct Ground : test::VehicleFixture {
      void TestBody() override {}
    } f;
    engine::GameObject* b = f.bike();
    b->add_component<kits::BikeControl>();
    engine::GameObject* w = f.rt.create_object("Wall");
    // The wall along z at x = 0, 20 m ahead of the bike's line.
    float a = c.degrees * engine::kDeg2Rad;
    w->transform().set_position({0, 1.5f, 0});
    w->add_component<engine::BoxCollider>()->size = {1, 3, 200};
    engine::Vec3 heading{std::sin(a), 0, std::cos(a)};
    b->transform().set_position_and_rotation(engine::Vec3{0, 0.2f, 0} - heading * 20.0f,
                                             engine::Quat::look_rotation(heading));
    b->get_component<engine::Rigidbody>()->set_velocity(heading * (50 / 3.6f));
    f.hold("Vertical", 0.2f);  // keeps the speed up, no more
    float before = 0, after = 0;
    int touched = -1;
    for (int i = 0; i < 240 && (touched < 0 || i < touched + 30); ++i) {
      f.rt.frame();
      float v = length(b->get_component<engine::Rigidbody>()->velocity());
      if (b->transform().position().x < -2.5f) before = v;
      if (touched < 0 && b->transform().position().x > -1.5f) touched = i;
      after = v;
    }
    ASSERT_GT(before * 3.6f, 45.0f);
    EXPECT_GE(after / before, c.least_kept);
    EXPECT_LE(after / before, c.most_kept);
  }
}

}  // namespace
