#include "kits/vehicle_kit/car_controller.h"

#include <algorithm>
#include <cmath>

#include "engine/core/time.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/wheel_collider.h"
#include "kits/vehicle_kit/rolling_surface.h"

namespace kits {

namespace {
constexpr float kKmh = 3.6f;
}  // namespace

CarController::CarController() {
  // A car's gears, up to its top speed of about 130 km/h.
  gear_speeds = {30, 55, 80, 105, 135};
  idle_rpm = 900.0f;
  max_rpm = 6500.0f;
  gearbox_.rpm = idle_rpm;
}

void CarController::set_driver(std::shared_ptr<VehicleDriver> driver) {
  driver_ = driver ? std::move(driver) : std::make_shared<PlayerDriver>(Pedal::AtOnce);
}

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
  auto mean_z = [&](const Wheels& ws) {
    float sum = 0;
    int n = 0;
    for (engine::WheelCollider* w : ws)
      if (w) sum += local_z(w), ++n;
    return n ? sum / static_cast<float>(n) : 0.0f;
  };
  wheelbase_ = std::fabs(mean_z(front_wheels) - mean_z(rear_wheels));
}

void CarController::start() {
  find_wheels();
}

// Clearing found_ makes the lookup run afresh, so a body or wheel positions changed while disabled
// are picked up.
void CarController::on_enable() {
  // Let go of the parking brake at once (the next step sets what the driver asks).
  found_ = false;
  find_wheels();
  float steer = command_.steer;  // the wheels stay pointing where they were
  command_ = {};
  command_.steer = steer;
  apply_drive(command_, front_wheels, rear_wheels, *this);
}

void CarController::on_disable() {
  // Parked: no drive, full brakes, the wheels stay pointing where they were.
  float steer = command_.steer;
  command_ = {};
  command_.brake = 1;
  command_.steer = steer;
  input_ = {};
  // The dashboard reads neutral and the engine at idle while parked.
  gearbox_ = {};
  gearbox_.rpm = idle_rpm;
  if (!body_) return;
  // Twice the driving brake on every wheel: it holds on a slope too.
  DriveCommand parked;
  parked.brake_force = 2 * braking * body_->mass;
  parked.steer = command_.steer;
  DriveSettings even = *this;
  size_t wheels = front_wheels.size() + rear_wheels.size();
  if (wheels > 0)
    even.front_brake_share = static_cast<float>(front_wheels.size()) / static_cast<float>(wheels);
  apply_drive(parked, front_wheels, rear_wheels, even);
}

void CarController::fixed_update() {
  find_wheels();
  if (!body_) return;
  driver_->drive(input_);
  DriveState state;
  state.forward_speed = engine::dot(body_->velocity(), transform().forward());
  state.mass = body_->mass;
  state.wheelbase = wheelbase_;
  state.steer = command_.steer;
  state.dt = engine::Time::fixed_delta_time();
  command_ = drive_model(input_, state, *this);
  apply_drive(command_, front_wheels, rear_wheels, *this);
  apply_walk_turn(command_, *body_);
  DragUnder surface;
  for (engine::WheelCollider* w : front_wheels) surface.add(w);
  for (engine::WheelCollider* w : rear_wheels) surface.add(w);
  apply_rolling_drag(*body_, surface.drag(), state.dt);
  gearbox_.step(*this, state.forward_speed * kKmh, command_.throttle, state.dt);
}

void CarController::reflect(engine::TypeBuilder<CarController>& t) {
  t.field("front_wheels", &CarController::front_wheels)
      .field("rear_wheels", &CarController::rear_wheels);
  reflect_drive_settings(t);
  reflect_gearbox_settings(t);
  // What the vehicle does with its driver's input, for scripts and the editor to read.
  t.property("throttle", &CarController::throttle)
      .property("current_gear", &CarController::current_gear)
      .property("engine_rpm", &CarController::engine_rpm);
}

}  // namespace kits
