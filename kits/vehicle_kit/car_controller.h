#pragma once
// CarController: drives a wheeled Rigidbody (its WheelColliders) with the kit's drive model
// (drive_model.h). Its driver fills the vehicle's VehicleInput each physics step; by default
// that is the player: "Vertical" is throttle forward and back (pulling back while rolling
// forward brakes, then reverses), "Horizontal" steers, the "Jump" button is the handbrake on
// the rear wheels (the autopilot drives through these, see vehicle_input.h). A test plugs in a
// driver of its own with set_driver().
//
// Disabled, it lets go of the throttle and holds the brakes on every wheel: the vehicle stops
// and stays put until the controller is enabled again (the game parks the player this way).
//
// Its automatic gearbox (GearboxSettings, a car's five gears) only reports, for the dashboard.
#include <cmath>
#include <memory>
#include <vector>

#include "engine/core/component.h"
#include "engine/scene/registry.h"
#include "kits/vehicle_kit/drive_model.h"
#include "kits/vehicle_kit/gearbox.h"
#include "kits/vehicle_kit/vehicle_input.h"

namespace engine {
class Rigidbody;
class WheelCollider;
}  // namespace engine

namespace kits {

class CarController : public engine::Component, public DriveSettings, public GearboxSettings {
 public:
  CarController();
  // Left empty, they are found under the object at start: wheels ahead of the body's centre
  // steer, the others drive.
  std::vector<engine::Ref<engine::WheelCollider>> front_wheels;
  std::vector<engine::Ref<engine::WheelCollider>> rear_wheels;

  // Who fills the input each physics step; null puts the player back in charge.
  void set_driver(std::shared_ptr<VehicleDriver> driver);
  const VehicleInput& input() const { return input_; }

  // Forward speed in km/h (negative rolling backward).
  float speed() const;
  // What the drive model made of the input this step: throttle -1..1 (negative: reverse),
  // brake 0..1, handbrake, steering in degrees on the front wheels.
  float throttle() const { return command_.throttle; }
  float brake() const { return command_.brake; }
  bool handbrake_on() const { return input_.handbrake; }
  float steer() const { return command_.steer; }
  // What the dashboard reads, as on the bike kit's BikeControl.
  int current_gear() const { return gearbox_.gear; }  // 1...n forward, 0 standing, -1 reverse
  float dashboard_speed() const { return std::fabs(speed()); }  // km/h, >= 0 whichever way
  float engine_rpm() const { return gearbox_.rpm; }
  float shift_power() const { return gearbox_.shift_power; }  // 0...100

  void start() override;
  void fixed_update() override;
  void on_enable() override;
  void on_disable() override;
  static void reflect(engine::TypeBuilder<CarController>& t);

 private:
  void find_wheels();
  engine::Rigidbody* body_ = nullptr;
  std::shared_ptr<VehicleDriver> driver_ = std::make_shared<PlayerDriver>(Pedal::AtOnce);
  VehicleInput input_;
  DriveCommand command_;
  Gearbox gearbox_;
  float wheelbase_ = 0;  // m between the front and the rear wheels
  bool found_ = false;
};

}  // namespace kits
