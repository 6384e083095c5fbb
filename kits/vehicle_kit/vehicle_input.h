#pragma once
// What a driver asks of a vehicle, and who the drivers are. A vehicle holds one VehicleInput
// and, each physics step, lets its driver fill it before acting on it. The driver is the player
// (PlayerDriver, reading the input system's axes and button) unless a test plugs in its own;
// neither touches the wheels. The autopilot is no VehicleDriver: it sets the player's own axes
// and button (a scripted axis value overrides every device), so it rides through the player's
// driver exactly as a person would, and a recording of it replays as the player's input.
// Traffic cars are navigation agents and have no VehicleInput.
#include <memory>

namespace kits {

struct VehicleInput {
  float throttle = 0;      // -1...1: + forward, - back (brakes while rolling forward, then reverses)
  float steer = 0;         // -1...1: + right
  float brake = 0;         // 0...1: a brake that never turns into reverse (for a plugged-in driver)
  bool handbrake = false;  // rear wheels locked, no drive
  // A drive key is held now. The axis eases toward the keys, so a throttle still easing back to
  // 0 does not mean a key is held; controllers that tell the two apart read this.
  bool pedal_held = false;
};

class VehicleDriver {
 public:
  virtual ~VehicleDriver() = default;
  // Once each physics step, before the vehicle acts on `input` (which keeps the last values,
  // so a driver may change only what it wants). A vehicle that shows its input (lamps) asks
  // each frame as well, so a driver should read its source rather than count the calls.
  virtual void drive(VehicleInput& input) = 0;
};

// How the player's pedal keys reach the throttle.
enum class Pedal {
  // The "Vertical" axis as the input system eases it toward the keys (3 units/s each way).
  Eased,
  // A held key is full throttle at once and letting go is none at once: the kits' ride, which
  // should move off and slow down the moment the rider asks. Scripted and touch values pass
  // through as they are.
  AtOnce,
};

// The player: the "Vertical" and "Horizontal" axes and the "Jump" button (the handbrake).
class PlayerDriver : public VehicleDriver {
 public:
  explicit PlayerDriver(Pedal pedal) : pedal_(pedal) {}
  void drive(VehicleInput& input) override;

 private:
  Pedal pedal_;
};

}  // namespace kits
