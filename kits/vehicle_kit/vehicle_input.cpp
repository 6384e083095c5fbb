#include "kits/vehicle_kit/vehicle_input.h"

#include <algorithm>

#include "engine/core/input.h"

namespace kits {

void PlayerDriver::drive(VehicleInput& input) {
  input.throttle = std::clamp(engine::Input::get_axis("Vertical"), -1.0f, 1.0f);
  input.steer = std::clamp(engine::Input::get_axis("Horizontal"), -1.0f, 1.0f);
  input.brake = 0;
  input.handbrake = engine::Input::get_button("Jump");
  input.pedal_held = engine::Input::get_axis_raw("Vertical") != 0;
}

std::shared_ptr<VehicleDriver> PlayerDriver::shared() {
  // The player driver keeps no state, so every vehicle may share it.
  static const std::shared_ptr<VehicleDriver> player = std::make_shared<PlayerDriver>();
  return player;
}

}  // namespace kits
