// The player's car on real physics, as the level builds it, in numbers: how quickly it pulls
// away, how short it stops, how tight it turns, and that a full lock at speed neither rolls it
// nor spins it out.
#include <cstdio>

#include "handling.h"
#include "level_car.h"

namespace {

class CarRide : public test::VehicleFixture {
 protected:
  void SetUp() override {
    c_ = test::level_car(rt, 135, {0, 0.55f, -900});
    c_.car->set_driver(driver_);
    seconds(1);  // settle on the springs
  }
  test::Handling handling() { return test::Handling(*this, c_.body, *driver_); }
  test::LevelCar c_;
  std::shared_ptr<test::TestDriver> driver_ = std::make_shared<test::TestDriver>();
};

TEST_F(CarRide, StandsLevelOnItsFourWheels) {
  EXPECT_GT(c_.body->transform().up().y, 0.999f);
  for (const auto& w : c_.car->front_wheels) EXPECT_TRUE(w->is_grounded());
  for (const auto& w : c_.car->rear_wheels) EXPECT_TRUE(w->is_grounded());
}

TEST_F(CarRide, PullsAwayUpToItsTopSpeed) {
  test::Handling h = handling();
  float to_50 = h.seconds_to(50);
  EXPECT_LE(to_50, 3.0f);
  EXPECT_GE(to_50, 1.5f);
  auto [top, when] = h.top_speed(20);
  EXPECT_NEAR(top, 135, 4.0f);
  std::printf("car: 0-50 km/h %.2f s, 0-top %.1f km/h %.2f s\n", to_50, top, to_50 + when);
}

TEST_F(CarRide, StopsShortFromFifty) {
  test::Handling h = handling();
  h.seconds_to(50);
  float from_50 = h.stopping_distance();
  EXPECT_LE(from_50, 14.0f);
  EXPECT_GE(from_50, 7.0f);
  EXPECT_GT(h.lowest_up(), 0.97f);  // no nose-over
  std::printf("car: stop from 50 km/h %.2f m\n", from_50);
}

TEST_F(CarRide, TurnsACityCircle) {
  float circle = handling().turning_circle(15);
  // Tighter than the 12 m road between kerbs at a junction, looser than a bike.
  EXPECT_GT(circle, 6.0f);
  EXPECT_LT(circle, 12.0f);
  std::printf("car: turning circle at 15 km/h %.2f m\n", circle);
}

TEST_F(CarRide, FullLockAtSpeedNeitherRollsNorSpins) {
  test::Handling h = handling();
  ASSERT_LT(h.seconds_to(60), 15.0f);
  float slip = h.full_lock_slip(2.5f);
  EXPECT_LT(slip, 25.0f);
  EXPECT_GT(h.lowest_up(), 0.9f);
  std::printf("car: full lock from 60 km/h: worst slip %.1f degrees, lowest up %.3f\n", slip,
              h.lowest_up());
}

}  // namespace
