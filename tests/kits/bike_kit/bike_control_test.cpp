// The motorbike kit: a self-balancing ride, the gearbox and dashboard values, the engine sound,
// and the one-driver rule when the car kit's controller sits on the same bike.
#include "kits/bike_kit/bike_control.h"

#include "../vehicle_kit/handling.h"
#include "../vehicle_kit/vehicles.h"
#include "engine/audio/audio.h"
#include "engine/scene/assets.h"
#include "kits/vehicle_kit/car_controller.h"

namespace {

using kits::BikeControl;

class Bike : public test::VehicleFixture {
 protected:
  void SetUp() override { engine::Assets::global().set_root(PILLION_ASSETS_DIR); }
  BikeControl* ride(engine::GameObject* b) {
    auto* c = b->add_component<BikeControl>();
    seconds(1);  // settle
    return c;
  }
};

TEST_F(Bike, RidesAndTurnsUprightOnTwoWheels) {
  engine::GameObject* b = bike();
  BikeControl* c = ride(b);
  EXPECT_TRUE(c->drives());
  EXPECT_GT(b->transform().up().y, 0.999f);
  hold("Vertical", 1);
  seconds(4);
  EXPECT_GT(c->speed(), 50.0f);
  // Weaving through streets: hard left and right for a few seconds each.
  float lowest_up = 1;
  for (float dir : {1.0f, -1.0f, 1.0f}) {
    hold("Horizontal", dir);
    for (int i = 0; i < 120; ++i) {
      rt.frame();
      lowest_up = std::min(lowest_up, b->transform().up().y);
    }
  }
  EXPECT_GT(lowest_up, 0.97f);  // the body stays upright; only the model leans
  hold("Horizontal", 1);
  seconds(1);
  EXPECT_GT(c->lean(), 5.0f);  // into a right turn
  // And it stops.
  hold("Horizontal", 0);
  hold("Vertical", -1);
  int frames = 0;
  while (c->speed() > 1.0f && frames < 240) rt.frame(), ++frames;
  EXPECT_LT(frames, 240);
  EXPECT_GT(b->transform().up().y, 0.99f);
}

TEST_F(Bike, GearboxShiftsUpWithSpeedAndTheDashboardValuesAgree) {
  engine::GameObject* b = bike();
  BikeControl* c = ride(b);
  EXPECT_EQ(c->current_gear(), 0);
  EXPECT_NEAR(c->engine_rpm(), c->idle_rpm, 1.0f);
  EXPECT_NEAR(c->shift_power(), 0.0f, 0.5f);
  hold("Vertical", 1);
  int last_gear = 0, shifts = 0;
  float last_rpm = 0;
  bool rpm_dropped_at_a_shift = false;
  for (int i = 0; i < 60 * 6; ++i) {
    rt.frame();
    int g = c->current_gear();
    EXPECT_GE(g, last_gear);  // only up while accelerating
    if (g > last_gear && last_gear > 0) {
      ++shifts;
      rpm_dropped_at_a_shift |= c->engine_rpm() < last_rpm;
    }
    last_gear = g;
    last_rpm = c->engine_rpm();
    EXPECT_GE(c->shift_power(), 0.0f);
    EXPECT_LE(c->shift_power(), 100.0f);
    EXPECT_LE(c->engine_rpm(), c->max_rpm + 1);
  }
  EXPECT_GE(shifts, 3);
  EXPECT_TRUE(rpm_dropped_at_a_shift);
  EXPECT_NEAR(c->speed(), kmh(b), 0.5f);
  // Within a gear the speed sits below that gear's top.
  EXPECT_LE(c->speed(), c->gear_speeds[c->current_gear() - 1] + 1);
  EXPECT_NEAR(c->shift_power(), (c->engine_rpm() - c->idle_rpm) / (c->max_rpm - c->idle_rpm) * 100,
              0.5f);
  // Backing up shows reverse.
  hold("Vertical", -1);
  seconds(8);
  EXPECT_EQ(c->current_gear(), -1);
  EXPECT_GT(c->speed(), 1.0f);  // speed reads positive either way
}

TEST_F(Bike, EngineSoundOnTheBikesObjectFollowsTheRevs) {
  engine::GameObject* b = bike();
  auto* own = b->add_component<engine::AudioSource>();
  own->clip = engine::Assets::global().clip("sounds/engine_loop.wav");
  BikeControl* c = ride(b);
  EXPECT_EQ(c->engine_sound, own);
  EXPECT_TRUE(own->is_playing());
  EXPECT_TRUE(own->loop);
  float idle_pitch = own->pitch;
  hold("Vertical", 1);
  seconds(2);
  EXPECT_GT(own->pitch, idle_pitch + 0.2f);
  // The game silences it by disabling the source; the bike leaves it silent.
  own->set_enabled(false);
  seconds(1);
  EXPECT_FALSE(own->enabled());
  EXPECT_FALSE(own->is_playing());
  // A bike without a source gets one.
  engine::GameObject* other = bike({5, 0.2f, 0});
  BikeControl* oc = ride(other);
  ASSERT_NE(oc->engine_sound, nullptr);
  EXPECT_EQ(&oc->engine_sound->game_object(), other);
}

TEST_F(Bike, WithTheCarKitsControllerOnlyThatControllerDrives) {
  engine::GameObject* b = bike();
  auto* car = b->add_component<kits::CarController>();
  BikeControl* c = ride(b);
  EXPECT_FALSE(c->drives());
  hold("Vertical", 1);
  seconds(3);
  EXPECT_GT(c->speed(), 30.0f);
  EXPECT_GT(c->current_gear(), 1);
  EXPECT_GT(c->engine_rpm(), c->idle_rpm + 500);
  EXPECT_GT(b->transform().up().y, 0.99f);
  // The game parks the player by disabling the car controller: the bike stops, full throttle
  // or not, and the bike's dashboard shows it.
  car->set_enabled(false);
  seconds(3);
  EXPECT_LT(c->speed(), 0.5f);
  EXPECT_EQ(c->current_gear(), 0);
  engine::Vec3 parked = b->transform().position();
  seconds(2);
  EXPECT_LT(distance(b->transform().position(), parked), 0.05f);
  EXPECT_GT(b->transform().up().y, 0.99f);  // and stands upright while parked
  car->set_enabled(true);
  seconds(2);
  EXPECT_GT(c->speed(), 15.0f);
}

TEST_F(Bike, CurrentBikeIsTheLastOneSwitchedOn) {
  engine::GameObject* a = bike({0, 0.2f, 0});
  engine::GameObject* b = bike({5, 0.2f, 0});
  auto* ca = a->add_component<BikeControl>();
  auto* cb = b->add_component<BikeControl>();
  EXPECT_EQ(BikeControl::current(), cb);
  b->set_active(false);
  EXPECT_EQ(BikeControl::current(), ca);
  b->set_active(true);
  EXPECT_EQ(BikeControl::current(), cb);
  rt.destroy_immediate(b);
  EXPECT_EQ(BikeControl::current(), ca);
  rt.destroy_immediate(a);
  EXPECT_EQ(BikeControl::current(), nullptr);
}

TEST_F(Bike, ATestDriverRidesABikeThatDrivesItselfWithNoKeyboard) {
  auto driver_ = std::make_shared<test::TestDriver>();
  engine::GameObject* b = bike();
  auto* ride = b->add_component<kits::BikeControl>();
  ride->set_driver(driver_);
  seconds(1);
  hold("Vertical", -1);  // not read while the test driver rides
  ASSERT_TRUE(ride->drives());
  driver_->set(1);
  seconds(2);
  EXPECT_GT(ride->speed(), 30.0f);
  EXPECT_GT(ride->current_gear(), 1);
  driver_->want = {};
  driver_->want.handbrake = true;
  seconds(3);
  EXPECT_LT(ride->speed(), 1.0f);
  EXPECT_GT(b->transform().up().y, 0.99f);
}

}  // namespace
