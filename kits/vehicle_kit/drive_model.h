#pragma once
// The drive model of the player's vehicles, shared by the car kit and the bike kit: a driver's
// VehicleInput, the vehicle's speed and its DriveSettings give the pull, the brakes and the
// steering for one physics step; apply_drive() turns them into the wheels' torques.
//
// Tuned by what the rider feels rather than by torques: settings are accelerations (m/s²) and
// the forces come from the body's mass, so the same numbers suit a 220 kg bike and a 1200 kg car.
#include <vector>

#include "engine/scene/registry.h"
#include "kits/vehicle_kit/vehicle_input.h"

namespace engine {
class Rigidbody;
class WheelCollider;
}

namespace kits {

// A controller component derives from this, so the settings are fields of the component in the
// scene (reflect_drive_settings lists them); the defaults are the car kit's.
struct DriveSettings {
  float acceleration = 7.0f;            // m/s² at full throttle: 0 to 50 km/h in about 2 s
  float braking = 10.0f;                // m/s² at full brake: 50 km/h stops in about 10 m
  float handbrake = 6.0f;               // m/s², rear wheels only
  float coast_deceleration = 1.8f;      // m/s² with no throttle (engine braking, rolling)
  float top_speed = 80.0f;              // km/h
  float reverse_speed = 15.0f;          // km/h
  float reverse_pull = 0.6f;            // share of the full pull when reversing
  float max_steer_angle = 30.0f;        // degrees, at standstill
  float high_speed_steer_angle = 8.0f;  // degrees, at top speed
  float steer_speed = 150.0f;           // degrees per second toward the asked angle
  // Steering at speed is also held to what the tyres can take: no sharper than a turn of this
  // sideways acceleration (m/s²), so a full lock at speed bends the line instead of spinning.
  float max_lateral_acceleration = 12.0f;
  float front_brake_share = 0.5f;  // of the brake force, on the front wheels
  bool all_wheel_drive = false;
  // Turning on the spot, as a rider walks a bike round: degrees per second at a standstill with
  // full steering, fading out by walking pace (where the wheels turn the vehicle well enough).
  // 0 turns it off (the car kit's default).
  float walk_turn_rate = 0.0f;
};

// One step's outcome. Forces in newtons at the contact patches, totals over the wheels.
struct DriveCommand {
  float throttle = 0;   // -1...1 as driven (0 while braking or on the handbrake)
  float brake = 0;      // 0...1 of the full brake
  float motor_force = 0;
  float brake_force = 0;      // shared between front and rear by front_brake_share
  float handbrake_force = 0;  // rear wheels only
  float steer = 0;            // degrees on the front wheels, + right
  float walk_turn = 0;        // degrees per second the body is turned on the spot, + right
};

struct DriveState {
  float forward_speed = 0;  // m/s along the vehicle's heading, - rolling back
  float mass = 0;           // kg
  float wheelbase = 0;      // m between the front and the rear wheels (0: no grip limit)
  float steer = 0;          // degrees the front wheels point now
  float dt = 0;             // s, the physics step
};

DriveCommand drive_model(const VehicleInput& input, const DriveState& state,
                         const DriveSettings& settings);

// Torques on the wheels: the pull shared by the driven wheels (the rear ones, or all with
// all_wheel_drive, or the front ones when there are no rear wheels), the brakes by
// front_brake_share, the handbrake on the rear wheels, the steering on the front ones.
using Wheels = std::vector<engine::Ref<engine::WheelCollider>>;
void apply_drive(const DriveCommand& command, const Wheels& front, const Wheels& rear,
                 const DriveSettings& settings);

// Turns the body on the spot at command.walk_turn about its up axis (apply_drive's companion,
// called by the controller that drives). It only ever helps a turn along: a body already turning
// that way faster is left as it is.
void apply_walk_turn(const DriveCommand& command, engine::Rigidbody& body);

// The settings as fields of a component T that derives from DriveSettings.
template <class T>
void reflect_drive_settings(engine::TypeBuilder<T>& t) {
  auto f = [](float DriveSettings::*m) { return static_cast<float T::*>(m); };
  t.field("acceleration", f(&DriveSettings::acceleration))
      .field("braking", f(&DriveSettings::braking))
      .field("handbrake", f(&DriveSettings::handbrake))
      .field("coast_deceleration", f(&DriveSettings::coast_deceleration))
      .field("top_speed", f(&DriveSettings::top_speed))
      .field("reverse_speed", f(&DriveSettings::reverse_speed))
      .field("reverse_pull", f(&DriveSettings::reverse_pull))
      .field("max_steer_angle", f(&DriveSettings::max_steer_angle))
      .field("high_speed_steer_angle", f(&DriveSettings::high_speed_steer_angle))
      .field("steer_speed", f(&DriveSettings::steer_speed))
      .field("max_lateral_acceleration", f(&DriveSettings::max_lateral_acceleration))
      .field("front_brake_share", f(&DriveSettings::front_brake_share))
      .field("all_wheel_drive", static_cast<bool T::*>(&DriveSettings::all_wheel_drive))
      .field("walk_turn_rate", f(&DriveSettings::walk_turn_rate));
}

}  // namespace kits
