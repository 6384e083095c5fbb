#pragma once
// CarController: drives a wheeled Rigidbody (its WheelColliders) from the player's input:
// "Vertical" is throttle forward and back (pulling back while rolling forward brakes, then
// reverses), "Horizontal" steers, the "Jump" button is the handbrake on the rear wheels.
//
// Tuned by what the player feels rather than by torques: the torques come from the body's mass
// and the wheels' radius, so the same settings suit a 220 kg bike and a 1200 kg car.
//
// Disabled, it lets go of the throttle and holds the brakes on every wheel: the vehicle stops
// and stays put until the controller is enabled again (the game parks the player this way).
#include <vector>

#include "engine/core/component.h"
#include "engine/scene/registry.h"

namespace engine {
class Rigidbody;
class WheelCollider;
}  // namespace engine

namespace kits {

class CarController : public engine::Component {
 public:
  // Left empty, they are found under the object at start: wheels ahead of the body's centre
  // steer, the others drive.
  std::vector<engine::WheelCollider*> front_wheels;
  std::vector<engine::WheelCollider*> rear_wheels;
  float acceleration = 4.5f;            // m/s² at full throttle from standstill
  float braking = 8.0f;                 // m/s² at full brake
  float handbrake = 6.0f;               // m/s², rear wheels only
  float coast_deceleration = 0.6f;      // m/s² with no throttle (rolling resistance)
  float top_speed = 80.0f;              // km/h
  float reverse_speed = 15.0f;          // km/h
  float max_steer_angle = 30.0f;        // degrees, at standstill
  float high_speed_steer_angle = 8.0f;  // degrees, at top speed
  float steer_speed = 150.0f;           // degrees per second toward the asked angle
  // Steering at speed is also held to what the tyres can take: no sharper than a turn of this
  // sideways acceleration (m/s²), so a full lock at speed bends the line instead of spinning.
  float max_lateral_acceleration = 12.0f;
  bool all_wheel_drive = false;

  // Forward speed in km/h (negative rolling backward).
  float speed() const;
  // What the driver does this step: throttle -1..1 (negative: reverse), brake 0..1, handbrake.
  float throttle() const { return throttle_; }
  float brake() const { return brake_; }
  bool handbrake_on() const { return handbrake_on_; }
  float steer() const { return steer_; }  // degrees on the front wheels

  void start() override;
  void fixed_update() override;
  void on_enable() override;
  void on_disable() override;
  static void reflect(engine::TypeBuilder<CarController>& t);

 private:
  void find_wheels();
  void apply(float motor_force_total, float brake_force_each, float rear_extra_brake);
  engine::Rigidbody* body_ = nullptr;
  float wheelbase_ = 0;  // m between the front and the rear wheels
  float throttle_ = 0, brake_ = 0, steer_ = 0;
  bool handbrake_on_ = false;
  bool found_ = false;
};

}  // namespace kits
