// Wheels: a car on flat ground rests on its suspension, accelerates under motor torque, stops
// under brake torque and turns under steering.
#include "physics_fixture.h"

namespace {

using engine::Vec3;
using engine::WheelCollider;

class Wheels : public test::PhysicsFixture {
 protected:
  void SetUp() override {
    ground(500);
    car_ = car({0, 0.5f, 0});
    rb_ = car_->get_component<engine::Rigidbody>();
    all_ = wheels(car_);
    ASSERT_EQ(all_.size(), 4u);
    step(50);  // settle on the springs
  }
  void drive(float torque) {
    all_[2]->motor_torque = torque;
    all_[3]->motor_torque = torque;
  }
  void brake(float torque) {
    for (auto* w : all_) w->brake_torque = torque;
  }
  void steer(float degrees) {
    all_[0]->steer_angle = degrees;
    all_[1]->steer_angle = degrees;
  }
  float forward_speed() const { return dot(rb_->velocity(), car_->transform().forward()); }

  engine::GameObject* car_ = nullptr;
  engine::Rigidbody* rb_ = nullptr;
  std::vector<WheelCollider*> all_;
};

TEST_F(Wheels, CarRestsOnItsSuspension) {
  for (auto* w : all_) EXPECT_TRUE(w->is_grounded());
  step(50);
  float y = car_->transform().position().y;
  step(50);
  EXPECT_NEAR(car_->transform().position().y, y, 1e-3f);
  // The springs carry the weight: 2943 N per wheel on 35000 N/m springs, 0.08 m below their
  // rest point; the body's underside (0.2 above its origin) clears the ground.
  EXPECT_NEAR(y, 0.116f, 0.01f);
  for (auto* w : all_) EXPECT_NEAR(w->contact_point().y, 0.0f, 0.01f);
  EXPECT_NEAR(length(rb_->velocity()), 0.0f, 0.01f);
  for (auto* w : all_) EXPECT_NEAR(w->rpm(), 0.0f, 1.0f);
}

TEST_F(Wheels, AcceleratesUnderTorqueAndReportsWheelSpeed) {
  drive(800);
  step(150);  // 3 s
  float v = forward_speed();
  // 1600 N·m on 0.35 m wheels: about 3.8 m/s² on 1200 kg.
  EXPECT_GT(v, 8.0f);
  EXPECT_LT(v, 14.0f);
  EXPECT_GT(car_->transform().position().z, 10.0f);
  EXPECT_NEAR(car_->transform().position().x, 0.0f, 0.1f);
  for (auto* w : all_) {
    float rim_speed = w->rpm() * 2 * engine::kPi / 60 * w->radius;
    EXPECT_NEAR(rim_speed, v, 0.3f);
  }
  // Reverse torque backs up.
  drive(-800);
  step(300);
  EXPECT_LT(forward_speed(), -5.0f);
  EXPECT_LT(all_[2]->rpm(), 0.0f);
}

TEST_F(Wheels, StopsUnderBrakeTorque) {
  drive(1200);
  while (forward_speed() < 15.0f) step();
  drive(0);
  brake(1500);
  float z0 = car_->transform().position().z;
  int steps = 0;
  while (forward_speed() > 0.05f && steps < 500) step(), ++steps;
  float stopping = car_->transform().position().z - z0;
  // From 54 km/h, a firm stop: a few seconds, a couple of dozen metres at most.
  EXPECT_LT(steps, 250);
  EXPECT_LT(stopping, 30.0f);
  EXPECT_GT(stopping, 5.0f);
  step(50);
  EXPECT_NEAR(length(rb_->velocity()), 0.0f, 0.05f);  // and it stays stopped
}

TEST_F(Wheels, TurnsTowardTheSteerAngle) {
  struct Case {
    float steer;
    float sign;  // of the heading's x after the turn
  };
  for (Case c : {Case{25, 1}, Case{-25, -1}}) {
    SCOPED_TRACE(c.steer);
    car_->transform().set_position_and_rotation({0, 0.5f, 0}, engine::Quat::identity());
    rb_->set_velocity({});
    rb_->set_angular_velocity({});
    steer(0);
    drive(600);
    step(100);
    steer(c.steer);
    step(50);
    Vec3 heading = car_->transform().forward();
    EXPECT_GT(heading.x * c.sign, 0.3f);
    EXPECT_GT(car_->transform().position().x * c.sign, 0.5f);
    // Still upright.
    EXPECT_GT(car_->transform().up().y, 0.95f);
    // The steered wheel's pose turns with it.
    Vec3 pos;
    engine::Quat rot;
    all_[0]->get_world_pose(pos, rot);
    Vec3 axle = rot * Vec3::right();
    EXPECT_GT(dot(cross(car_->transform().right(), axle), Vec3::up()) * c.sign, 0.1f);
    EXPECT_NEAR(axle.y, 0.0f, 0.05f);
    drive(0);
  }
}

}  // namespace
