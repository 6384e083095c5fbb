// The drive model shared by the car and bike kits, on plain numbers, and the drivers that feed
// it: a test driver drives a real vehicle with no keyboard at all.
#include "kits/vehicle_kit/drive_model.h"

#include "engine/core/input.h"
#include "handling.h"
#include "kits/vehicle_kit/car_controller.h"

namespace {

using kits::DriveCommand;
using kits::DriveSettings;
using kits::VehicleInput;

struct PedalCase {
  const char* what;
  VehicleInput input;
  float kmh;  // forward speed
  float throttle, brake;
  bool handbrake_force;
};

TEST(DriveModel, PedalsPullBrakeAndReverseByTheWayTheVehicleRolls) {
  const DriveSettings s;  // top speed 80 km/h, reverse 15 km/h
  const PedalCase cases[] = {
      {"forward from a standstill pulls", {1, 0}, 0, 1, 0, false},
      {"half forward pulls half", {0.5f, 0}, 30, 0.5f, 0, false},
      {"forward near top speed pulls less", {1, 0}, 77.5f, 0.5f, 0, false},
      {"forward at top speed does not pull", {1, 0}, 80, 0, 0, false},
      {"back while rolling forward brakes", {-1, 0}, 30, 0, 1, false},
      {"back at a standstill reverses gently", {-1, 0}, 0, -s.reverse_pull, 0, false},
      {"back at reverse speed does not pull", {-1, 0}, -15, 0, 0, false},
      {"forward while rolling back brakes", {0.8f, 0}, -10, 0, 0.8f, false},
      {"the brake pedal wins over the throttle", {1, 0, 0.5f}, 30, 0, 0.5f, false},
      {"the brake pedal at a standstill does not reverse", {0, 0, 1}, 0, 0, 1, false},
      {"the handbrake cuts the pull", {1, 0, 0, true}, 30, 0, 0, true},
  };
  for (const PedalCase& c : cases) {
    SCOPED_TRACE(c.what);
    kits::DriveState state;
    state.forward_speed = c.kmh / 3.6f;
    state.mass = 200;
    state.dt = 0.02f;
    DriveCommand out = kits::drive_model(c.input, state, s);
    EXPECT_NEAR(out.throttle, c.throttle, 1e-4f);
    EXPECT_NEAR(out.brake, c.brake, 1e-4f);
    EXPECT_NEAR(out.motor_force, c.throttle * s.acceleration * 200, 1e-2f);
    float decel = c.brake > 0 ? c.brake * s.braking : (c.throttle == 0 ? s.coast_deceleration : 0);
    EXPECT_NEAR(out.brake_force, decel * 200, 1e-2f);
    EXPECT_NEAR(out.handbrake_force, c.handbrake_force ? s.handbrake * 200 : 0, 1e-2f);
  }
}

TEST(DriveModel, SteeringNarrowsWithSpeedAndTurnsAtASteadyRate) {
  DriveSettings s;
  kits::DriveState state;
  state.mass = 200;
  state.dt = 0.02f;
  VehicleInput right{0, 1};
  // From straight ahead, one step turns the wheels by steer_speed × dt only.
  EXPECT_NEAR(kits::drive_model(right, state, s).steer, s.steer_speed * 0.02f, 1e-4f);
  state.steer = 40;  // already past the standstill lock: back to it, at the same rate
  EXPECT_NEAR(kits::drive_model(right, state, s).steer, 40 - s.steer_speed * 0.02f, 1e-4f);
  // Settled at each speed: the lock narrows toward high_speed_steer_angle, and at speed the
  // tyres' grip holds it tighter still (a turn of at most max_lateral_acceleration).
  auto settled = [&](float kmh, float wheelbase) {
    kits::DriveState st = state;
    st.forward_speed = kmh / 3.6f;
    st.wheelbase = wheelbase;
    st.steer = 0;
    for (int i = 0; i < 100; ++i) st.steer = kits::drive_model(right, st, s).steer;
    return st.steer;
  };
  EXPECT_NEAR(settled(0, 1.7f), s.max_steer_angle, 1e-3f);
  EXPECT_NEAR(settled(80, 0), s.high_speed_steer_angle, 1e-3f);
  float v = 60 / 3.6f;
  float grip = std::atan(1.7f * s.max_lateral_acceleration / (v * v)) * engine::kRad2Deg;
  EXPECT_NEAR(settled(60, 1.7f), grip, 1e-3f);
  EXPECT_LT(grip, s.max_steer_angle + (s.high_speed_steer_angle - s.max_steer_angle) * 0.75f);
}

class WheelShares : public test::VehicleFixture {};

TEST_F(WheelShares, BrakesSplitByTheFrontShareAndTheHandbrakeHoldsTheRear) {
  engine::GameObject* c = car();
  auto wheels = c->get_components_in_children<engine::WheelCollider>();
  kits::Wheels front{wheels[0], wheels[1]}, rear{wheels[2], wheels[3]};
  DriveSettings s;
  s.front_brake_share = 0.6f;
  DriveCommand cmd;
  cmd.motor_force = 1000;
  cmd.brake_force = 2000;
  cmd.handbrake_force = 400;
  cmd.steer = 12;
  kits::apply_drive(cmd, front, rear, s);
  const float r = wheels[0]->radius;
  for (engine::WheelCollider* w : front) {
    EXPECT_FLOAT_EQ(w->brake_torque, 2000 * 0.6f / 2 * r);
    EXPECT_FLOAT_EQ(w->motor_torque, 0);
    EXPECT_FLOAT_EQ(w->steer_angle, 12);
  }
  for (engine::WheelCollider* w : rear) {
    EXPECT_FLOAT_EQ(w->brake_torque, (2000 * 0.4f / 2 + 400 / 2) * r);
    EXPECT_FLOAT_EQ(w->motor_torque, 1000 / 2 * r);
  }
  // All-wheel drive shares the pull four ways; with no rear wheels the front ones take it all.
  s.all_wheel_drive = true;
  kits::apply_drive(cmd, front, rear, s);
  for (auto* w : wheels) EXPECT_FLOAT_EQ(w->motor_torque, 1000 / 4 * r);
  s.all_wheel_drive = false;
  kits::apply_drive(cmd, front, {}, s);
  for (engine::WheelCollider* w : front) {
    EXPECT_FLOAT_EQ(w->motor_torque, 1000 / 2 * r);
    EXPECT_FLOAT_EQ(w->brake_torque, 2000 / 2 * r);
  }
}

// A test driver in charge: the vehicle does what it says, and the keyboard is not read.
class Drivers : public test::VehicleFixture {
 protected:
  std::shared_ptr<test::TestDriver> driver_ = std::make_shared<test::TestDriver>();
};

TEST_F(Drivers, ATestDriverDrivesTheCarWithNoKeyboard) {
  engine::GameObject* c = car();
  auto* ctl = c->add_component<kits::CarController>();
  ctl->set_driver(driver_);
  seconds(1);
  EXPECT_EQ(driver_->steps, 50);  // asked once each physics step
  rt.input().set_key(engine::Key::Down, true);  // ignored while the test driver drives
  driver_->set(1, 0.3f);
  seconds(2);
  EXPECT_GT(kmh(c), 30.0f);
  EXPECT_GT(c->transform().position().x, 0.5f);  // steered right
  EXPECT_EQ(ctl->input().throttle, 1.0f);
  // The brake pedal stops it and, unlike pulling back, never reverses.
  driver_->want = {};
  driver_->want.brake = 1;
  seconds(3);
  EXPECT_NEAR(kmh(c), 0.0f, 0.3f);
  // Handing back to the player: the held Down key reverses.
  ctl->set_driver(nullptr);
  seconds(2);
  EXPECT_LT(kmh(c), -3.0f);
  EXPECT_LT(ctl->throttle(), 0.0f);
}

}  // namespace
