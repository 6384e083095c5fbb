// The bang of a hit: a wall at speed is one bang; the hardest braking is none.
#include "game/vehicles/crash_sound.h"

#include "../../kits/vehicle_kit/vehicles.h"
#include "kits/bike_kit/bike_control.h"

namespace {

class CrashSoundTest : public test::VehicleFixture {
 protected:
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

}  // namespace
