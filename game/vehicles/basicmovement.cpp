/*
 * Turns a driver's input into wheel torque, braking, steering and lamp materials. Physics steps
 * and frames both refill the shared input_ from the driver. A physics step then runs control()
 * before handbrake(), because both write the rear wheels' torques and the handbrake's values must
 * be the last ones written. The arithmetic sits in small functions that read currentspeed and
 * braked, so control() measures the speed before it asks for torque.
 */
#include "game/vehicles/basicmovement.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/wheel_collider.h"
#include "engine/render/components.h"

namespace game {

float Basicmovement::whole_speed(float raw) {
  // Halfway values go to the even neighbour (2.5 → 2, 3.5 → 4), whatever the rounding mode.
  float down = std::floor(raw);
  // Since floor goes down for negative values too, rest stays between 0 and 1. For -2.5, down is
  // -3 and rest is 0.5; fmod gives -1, which is not zero, so the result is -2, the even neighbour.
  float rest = raw - down;
  if (rest < 0.5f) return down;
  if (rest > 0.5f) return down + 1;
  return std::fmod(down, 2.0f) == 0 ? down : down + 1;
}

// The sign of rpm carries through, so a wheel rolling backwards gives a negative speed. A radius
// of 0.4 at 500 rpm gives 72, and at -500 rpm it gives -72.
float Basicmovement::measured_speed(float radius, float rpm) {
  // The factor is 6, not 2π: the game's speed unit is a little under a km/h.
  return whole_speed(radius * 6 * rpm * 60 / 1000);
}

float Basicmovement::drive_torque(float vertical) const {
  // The forward limit is inclusive and the reverse one is not: with the default values a speed of
  // 350 still gets torque, while 351 and -100 get none.
  if (currentspeed <= topspeed && currentspeed > -maxreversespeed && !braked)
    return maxTorque * vertical;
  return 0;
}

float Basicmovement::coasting_brake(bool pedal_held) const {
  // This goes by the held flag and not by the throttle value, so drag and a remaining throttle can
  // act on a wheel in the same step.
  return pedal_held ? 0 : decelarationspeed;
}

float Basicmovement::steer_angle(float body_speed, float horizontal) const {
  // The clamp keeps the angle from falling below the high-speed one beyond loweststeeratspeed. At
  // 25 m/s with the default values, t is 0.5 and the angle is 50 - 45 × 0.5 = 27.5 degrees at full
  // axis, or 13.75 at half.
  float t = std::clamp(body_speed / loweststeeratspeed, 0.0f, 1.0f);
  float angle = lowspeedsteerangle + (highspeedsteerangle - lowspeedsteerangle) * t;
  return angle * horizontal;
}

const std::shared_ptr<engine::Material>& Basicmovement::lamp_material(float vertical) const {
  // The tests are on the measured whole-number speed. Pulling back at speed 0 matches none of
  // them, so the lamps stay idle until the wheel is measured as turning backwards.
  const float s = currentspeed;
  if (s > 0 && vertical < 0) return bbl;             // braking while rolling forward
  if (s <= 0 && vertical > 0 && braked) return bbl;  // pushing against the handbrake
  if (s < 0 && vertical < 0) return rbl;             // reversing
  return ibl;
}

void Basicmovement::set_driver(std::shared_ptr<kits::VehicleDriver> driver) {
  // driver_ never becomes null here, which is why fixed_update() and update() call it without a
  // check.
  driver_ = driver ? std::move(driver) : std::make_shared<kits::PlayerDriver>(kits::Pedal::Eased);
}

void Basicmovement::start() {
  // The body may sit on this object or on a parent. A missing body or wheel is only logged, and
  // the later steps work around it.
  body_ = game_object().get_component_in_parent<engine::Rigidbody>();
  if (!body_) engine::log::info(game_object().path() + ": Basicmovement has no Rigidbody");
  const std::pair<const char*, engine::WheelCollider*> wheels[] = {
      {"rfw", rfw}, {"rbw", rbw}, {"lfw", lfw}, {"lbw", lbw}};
  for (const auto& [name, wheel] : wheels)
    if (!wheel) engine::log::info(game_object().path() + ": Basicmovement: wheel '" + name + "' is not set");
}

void Basicmovement::fixed_update() {
  driver_->drive(input_);
  control();
  handbrake();
}

void Basicmovement::control() {
  // Without a left rear wheel currentspeed keeps its last value, and the torque limits and the
  // lamps go on using that.
  if (lbw) currentspeed = measured_speed(lbw->radius, lbw->rpm());
  // `braked` is still the last step's here: drive comes back one step after the handbrake.
  float torque = drive_torque(input_.throttle);
  float drag = coasting_brake(input_.pedal_held);
  // Both torques are written in every step, which also clears what the handbrake left on the
  // wheels in the step before.
  for (engine::WheelCollider* w : {rbw, lbw}) {
    if (!w) continue;
    w->motor_torque = torque;
    w->brake_torque = drag;
  }
  // The length has no sign, so the steering narrows in reverse just as it does going forward.
  // Without a body the speed counts as 0 and the full low-speed angle applies.
  float speed = body_ ? engine::length(body_->velocity()) : 0.0f;
  float angle = steer_angle(speed, input_.steer);
  for (engine::WheelCollider* w : {lfw, rfw})
    if (w) w->steer_angle = angle;
}

void Basicmovement::handbrake() {
  braked = input_.handbrake;
  // Releasing the handbrake needs no undoing, because control() has already written fresh torques
  // in this step.
  if (!braked) return;
  for (engine::WheelCollider* w : {rbw, lbw}) {
    if (!w) continue;
    w->brake_torque = maxbraketorque;
    w->motor_torque = 0;
  }
}

void Basicmovement::update() {
  // The lamps show what the driver asks now, not at the last physics step (a frame may have
  // none).
  driver_->drive(input_);
  const float dt = engine::Time::delta_time();
  const std::pair<engine::GameObject*, engine::WheelCollider*> models[] = {
      {flw, lfw}, {blw, lbw}, {frw, rfw}, {brw, rbw}};
  for (const auto& [model, wheel] : models) {
    if (!model || !wheel) continue;
    engine::Transform& t = model->transform();
    // Revolutions per minute become degrees for this frame: 60 rpm over 0.02 s gives 7.2 degrees.
    // The turn is then multiplied on the right, so it goes about the model's own X axis.
    float degrees = dt * (wheel->rpm() / 60 * 360);
    t.set_local_rotation(t.local_rotation() * engine::Quat::angle_axis(degrees, engine::Vec3::right()));
  }
  backlight();
}

void Basicmovement::backlight() {
  const std::shared_ptr<engine::Material>& m = lamp_material(input_.throttle);
  for (engine::GameObject* lamp : {lightp, lightp1})
    if (lamp)
      if (auto* r = lamp->get_component<engine::MeshRenderer>()) r->set_shared_material(m);
}

void Basicmovement::reflect(engine::TypeBuilder<Basicmovement>& t) {
  using B = Basicmovement;
  t.field("rfw", &B::rfw)
      .field("rbw", &B::rbw)
      .field("lfw", &B::lfw)
      .field("lbw", &B::lbw)
      .field("flw", &B::flw)
      .field("frw", &B::frw)
      .field("blw", &B::blw)
      .field("brw", &B::brw)
      .property("loweststeeratspeed", &B::fixed<&B::loweststeeratspeed>)
      .property("lowspeedsteerangle", &B::fixed<&B::lowspeedsteerangle>)
      .property("highspeedsteerangle", &B::fixed<&B::highspeedsteerangle>)
      .property("decelarationspeed", &B::fixed<&B::decelarationspeed>)
      .field("currentspeed", &B::currentspeed)
      .property("topspeed", &B::fixed<&B::topspeed>)
      .property("maxreversespeed", &B::fixed<&B::maxreversespeed>)
      .property("maxTorque", &B::fixed<&B::maxTorque>)
      .field("braked", &B::braked)
      .property("maxbraketorque", &B::fixed<&B::maxbraketorque>)
      .field("lightp", &B::lightp)
      .field("lightp1", &B::lightp1)
      .field("ibl", &B::ibl)
      .field("bbl", &B::bbl)
      .field("rbl", &B::rbl)
      .method("control", &B::control)
      .method("handbrake", &B::handbrake)
      .method("backlight", &B::backlight);
}

}  // namespace game
