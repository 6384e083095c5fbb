// The car kit's controller: throttle, brake and reverse, steering, handbrake, and parking by
// disabling it.
#include "kits/vehicle_kit/car_controller.h"

#include "vehicles.h"

namespace {

using kits::CarController;

class CarDriving : public test::VehicleFixture {
 protected:
  void SetUp() override {
    car_ = car();
    ctl_ = car_->add_component<CarController>();
    seconds(1);  // settle on the springs
  }
  engine::GameObject* car_ = nullptr;
  CarController* ctl_ = nullptr;
};

TEST_F(CarDriving, AcceleratesBriskly_UpToItsTopSpeed) {
  EXPECT_EQ(ctl_->front_wheels.size(), 2u);
  EXPECT_EQ(ctl_->rear_wheels.size(), 2u);
  hold("Vertical", 1);
  seconds(2);
  // 7 m/s² for two seconds: close to 50 km/h.
  EXPECT_GT(kmh(car_), 42.0f);
  EXPECT_LT(kmh(car_), 55.0f);
  EXPECT_NEAR(ctl_->speed(), kmh(car_), 0.5f);
  seconds(13);
  EXPECT_GT(kmh(car_), ctl_->top_speed - 6);
  EXPECT_LT(kmh(car_), ctl_->top_speed + 1);
  // Straight ahead: well under a degree off after some 300 m.
  EXPECT_NEAR(car_->transform().forward().x, 0.0f, 0.01f);
  EXPECT_GT(car_->transform().up().y, 0.99f);
}

TEST_F(CarDriving, PullingBackBrakesToAStopWithinAParkingBoxThenReverses) {
  hold("Vertical", 1);
  while (kmh(car_) < 30) seconds(0.05);
  hold("Vertical", -1);
  float z0 = car_->transform().position().z;
  float v0 = kmh(car_) / 3.6f;
  int frames = 0;
  float braked = 0;
  while (kmh(car_) > 0.5f && frames < 600) {
    rt.frame();
    ++frames;
    braked = std::max(braked, ctl_->brake());
  }
  float stopping = car_->transform().position().z - z0;
  // v²/2a at 8 m/s²: about 4.5 m from 30 km/h (the few frames of reaction add a little).
  EXPECT_NEAR(stopping, v0 * v0 / (2 * ctl_->braking), 1.5f);
  EXPECT_EQ(braked, 1.0f);
  // Held back at a standstill: it reverses, gently and not beyond its reverse speed.
  seconds(6);
  EXPECT_LT(kmh(car_), -8.0f);
  EXPECT_GT(kmh(car_), -ctl_->reverse_speed - 1);
  EXPECT_LT(ctl_->throttle(), 0.0f);
}

TEST_F(CarDriving, SteersTheWayTheAxisPointsAndLessAtSpeed) {
  hold("Vertical", 0.6f);
  seconds(1);
  hold("Horizontal", 1);
  rt.frame();
  rt.frame();
  // The wheels turn at a steady rate, not in one jump.
  EXPECT_LT(ctl_->steer(), 10.0f);
  EXPECT_GT(ctl_->steer(), 0.0f);
  seconds(2);
  EXPECT_GT(car_->transform().forward().x, 0.5f);  // turned right
  EXPECT_GT(car_->transform().up().y, 0.95f);
  float low_speed_steer = ctl_->steer();
  // At speed the same input steers less.
  hold("Horizontal", 0);
  hold("Vertical", 1);
  seconds(8);
  hold("Horizontal", 1);
  seconds(0.5);
  EXPECT_LT(ctl_->steer(), low_speed_steer - 5);
  EXPECT_GT(car_->transform().up().y, 0.9f);  // and it does not roll over
  hold("Horizontal", -1);
  seconds(1.5);
  EXPECT_LT(ctl_->steer(), 0.0f);
}

TEST_F(CarDriving, FullLockAtSpeedBendsTheLineWithoutSpinning) {
  hold("Vertical", 1);
  seconds(6);
  ASSERT_GT(kmh(car_), 65.0f);
  hold("Horizontal", 1);
  float most_pull = 0, lowest_up = 1;
  for (int i = 0; i < 120; ++i) {
    rt.frame();
    auto* rb = car_->get_component<engine::Rigidbody>();
    float pull = length(rb->velocity()) * std::fabs(rb->angular_velocity().y);
    most_pull = std::max(most_pull, pull);
    lowest_up = std::min(lowest_up, car_->transform().up().y);
  }
  // Sideways pull within what the steering allows (plus the lag of the steady steer rate).
  EXPECT_LT(most_pull, ctl_->max_lateral_acceleration * 1.2f);
  EXPECT_GT(most_pull, ctl_->max_lateral_acceleration * 0.6f);
  EXPECT_GT(kmh(car_), 55.0f);  // it kept its speed: no spin
  EXPECT_GT(lowest_up, 0.95f);
  // The heading follows the velocity: it is not sliding sideways.
  auto v = normalize(car_->get_component<engine::Rigidbody>()->velocity());
  EXPECT_GT(dot(v, car_->transform().forward()), 0.98f);
}

TEST_F(CarDriving, HandbrakeCutsTheDriveAndSlowsTheCar) {
  hold("Vertical", 1);
  seconds(3);
  float before = kmh(car_);
  handbrake(true);
  seconds(1);
  EXPECT_TRUE(ctl_->handbrake_on());
  EXPECT_EQ(ctl_->throttle(), 0.0f);
  EXPECT_LT(kmh(car_), before - 10);
  handbrake(false);
  seconds(1);
  EXPECT_GT(ctl_->throttle(), 0.0f);
}

TEST_F(CarDriving, DisabledControllerParksTheCarWhateverTheInput) {
  hold("Vertical", 1);
  seconds(3);
  ctl_->set_enabled(false);
  seconds(3);
  EXPECT_NEAR(kmh(car_), 0.0f, 0.2f);
  engine::Vec3 parked = car_->transform().position();
  hold("Horizontal", 1);
  seconds(2);
  EXPECT_LT(distance(car_->transform().position(), parked), 0.05f);
  // Enabled again, it drives off.
  ctl_->set_enabled(true);
  seconds(2);
  EXPECT_GT(kmh(car_), 10.0f);
}

}  // namespace
