// Parking zones on real physics: a rigid body entering, staying in and leaving the two halves,
// the gauge it fills, and the hand-over to the passenger ride when it is full.
#include "game/level/car_parking.h"

#include <gmock/gmock.h>

#include "engine/physics/trigger_probe.h"
#include "game/level/g_manager.h"
#include "level_fixture.h"

namespace {

using engine::Vec3;
using game::G_manager;
using leveltest::build_level;
using leveltest::build_parking;
using leveltest::LevelRig;
using leveltest::ParkingRig;

constexpr Vec3 kZone{0, 0, 100};
constexpr Vec3 kDrop{50, 0, 200};
const Vec3 kInBoth = kZone + Vec3{0, 0.6f, 0};          // across the seam
const Vec3 kInPickOnly = kZone + Vec3{0, 0.6f, 1.8f};   // front half only
const Vec3 kInDropOnly = kZone + Vec3{0, 0.6f, -1.8f};  // back half only
const Vec3 kOutside = kZone + Vec3{0, 0.6f, 20};
const Vec3 kBesideInBoth = kInBoth + Vec3{1.3f, 0, 0};  // room for a second body

class CarParkingTest : public leveltest::LevelFixture {
 protected:
  CarParkingTest() {
    store().set_int("SelectedVehicle", 0);
    level = build_level(*scenes, 500);
    parking = build_parking(*rt, kZone, kDrop);
    frames(1);
    car = level.bikes[0];
  }
  // Moves the player's vehicle, as the physics world sees it from the next step.
  void place(engine::GameObject* obj, Vec3 at) { obj->transform().set_position(at); }
  bool gauge_shown() const { return parking.gauge->game_object().active_self(); }

  LevelRig level;
  ParkingRig parking;
  engine::GameObject* car = nullptr;
};

TEST_F(CarParkingTest, StartUpFindsTheHalvesAndHidesTheGauge) {
  EXPECT_FALSE(gauge_shown());
  EXPECT_EQ(game::CarParking::Instance(), parking.drop_half);  // the half created last
  EXPECT_EQ(G_manager::car.get(), car);
}

TEST_F(CarParkingTest, GaugeShowsOnlyInsideBothHalvesAndEmptiesOnLeaving) {
  place(car, kInPickOnly);
  seconds(0.2);
  EXPECT_TRUE(parking.pick_half->park_1);
  EXPECT_FALSE(parking.drop_half->park_2);
  EXPECT_FALSE(gauge_shown());

  place(car, kInBoth);
  seconds(0.1);
  EXPECT_TRUE(parking.drop_half->park_2);
  EXPECT_TRUE(gauge_shown());
  EXPECT_TRUE(engine::log::was_logged("image"));
  seconds(0.3);
  EXPECT_GT(parking.gauge->fill_amount, 0.2f);
  EXPECT_LT(parking.gauge->fill_amount, 1.0f);

  // Leaving either half: empty and hidden, and no passenger ride.
  level.gm->isAnimation = true;
  place(car, kInDropOnly);
  seconds(0.1);
  EXPECT_FALSE(parking.pick_half->park_1);
  EXPECT_FALSE(gauge_shown());
  EXPECT_EQ(parking.gauge->fill_amount, 0.0f);
  EXPECT_FALSE(level.gm->isAnimation);

  // Back across the seam the gauge starts again from empty.
  place(car, kInBoth);
  seconds(0.1);
  EXPECT_TRUE(gauge_shown());
  EXPECT_LT(parking.gauge->fill_amount, 0.2f);
}

TEST_F(CarParkingTest, FullOnTheHundredAndFirstStayEventAndThenParked) {
  // Both halves show the same gauge, so each physics step brings two stay events.
  auto* probe = parking.pick->add_component<engine::TriggerProbe>();
  place(car, kInBoth);
  int last = 0;
  for (int i = 0; i < 200 && probe->stays < 51; ++i) {
    rt->frame();
    if (probe->stays == last) continue;
    last = probe->stays;
    if (probe->stays == 50) {  // 100 events: 100 x 0.01 in single precision is just below 1
      EXPECT_TRUE(car->get_component<kits::CarController>()->enabled());
      EXPECT_LT(parking.gauge->fill_amount, 1.0f);
      EXPECT_GT(parking.gauge->fill_amount, 0.999f);
      EXPECT_FALSE(level.gm->isAnimation);
      EXPECT_EQ(parking.area_colour(), engine::Color::white());
    }
  }
  ASSERT_EQ(probe->stays, 51);
  // The 101st event filled it, in the same physics step: parked, and the driving stops.
  EXPECT_FALSE(car->get_component<kits::CarController>()->enabled());
  EXPECT_EQ(parking.area_colour(), engine::Color(0, 1, 0, 1));
  EXPECT_TRUE(level.gm->isAnimation);
  EXPECT_FALSE(gauge_shown());
  EXPECT_EQ(parking.gauge->fill_amount, 0.0f);
  EXPECT_TRUE(parking.drop_point->active_self());
  EXPECT_FALSE(parking.pickup_point->active_self());

  // Staying on changes nothing more: the gauge is hidden.
  seconds(1);
  EXPECT_FALSE(gauge_shown());
  EXPECT_TRUE(level.gm->isAnimation);
}

TEST_F(CarParkingTest, WithoutIstrueTheMarkersStayAsTheyWere) {
  for (auto* half : {parking.pick_half, parking.drop_half}) half->istrue = false;
  place(car, kInBoth);
  seconds(1.5);
  ASSERT_TRUE(level.gm->isAnimation);
  EXPECT_FALSE(parking.drop_point->active_self());
  EXPECT_TRUE(parking.pickup_point->active_self());
}

TEST_F(CarParkingTest, TrafficChangesNoFlagButItsLeavingRunsTheExitCheck) {
  engine::GameObject* traffic = leveltest::make_body(*rt, "TrafficCar", "Traffic_Car", kOutside);
  place(traffic, kBesideInBoth);
  seconds(1.5);
  EXPECT_FALSE(parking.pick_half->park_1);
  EXPECT_FALSE(parking.drop_half->park_2);
  EXPECT_FALSE(gauge_shown());
  EXPECT_FALSE(level.gm->isAnimation);

  // The player parks in one half only, with a stale flag up: the traffic car leaving clears it.
  place(car, kInPickOnly);
  level.gm->isAnimation = true;
  place(traffic, kOutside);
  seconds(0.1);
  EXPECT_TRUE(parking.pick_half->park_1);
  EXPECT_FALSE(level.gm->isAnimation);

  // With the player in both halves, a traffic car passing through leaves the gauge filling.
  place(car, kInBoth);
  seconds(0.2);
  ASSERT_TRUE(gauge_shown());
  place(traffic, kBesideInBoth);
  seconds(0.1);
  place(traffic, kOutside);
  seconds(0.1);
  EXPECT_TRUE(gauge_shown());
  EXPECT_GT(parking.gauge->fill_amount, 0.0f);
}

TEST_F(CarParkingTest, GaugeNeverHoldsMoreThanFull) {
  parking.gauge->game_object().set_active(true);
  parking.pick_half->park_1 = true;
  parking.drop_half->park_2 = true;
  parking.gauge->fill_amount = 0.995f;
  parking.pick_half->on_trigger_stay(*car->get_component<engine::BoxCollider>());
  EXPECT_EQ(parking.gauge->fill_amount, 0.0f);  // reached exactly 1: parked, then emptied
  EXPECT_TRUE(level.gm->isAnimation);
}

}  // namespace
