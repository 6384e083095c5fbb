#pragma once
// BikeControl: a two-wheeled motorbike — a Rigidbody with a front and a rear WheelCollider —
// with an automatic gearbox, engine speed, shift power and an engine sound.
//
// The ride model keeps the bike upright by itself (it balances the body's roll each step) and
// leans only the model: `lean` tilts the optional `lean_model` child into the turn.
//
// Who drives: when the same object carries the car kit's CarController, that controller is the
// only driver (input, torque, brakes, steering) and this component reports from the body it
// drives — speed, gear, rpm, shift power, the engine sound — so disabling the CarController
// stops the bike. Without one, this component drives the wheels itself with the car kit's drive
// model (its DriveSettings fields, with a bike's defaults) and its own driver (the player
// unless set_driver() says otherwise).
#include <memory>
#include <vector>

#include "engine/core/component.h"
#include "engine/scene/assets.h"
#include "engine/scene/registry.h"
#include "kits/vehicle_kit/drive_model.h"
#include "kits/vehicle_kit/gearbox.h"
#include "kits/vehicle_kit/vehicle_input.h"

namespace engine {
class AudioSource;
class Rigidbody;
class WheelCollider;
}  // namespace engine

namespace kits {

class BikeControl : public engine::Component, public DriveSettings, public GearboxSettings {
 public:
  BikeControl();
  engine::Ref<engine::WheelCollider> front_wheel;  // empty: found under the object at start
  engine::Ref<engine::WheelCollider> rear_wheel;
  engine::Ref<engine::GameObject> lean_model;        // tilted into turns; may be empty
  engine::Ref<engine::AudioSource> engine_sound;     // empty: the object's own (added if missing)
  std::shared_ptr<engine::AudioClip> engine_clip;  // given to the sound source if it has none

  // The gearbox's settings are GearboxSettings' fields; the engine sound's pitch follows it.
  float min_pitch = 0.8f;    // engine sound pitch at idle and at max_rpm
  float max_pitch = 2.0f;

  // Driving on its own (no CarController on the object): who fills the input each physics
  // step; null puts the player back in charge.
  void set_driver(std::shared_ptr<VehicleDriver> driver);
  const VehicleInput& input() const { return input_; }

  // Ride model.
  bool self_balance = true;
  float balance_rate = 8.0f;  // 1/s: how fast a roll is taken back
  float max_lean = 35.0f;     // degrees the model leans at most

  // What the dashboard reads.
  int current_gear() const { return gearbox_.gear; }  // 1...n forward, 0 standing, -1 reverse
  float speed() const { return gearbox_.speed; }      // km/h, >= 0 whichever way it rolls
  float engine_rpm() const { return gearbox_.rpm; }
  float shift_power() const { return gearbox_.shift_power; }  // 0...100: how near the next shift
  float lean() const { return lean_; }                // degrees, + leaning right
  // Whether this component drives the wheels (no CarController on the object).
  bool drives() const;

  // The bike the player is on: the last one enabled that still is.
  static BikeControl* current();

  void awake() override;
  void start() override;
  void fixed_update() override;
  void update() override;
  static void reflect(engine::TypeBuilder<BikeControl>& t);

 private:
  void find_parts();
  void drive(float forward_speed);
  void balance();
  float throttle_input() const;
  engine::Rigidbody* body_ = nullptr;
  bool found_ = false;
  Gearbox gearbox_;
  float lean_ = 0;
  std::shared_ptr<VehicleDriver> driver_ = std::make_shared<PlayerDriver>(Pedal::AtOnce);
  VehicleInput input_;
  DriveCommand command_;
  float wheelbase_ = 0;
  float yaw_rate_ = 0;
  // The gearbox's read of the driver's throttle (-1...1), from whoever drives.
  float throttle_ = 0;
  float model_lean_applied_ = 0;
};

}  // namespace kits
