#pragma once
// Basicmovement: the game's own simple four-wheeled vehicle, on a Rigidbody with four
// WheelColliders. Each physics step it measures its speed from the left rear wheel, drives the
// rear wheels, drags them while no drive key is held, steers the front wheels less the faster the
// body goes (`control()`), then applies the handbrake (`handbrake()`). Each frame it turns the
// four wheel models and shows the idle, brake or reverse material on the two rear lamps
// (`backlight()`).
//
// Its input comes from a driver, as for the kits' vehicles: the player by default ("Vertical",
// "Horizontal", the "Jump" button), or whatever set_driver() plugs in. The input's `brake` is
// not used: this vehicle brakes by pulling back and with the handbrake only.
#include <memory>

#include "engine/core/component.h"
#include "engine/scene/registry.h"
#include "kits/vehicle_kit/vehicle_input.h"

namespace engine {
class Rigidbody;
class WheelCollider;
struct Material;
}  // namespace engine

namespace game {

class Basicmovement : public engine::Component {
 public:
  engine::Ref<engine::WheelCollider> rfw;  // right front
  engine::Ref<engine::WheelCollider> rbw;  // right rear
  engine::Ref<engine::WheelCollider> lfw;  // left front
  engine::Ref<engine::WheelCollider> lbw;  // left rear
  engine::Ref<engine::GameObject> flw;     // wheel models: front left, front right,
  engine::Ref<engine::GameObject> frw;     // rear left, rear right
  engine::Ref<engine::GameObject> blw;
  engine::Ref<engine::GameObject> brw;

 private:
  float loweststeeratspeed = 50;  // m/s at which the steering is down to its high-speed angle
  float lowspeedsteerangle = 50;  // degrees at a standstill
  float highspeedsteerangle = 5;
  float decelarationspeed = 20;  // rear brake torque while no drive key is held

 public:
  float currentspeed = 0;  // the left rear wheel's speed, a whole number, + forward

 private:
  float topspeed = 350;
  float maxreversespeed = 100;
  float maxTorque = 350;  // drive torque per rear wheel at full axis

 public:
  bool braked = false;  // the handbrake was held in the last physics step

 private:
  float maxbraketorque = 100;  // rear brake torque of the handbrake

 public:
  engine::Ref<engine::GameObject> lightp;  // the two rear lamps (with a MeshRenderer)
  engine::Ref<engine::GameObject> lightp1;
  std::shared_ptr<engine::Material> ibl;  // lamp materials: idle, brake, reverse
  std::shared_ptr<engine::Material> bbl;
  std::shared_ptr<engine::Material> rbl;

  void control();
  void handbrake();
  void backlight();

  // Who fills the input; null puts the player back in charge.
  void set_driver(std::shared_ptr<kits::VehicleDriver> driver);
  const kits::VehicleInput& input() const { return input_; }

  // The rules of one step on plain numbers, as control(), handbrake() and backlight() use them.
  // The wheel speed: radius × 6 × rpm × 60 / 1000, to the nearest whole number, halves to even.
  static float measured_speed(float radius, float rpm);
  static float whole_speed(float raw);
  float drive_torque(float vertical) const;      // on each rear wheel, from currentspeed, braked
  float coasting_brake(bool pedal_held) const;   // on each rear wheel
  float steer_angle(float body_speed, float horizontal) const;  // on each front wheel
  const std::shared_ptr<engine::Material>& lamp_material(float vertical) const;

  void start() override;
  void fixed_update() override;
  void update() override;
  static void reflect(engine::TypeBuilder<Basicmovement>& t);

 private:
  // The fixed values are read-only for scenes and scripts: a scene cannot retune them.
  template <float Basicmovement::*M>
  float fixed() const {
    return this->*M;
  }

  engine::Rigidbody* body_ = nullptr;
  std::shared_ptr<kits::VehicleDriver> driver_ = std::make_shared<kits::PlayerDriver>(kits::Pedal::Eased);
  kits::VehicleInput input_;
};

}  // namespace game
