/*
 * Runs a motorbike in two rhythms: the fixed step works out throttle, revs, gear and lean from the
 * body's motion, and the frame update turns revs into engine pitch and lean into a tilt of the
 * model. Without a CarController on the object, the step first asks the driver for input and
 * drives the wheels; with one, it only reads that controller's throttle. The gearbox and the lean
 * angle carry results from step to frame. Parts are looked up once, before the first step uses
 * them.
 */
#include "kits/bike_kit/bike_control.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/audio.h"
#include "engine/core/runtime.h"
#include "engine/core/time.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/wheel_collider.h"
#include "kits/vehicle_kit/car_controller.h"
#include "kits/vehicle_kit/rolling_surface.h"

namespace kits {

namespace {
// m/s to km/h: 10 m/s is 36 km/h.
constexpr float kKmh = 3.6f;
constexpr float kGravity = 9.81f;
}  // namespace

// These are inherited fields, so they are assigned in the body; an initialiser list cannot name a
// base's members.
BikeControl::BikeControl() {
  // A bike's own feel when it drives itself; the rest are the drive model's defaults.
  top_speed = 120.0f;
  reverse_speed = 10.0f;
  reverse_pull = 0.5f;
  high_speed_steer_angle = 6.0f;
  front_brake_share = 0.6f;  // the front wheel does most of a bike's braking
  walk_turn_rate = 45.0f;    // walked round on the spot
}

void BikeControl::set_driver(std::shared_ptr<VehicleDriver> driver) {
  // Null becomes a fresh PlayerDriver, so driver_ is never empty and drive() can call it
  // unchecked.
  driver_ = driver ? std::move(driver) : std::make_shared<PlayerDriver>(Pedal::AtOnce);
}

BikeControl* BikeControl::current() {
  if (!engine::Runtime::has_current()) return nullptr;
  BikeControl* last = nullptr;
  for (BikeControl* b : engine::runtime().components<BikeControl>())
    if (!last || b->enable_order() > last->enable_order()) last = b;
  return last;
}

// Asked afresh on each call, so no stored mode has to be kept in step with the object's
// components.
bool BikeControl::drives() const {
  return get_component<CarController>() == nullptr;
}

void BikeControl::find_parts() {
  if (found_) return;
  // Set before the search, so it runs once even when nothing is found; a body or wheel added later
  // is not picked up.
  found_ = true;
  body_ = game_object().get_component_in_parent<engine::Rigidbody>();
  if (!front_wheel || !rear_wheel) {
    engine::WheelCollider* ahead = nullptr;
    engine::WheelCollider* behind = nullptr;
    float most = -1e9f, least = 1e9f;
    // Front and rear are told apart by z in the bike's own space: wheels at 0.7 and -0.65 become
    // front and rear, with a wheelbase of 1.35.
    for (auto* w : game_object().get_components_in_children<engine::WheelCollider>(true)) {
      float z = transform().inverse_transform_point(w->transform().position()).z;
      if (z > most) most = z, ahead = w;
      if (z < least) least = z, behind = w;
    }
    if (!front_wheel) front_wheel = ahead;
    // A lone wheel is both foremost and rearmost; it stays the front one, and the wheelbase stays
    // 0.
    if (!rear_wheel && behind != front_wheel) rear_wheel = behind;
  }
  if (front_wheel && rear_wheel)
    wheelbase_ = std::fabs(
        transform().inverse_transform_point(front_wheel->transform().position()).z -
        transform().inverse_transform_point(rear_wheel->transform().position()).z);
}

void BikeControl::awake() {
  find_parts();
  if (!engine_sound) engine_sound = get_component<engine::AudioSource>();
  if (!engine_sound) {
    engine_sound = game_object().add_component<engine::AudioSource>();
    engine_sound->loop = true;
  }
  if (!engine_sound->clip && engine_clip) engine_sound->clip = engine_clip;
  gearbox_.rpm = idle_rpm;
}

void BikeControl::start() {
  // The engine runs from the start (its sound stops when the game disables the source).
  if (engine_sound && engine_sound->clip && engine_sound->is_active_and_enabled() &&
      !engine_sound->is_playing()) {
    engine_sound->loop = true;
    engine_sound->play();
  }
}

float BikeControl::throttle_input() const {
  if (const CarController* car = get_component<CarController>()) return car->throttle();
  return command_.throttle;
}

void BikeControl::fixed_update() {
  find_parts();
  if (!body_) return;
  float dt = engine::Time::fixed_delta_time();
  engine::Vec3 vel = body_->velocity();
  float v = engine::dot(vel, transform().forward());
  // Driving comes first so that the throttle read next is this step's command, not the last one's.
  if (drives()) drive(v);
  throttle_ = throttle_input();
  if (self_balance && !body_->is_kinematic) balance();
  yaw_rate_ = engine::dot(body_->angular_velocity(), transform().up());
  gearbox_.step(*this, v * kKmh, throttle_, dt);
  // Lean into the turn as far as the turn asks for (the body itself stays upright).
  float want = std::atan2(v * yaw_rate_, kGravity) * engine::kRad2Deg;
  // At 10 m/s turning 0.5 rad/s, atan(5 / 9.81) asks for about 27 degrees; at 20 m/s it would be
  // about 46, held to max_lean.
  want = std::clamp(want, -max_lean, max_lean);
  lean_ = engine::move_towards(lean_, want, 90.0f * dt);
}

void BikeControl::drive(float forward_speed) {
  driver_->drive(input_);
  DriveState state;
  state.forward_speed = forward_speed;
  state.mass = body_->mass;
  state.wheelbase = wheelbase_;
  // Still the previous step's steering; it must be read before command_ is overwritten below.
  state.steer = command_.steer;
  state.dt = engine::Time::fixed_delta_time();
  command_ = drive_model(input_, state, *this);
  apply_drive(command_, {front_wheel}, {rear_wheel}, *this);
  apply_walk_turn(command_, *body_);
  DragUnder surface;
  surface.add(front_wheel);
  surface.add(rear_wheel);
  apply_rolling_drag(*body_, surface.drag(), state.dt);
}

void BikeControl::balance() {
  // Take back any roll: the roll rate is set to bring the body's up toward the world's up,
  // seen along the bike's heading. Pitch and yaw are left to the wheels.
  engine::Vec3 f = transform().forward();
  engine::Vec3 up = transform().up();
  engine::Vec3 world_up = engine::Vec3::up();
  engine::Vec3 desired = engine::normalize(world_up - f * engine::dot(world_up, f));
  if (desired == engine::Vec3{}) return;  // pointing straight up or down
  // The sine of the roll angle, signed about the heading.
  float error = engine::dot(engine::cross(up, desired), f);
  engine::Vec3 w = body_->angular_velocity();
  float roll_rate = engine::dot(w, f);
  // Replaces only the spin about the heading: a roll of 0.1 rad at balance_rate 8 gives about 0.8
  // rad/s back toward upright.
  body_->set_angular_velocity(w + f * (balance_rate * error - roll_rate));
}

void BikeControl::update() {
  if (engine_sound) {
    engine_sound->pitch = min_pitch + (max_pitch - min_pitch) * gearbox_.rev_share(*this);
  }
  if (lean_model) {
    // The model leans about the bike's heading, + to the right.
    float delta = lean_ - model_lean_applied_;
    // Smaller changes are not lost: the applied angle stays put until the difference adds up.
    if (std::fabs(delta) > 1e-3f) {
      // Only the change is turned in, so the model keeps the rotation it was built with: going
      // from 10 to 12 degrees adds 2.
      engine::Transform& m = lean_model->transform();
      m.set_local_rotation(engine::Quat::angle_axis(-delta, engine::Vec3::forward()) *
                           m.local_rotation());
      model_lean_applied_ = lean_;
    }
  }
}

void BikeControl::reflect(engine::TypeBuilder<BikeControl>& t) {
  t.field("front_wheel", &BikeControl::front_wheel)
      .field("rear_wheel", &BikeControl::rear_wheel)
      .field("lean_model", &BikeControl::lean_model)
      .field("engine_sound", &BikeControl::engine_sound)
      .field("engine_clip", &BikeControl::engine_clip)
      .field("min_pitch", &BikeControl::min_pitch)
      .field("max_pitch", &BikeControl::max_pitch)
      .field("self_balance", &BikeControl::self_balance)
      .field("balance_rate", &BikeControl::balance_rate)
      .field("max_lean", &BikeControl::max_lean);
  reflect_drive_settings(t);
  reflect_gearbox_settings(t);
  t.property("current_gear", &BikeControl::current_gear)
      .property("speed", &BikeControl::speed)
      .property("engine_rpm", &BikeControl::engine_rpm)
      .property("shift_power", &BikeControl::shift_power);
}

}  // namespace kits
