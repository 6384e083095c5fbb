// Basicmovement: its rules on plain numbers (speed reading, drive limits, drag, steering, the
// lamps), each physics step's torques on its wheels, and the buggy it drives on real physics.
#include "game/vehicles/basicmovement.h"

#include <cstdio>

#include "../../kits/vehicle_kit/handling.h"
#include "buggy.h"

namespace {

using game::Basicmovement;

// Counts the physics steps of the object it sits on.
struct StepCounter : engine::Component {
  int steps = 0;
  void fixed_update() override { ++steps; }
};

TEST(BasicmovementRules, SpeedIsTheLeftRearWheelsRoundedHalvesToEven) {
  struct Case {
    float raw, speed;
  };
  const Case cases[] = {{2.5f, 2},   {3.5f, 4},  {-2.5f, -2}, {-3.5f, -4}, {0.5f, 0},
                        {2.51f, 3},  {2.49f, 2}, {-0.4f, 0},  {349.6f, 350}};
  for (const Case& c : cases) EXPECT_EQ(Basicmovement::whole_speed(c.raw), c.speed) << c.raw;
  // radius × 6 × rpm × 60 / 1000 (6, not 2π): 0.5 m at 100 rpm is 18, at -100 rpm -18.
  EXPECT_EQ(Basicmovement::measured_speed(0.5f, 100), 18);
  EXPECT_EQ(Basicmovement::measured_speed(0.5f, -100), -18);
}

TEST(BasicmovementRules, DriveTorqueWithinTheSpeedLimitsAndNotOnTheHandbrake) {
  struct Case {
    float speed, vertical;
    bool braked;
    float torque;
  };
  const Case cases[] = {
      {0, 1, false, 350},   {350, 1, false, 350},   {351, 1, false, 0},  {-99, -1, false, -350},
      {-100, -1, false, 0}, {50, -0.5f, false, -175}, {10, 1, true, 0},    {0, 0, false, 0},
  };
  Basicmovement b;
  for (const Case& c : cases) {
    b.currentspeed = c.speed;
    b.braked = c.braked;
    EXPECT_EQ(b.drive_torque(c.vertical), c.torque) << "speed " << c.speed << " axis " << c.vertical;
  }
  EXPECT_EQ(b.coasting_brake(false), 20);
  EXPECT_EQ(b.coasting_brake(true), 0);
}

TEST(BasicmovementRules, SteeringNarrowsFromFiftyDegreesToFiveAtFiftyMetresASecond) {
  struct Case {
    float body_speed, horizontal, angle;
  };
  const Case cases[] = {{0, 1, 50},    {25, 1, 27.5f}, {50, 1, 5},     {80, -1, -5},
                        {10, -0.5f, -20.5f}, {25, 0, 0}};
  Basicmovement b;
  for (const Case& c : cases)
    EXPECT_NEAR(b.steer_angle(c.body_speed, c.horizontal), c.angle, 1e-4f) << c.body_speed;
}

TEST(BasicmovementRules, RearLampsShowBrakeReverseOrIdle) {
  auto brake = std::make_shared<engine::Material>(), reverse = std::make_shared<engine::Material>(),
       idle = std::make_shared<engine::Material>();
  struct Case {
    const char* what;
    float speed, vertical;
    bool braked;
    std::shared_ptr<engine::Material> shows;
  };
  const Case cases[] = {
      {"pulling back while rolling forward", 10, -1, false, brake},
      {"pushing against the handbrake at a standstill", 0, 1, true, brake},
      {"pushing against the handbrake rolling back", -3, 0.5f, true, brake},
      {"reversing", -5, -1, false, reverse},
      {"standing with the axis back", 0, -1, false, idle},
      {"driving forward", 20, 1, false, idle},
      {"pushing forward while rolling back, no handbrake", -3, 1, false, idle},
  };
  Basicmovement b;
  b.bbl = brake, b.rbl = reverse, b.ibl = idle;
  for (const Case& c : cases) {
    b.currentspeed = c.speed;
    b.braked = c.braked;
    EXPECT_EQ(b.lamp_material(c.vertical), c.shows) << c.what;
  }
}

// The buggy on real physics, driven by a test driver.
class BuggyRide : public test::VehicleFixture {
 protected:
  void SetUp() override { place({0, 0.4f, 0}); }
  void place(engine::Vec3 at) {
    b_ = test::buggy(rt, at);
    b_.drive->set_driver(driver_);
    counter_ = b_.body->add_component<StepCounter>();
    seconds(1);  // settle on the springs
  }
  test::Handling handling() { return test::Handling(*this, b_.body, *driver_); }
  engine::WheelCollider* rear(bool right) const { return right ? b_.drive->rbw : b_.drive->lbw; }
  // Runs frames until the vehicle has taken one more physics step.
  void step() {
    int before = counter_->steps;
    while (counter_->steps == before) rt.frame();
  }
  engine::MeshRenderer* lamp(int i) const {
    return (i ? b_.drive->lightp1 : b_.drive->lightp)->get_component<engine::MeshRenderer>();
  }
  test::Buggy b_;
  StepCounter* counter_ = nullptr;
  std::shared_ptr<test::TestDriver> driver_ = std::make_shared<test::TestDriver>();
};

TEST_F(BuggyRide, EachStepSetsTheWheelsFromTheInput) {
  // No input: drag on the rear wheels, no drive, wheels straight, idle lamps.
  for (bool right : {false, true}) {
    EXPECT_EQ(rear(right)->brake_torque, 20);
    EXPECT_EQ(rear(right)->motor_torque, 0);
  }
  EXPECT_EQ(b_.drive->lfw->steer_angle, 0);
  EXPECT_EQ(lamp(0)->shared_material(), b_.idle);
  // Throttle and full right: drive, no drag, 50° at a standstill on both front wheels.
  driver_->set(1, 1);
  step();
  for (bool right : {false, true}) {
    EXPECT_EQ(rear(right)->motor_torque, 350);
    EXPECT_EQ(rear(right)->brake_torque, 0);
  }
  EXPECT_NEAR(b_.drive->lfw->steer_angle, 50, 0.5f);
  EXPECT_EQ(b_.drive->lfw->steer_angle, b_.drive->rfw->steer_angle);
  EXPECT_EQ(b_.drive->rfw->motor_torque, 0);  // rear-wheel drive
  // The handbrake overrides both, whatever the axis says; drive returns a step after release.
  driver_->want.handbrake = true;
  step();
  EXPECT_TRUE(b_.drive->braked);
  for (bool right : {false, true}) {
    EXPECT_EQ(rear(right)->motor_torque, 0);
    EXPECT_EQ(rear(right)->brake_torque, 100);
  }
  driver_->want.handbrake = false;
  step();  // the step of the release still reads the last step's `braked`
  EXPECT_FALSE(b_.drive->braked);
  EXPECT_EQ(rear(false)->motor_torque, 0);
  EXPECT_EQ(rear(false)->brake_torque, 0);
  step();
  EXPECT_EQ(rear(false)->motor_torque, 350);
  // The speed it keeps is the left rear wheel's, whole.
  seconds(1);
  float raw = b_.drive->lbw->radius * 6 * b_.drive->lbw->rpm() * 60 / 1000;
  EXPECT_NEAR(b_.drive->currentspeed, raw, 0.5f + 1.0f);  // one step old at most
  EXPECT_EQ(b_.drive->currentspeed, std::round(b_.drive->currentspeed));
  EXPECT_GT(b_.drive->currentspeed, 10);
}

TEST_F(BuggyRide, WheelModelsTurnWithTheirWheels) {
  driver_->set(1);
  seconds(1);
  engine::Quat before = b_.drive->flw->transform().local_rotation();
  rt.frame();
  engine::Quat after = b_.drive->flw->transform().local_rotation();
  float turned = 2 * std::acos(std::clamp(std::fabs(dot(before, after)), 0.0f, 1.0f)) * engine::kRad2Deg;
  EXPECT_NEAR(turned, b_.drive->lfw->rpm() / 60 * 360 / 60, 1.0f);
  // About their own X axis only: neither steered nor moved.
  engine::Vec3 axle = after * engine::Vec3::right();
  EXPECT_NEAR(axle.x, 1, 1e-4f);
  EXPECT_EQ(b_.drive->flw->transform().local_position(), (engine::Vec3{-0.75f, 0.3f, 1.3f}));
}

TEST_F(BuggyRide, AcceleratesBrakesAndReversesWithTheLampsToMatch) {
  test::Handling h = handling();
  h.seconds_to(40);
  EXPECT_EQ(lamp(0)->shared_material(), b_.idle);
  driver_->set(-1);
  seconds(0.2);
  EXPECT_EQ(lamp(0)->shared_material(), b_.brake);  // pulling back while rolling forward
  EXPECT_EQ(lamp(1)->shared_material(), b_.brake);
  while (kmh(b_.body) > 0) rt.frame();
  seconds(2);
  EXPECT_LT(kmh(b_.body), -10);  // reversing
  EXPECT_LT(b_.drive->currentspeed, 0);
  EXPECT_EQ(lamp(0)->shared_material(), b_.reverse);
  EXPECT_EQ(lamp(1)->shared_material(), b_.reverse);
  EXPECT_GT(h.lowest_up(), 0.99f);
}

TEST_F(BuggyRide, HandlingFigures) {
  place({0, 0.4f, -900});
  test::Handling h = handling();
  float to_50 = h.seconds_to(50);
  EXPECT_LT(to_50, 3.5f);
  float coast = h.coast_deceleration();  // the drag of 20 N·m and the body's air drag
  EXPECT_GT(coast, 1.0f);
  EXPECT_LT(coast, 3.0f);
  h.seconds_to(50);
  float stop = h.stopping_distance();  // pulling back: reverse torque, no brakes
  EXPECT_LT(stop, 20);
  kits::VehicleInput hand;
  hand.handbrake = true;
  h.seconds_to(50);
  float handbrake_stop = h.stopping_distance(hand);
  EXPECT_GT(handbrake_stop, stop);  // 100 N·m on the rear wheels is a light brake
  EXPECT_LT(handbrake_stop, 40);
  auto [top, when] = h.top_speed(25);
  EXPECT_GT(top, 120);  // its drag, not its limit of 350, sets its top speed
  std::printf("0-50 km/h %.2f s, 0-top %.0f km/h %.1f s, coast %.2f m/s², stop from 50 km/h "
              "%.1f m (handbrake %.1f m)\n",
              to_50, top, when, coast, stop, handbrake_stop);
}

TEST_F(BuggyRide, TurnsAndTakesAFullLockAtTopSpeedWithoutRollingOver) {
  float circle = handling().turning_circle(15);
  EXPECT_GT(circle, 5.5f);  // 50° of lock on 2.6 m between the axles
  EXPECT_LT(circle, 9.0f);
  place({0, 0.4f, -900});
  test::Handling h = handling();
  auto [top, when] = h.top_speed(25);
  for (float lock : {1.0f, -1.0f}) {
    float slip = h.full_lock_slip(2.5f, lock);
    EXPECT_LT(slip, 30.0f) << lock;  // slides wide rather than spinning round
  }
  EXPECT_GT(h.lowest_up(), 0.9f);  // all four wheels stay down
  EXPECT_GT(h.kmh(), 40);
  std::printf("turning circle at 15 km/h %.2f m; full lock from %.0f km/h: lowest up %.3f\n",
              circle, top, h.lowest_up());
}

}  // namespace
