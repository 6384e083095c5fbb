#pragma once
// What a driver asks of a vehicle, and who the drivers are. A vehicle holds one VehicleInput
// and, each physics step, lets its driver fill it before acting on it. The player, the autopilot,
// traffic and tests are all drivers: none of them touches the wheels or fakes the keyboard.
#include <memory>

namespace kits {

struct VehicleInput {
  float throttle = 0;      // -1...1: + forward, - back (brakes while rolling forward, then reverses)
  float steer = 0;         // -1...1: + right
  float brake = 0;         // 0...1: a brake that never turns into reverse (autopilot, traffic)
  bool handbrake = false;  // rear wheels locked, no drive
  // A drive key is held now. The axis eases toward the keys, so a throttle still easing back to
  // 0 does not mean a key is held; controllers that tell the two apart read this.
  bool pedal_held = false;
};

class VehicleDriver {
 public:
  virtual ~VehicleDriver() = default;
  // Once each physics step, before the vehicle acts on `input` (which keeps the last step's
  // values, so a driver may change only what it wants).
  virtual void drive(VehicleInput& input) = 0;
};

// The player: the "Vertical" and "Horizontal" axes and the "Jump" button (the handbrake).
class PlayerDriver : public VehicleDriver {
 public:
  void drive(VehicleInput& input) override;
  static std::shared_ptr<VehicleDriver> shared();  // one is enough for every vehicle
};

}  // namespace kits
