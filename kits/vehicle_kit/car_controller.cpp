#include "kits/vehicle_kit/car_controller.h"

#include <algorithm>
#include <cmath>

#include "engine/core/input.h"
#include "engine/core/time.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/wheel_collider.h"

namespace kits {

namespace {
constexpr float kKmh = 3.6f;
// Below this speed (m/s) the vehicle counts as standing: pulling back reverses.
constexpr float kStanding = 0.5f;
}  // namespace

float CarController::speed() const {
  if (!body_) return 0.0f;
  return engine::dot(body_->velocity(), transform().forward()) * kKmh;
}

void CarController::find_wheels() {
  if (found_) return;
  found_ = true;
  body_ = game_object().get_component_in_parent<engine::Rigidbody>();
  auto local_z = [&](const engine::WheelCollider* w) {
    return transform().inverse_transform_point(w->transform().position()).z;
  };
  if (front_wheels.empty() && rear_wheels.empty()) {
    for (auto* w : game_object().get_components_in_children<engine::WheelCollider>(true))
      (local_z(w) > 0 ? front_wheels : rear_wheels).push_back(w);
  }
  auto mean_z = [&](const std::vector<engine::WheelCollider*>& ws) {
    float sum = 0;
    int n = 0;
    for (auto* w : ws)
      if (w) sum += local_z(w), ++n;
    return n ? sum / static_cast<float>(n) : 0.0f;
  };
  wheelbase_ = std::fabs(mean_z(front_wheels) - mean_z(rear_wheels));
}

void CarController::start() {
  find_wheels();
}

void CarController::on_enable() {
  // Let go of the parking brake at once (the next step sets what the driver asks).
  found_ = false;
  find_wheels();
  apply(0, 0, 0);
}

void CarController::on_disable() {
  // Parked: no drive, full brakes, wheels straight ahead stay where they are.
  throttle_ = 0;
  brake_ = 1;
  handbrake_on_ = false;
  if (!body_) return;
  size_t wheels = std::max<size_t>(front_wheels.size() + rear_wheels.size(), 1);
  // Twice the driving brake: it holds on a slope too.
  apply(0, 2 * braking * body_->mass / static_cast<float>(wheels), 0);
}

// Forces in newtons at the contact: the wheels' torque is force times radius.
void CarController::apply(float motor_total, float brake_each, float rear_extra) {
  std::vector<engine::WheelCollider*> driven = rear_wheels;
  if (all_wheel_drive || driven.empty())
    driven.insert(driven.end(), front_wheels.begin(), front_wheels.end());
  for (auto* w : front_wheels) {
    if (!w) continue;
    w->motor_torque = 0;
    w->brake_torque = brake_each * w->radius;
  }
  for (auto* w : rear_wheels) {
    if (!w) continue;
    w->motor_torque = 0;
    w->brake_torque = (brake_each + rear_extra) * w->radius;
  }
  if (driven.empty()) return;
  float share = motor_total / static_cast<float>(driven.size());
  for (auto* w : driven)
    if (w) w->motor_torque = share * w->radius;
}

void CarController::fixed_update() {
  find_wheels();
  if (!body_) return;
  const float mass = body_->mass;
  const float v = engine::dot(body_->velocity(), transform().forward());  // m/s
  const float vertical = std::clamp(engine::Input::get_axis("Vertical"), -1.0f, 1.0f);
  const float horizontal = std::clamp(engine::Input::get_axis("Horizontal"), -1.0f, 1.0f);
  handbrake_on_ = engine::Input::get_button("Jump");

  float motor = 0, brake = 0;
  if (vertical > 0) {
    if (v < -kStanding) {
      brake = vertical;  // rolling back: the forward pedal brakes first
    } else {
      // Full pull up to the last few km/h below top speed, then none.
      float room = std::clamp((top_speed - v * kKmh) / 5.0f, 0.0f, 1.0f);
      motor = vertical * room;
    }
  } else if (vertical < 0) {
    if (v > kStanding) {
      brake = -vertical;
    } else {
      float room = std::clamp((reverse_speed + v * kKmh) / 3.0f, 0.0f, 1.0f);
      motor = vertical * room * 0.6f;  // reverse pulls gently
    }
  }
  if (handbrake_on_) motor = 0;
  throttle_ = motor;
  brake_ = brake;

  float motor_force = motor * acceleration * mass;
  int wheels = static_cast<int>(front_wheels.size() + rear_wheels.size());
  float brake_force = 0;
  if (wheels > 0) {
    float decel = brake > 0 ? brake * braking : (motor == 0 ? coast_deceleration : 0.0f);
    brake_force = decel * mass / static_cast<float>(wheels);
  }
  float rear_extra = 0;
  if (handbrake_on_ && !rear_wheels.empty())
    rear_extra = handbrake * mass / static_cast<float>(rear_wheels.size());
  apply(motor_force, brake_force, rear_extra);

  // Steering: narrower with speed, and the wheels turn at a steady rate, not in one jump.
  float t = std::clamp(std::fabs(v * kKmh) / std::max(top_speed, 1.0f), 0.0f, 1.0f);
  float limit = max_steer_angle + (high_speed_steer_angle - max_steer_angle) * t;
  if (wheelbase_ > 0 && max_lateral_acceleration > 0 && std::fabs(v) > 1.0f) {
    // A turn of radius R at speed v pulls v²/R sideways; R = wheelbase / tan(steer).
    float grip = std::atan(wheelbase_ * max_lateral_acceleration / (v * v)) * engine::kRad2Deg;
    limit = std::min(limit, grip);
  }
  float want = horizontal * limit;
  float dt = engine::Time::fixed_delta_time();
  steer_ = engine::move_towards(steer_, want, steer_speed * dt);
  for (auto* w : front_wheels)
    if (w) w->steer_angle = steer_;
}

void CarController::reflect(engine::TypeBuilder<CarController>& t) {
  t.field("front_wheels", &CarController::front_wheels)
      .field("rear_wheels", &CarController::rear_wheels)
      .field("acceleration", &CarController::acceleration)
      .field("braking", &CarController::braking)
      .field("handbrake", &CarController::handbrake)
      .field("coast_deceleration", &CarController::coast_deceleration)
      .field("top_speed", &CarController::top_speed)
      .field("reverse_speed", &CarController::reverse_speed)
      .field("max_steer_angle", &CarController::max_steer_angle)
      .field("high_speed_steer_angle", &CarController::high_speed_steer_angle)
      .field("steer_speed", &CarController::steer_speed)
      .field("max_lateral_acceleration", &CarController::max_lateral_acceleration)
      .field("all_wheel_drive", &CarController::all_wheel_drive);
}

}  // namespace kits
