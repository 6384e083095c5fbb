#include "kits/vehicle_kit/drive_model.h"

#include <algorithm>
#include <cmath>

#include "engine/core/math.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/wheel_collider.h"

namespace kits {

namespace {
constexpr float kKmh = 3.6f;
// Below this speed (m/s) the vehicle counts as standing: pulling back reverses.
constexpr float kStanding = 0.5f;
// The pull fades out over the last km/h below top speed (and reverse speed), so the speed
// settles instead of hunting around the limit.
constexpr float kTopFade = 5.0f;
constexpr float kReverseFade = 3.0f;
// m/s by which turning on the spot has faded out: a brisk walk.
constexpr float kWalkingPace = 2.0f;
}  // namespace

DriveCommand drive_model(const VehicleInput& input, const DriveState& state,
                         const DriveSettings& s) {
  const float v = state.forward_speed;
  const float pedal = std::clamp(input.throttle, -1.0f, 1.0f);
  DriveCommand out;
  float motor = 0, brake = 0;
  if (pedal > 0) {
    if (v < -kStanding)
      brake = pedal;  // rolling back: the forward pedal brakes first
    else
      motor = pedal * std::clamp((s.top_speed - v * kKmh) / kTopFade, 0.0f, 1.0f);
  } else if (pedal < 0) {
    if (v > kStanding)
      brake = -pedal;
    else
      motor = pedal * std::clamp((s.reverse_speed + v * kKmh) / kReverseFade, 0.0f, 1.0f) *
              s.reverse_pull;
  }
  if (input.brake > 0) {
    brake = std::max(brake, std::min(input.brake, 1.0f));
    motor = 0;  // a wheel cannot pull and brake at once
  }
  if (input.handbrake) motor = 0;
  out.throttle = motor;
  out.brake = brake;
  out.motor_force = motor * s.acceleration * state.mass;
  float decel = brake > 0 ? brake * s.braking : (motor == 0 ? s.coast_deceleration : 0.0f);
  out.brake_force = decel * state.mass;
  if (input.handbrake) out.handbrake_force = s.handbrake * state.mass;

  // Steering: narrower with speed, and the wheels turn at a steady rate, not in one jump.
  float t = std::clamp(std::fabs(v * kKmh) / std::max(s.top_speed, 1.0f), 0.0f, 1.0f);
  float limit = s.max_steer_angle + (s.high_speed_steer_angle - s.max_steer_angle) * t;
  if (state.wheelbase > 0 && s.max_lateral_acceleration > 0 && std::fabs(v) > 1.0f) {
    // A turn of radius R at speed v pulls v²/R sideways; R = wheelbase / tan(steer).
    float grip =
        std::atan(state.wheelbase * s.max_lateral_acceleration / (v * v)) * engine::kRad2Deg;
    limit = std::min(limit, grip);
  }
  float want = std::clamp(input.steer, -1.0f, 1.0f) * limit;
  out.steer = engine::move_towards(state.steer, want, s.steer_speed * state.dt);

  // At a standstill the wheels cannot turn the vehicle; the rider walks it round instead.
  if (s.walk_turn_rate > 0) {
    float fade = std::clamp(1.0f - std::fabs(v) / kWalkingPace, 0.0f, 1.0f);
    out.walk_turn = std::clamp(input.steer, -1.0f, 1.0f) * s.walk_turn_rate * fade;
    if (v < -kStanding) out.walk_turn = -out.walk_turn;  // rolling back it swings as the wheels do
  }
  return out;
}

void apply_drive(const DriveCommand& c, const Wheels& front, const Wheels& rear,
                 const DriveSettings& s) {
  auto count = [](const Wheels& ws) {
    return static_cast<float>(
        std::count_if(ws.begin(), ws.end(), [](const auto& w) { return bool(w); }));
  };
  const float n_front = count(front), n_rear = count(rear);
  // With wheels on one axle only, that axle takes the whole brake.
  float share = n_rear == 0 ? 1.0f : (n_front == 0 ? 0.0f : std::clamp(s.front_brake_share, 0.0f, 1.0f));
  float front_brake = n_front > 0 ? c.brake_force * share / n_front : 0.0f;
  float rear_brake = n_rear > 0 ? c.brake_force * (1.0f - share) / n_rear : 0.0f;
  float rear_hand = n_rear > 0 ? c.handbrake_force / n_rear : 0.0f;
  const bool front_driven = s.all_wheel_drive || n_rear == 0;
  const float n_driven = n_rear + (front_driven ? n_front : 0.0f);
  const float pull = n_driven > 0 ? c.motor_force / n_driven : 0.0f;
  for (engine::WheelCollider* w : front) {
    if (!w) continue;
    w->motor_torque = front_driven ? pull * w->radius : 0.0f;
    w->brake_torque = front_brake * w->radius;
    w->steer_angle = c.steer;
  }
  for (engine::WheelCollider* w : rear) {
    if (!w) continue;
    w->motor_torque = pull * w->radius;
    w->brake_torque = (rear_brake + rear_hand) * w->radius;
  }
}

void apply_walk_turn(const DriveCommand& c, engine::Rigidbody& body) {
  if (c.walk_turn == 0 || body.is_kinematic) return;
  engine::Vec3 up = body.transform().up();
  engine::Vec3 w = body.angular_velocity();
  float now = engine::dot(w, up);
  float want = c.walk_turn * engine::kDeg2Rad;
  if ((want > 0 && now < want) || (want < 0 && now > want))
    body.set_angular_velocity(w + up * (want - now));
}

}  // namespace kits
