/*
 * Overwrites the whole VehicleInput from the current axes and button, so nothing an earlier driver
 * set carries over.
 */
#include "kits/vehicle_kit/vehicle_input.h"

#include <algorithm>

#include "engine/core/input.h"

namespace kits {

void PlayerDriver::drive(VehicleInput& input) {
  const float eased = engine::Input::get_axis("Vertical");
  const float keys = engine::Input::get_axis_raw("Vertical");
  input.throttle = std::clamp(pedal_ == Pedal::AtOnce ? keys : eased, -1.0f, 1.0f);
  input.steer = std::clamp(engine::Input::get_axis("Horizontal"), -1.0f, 1.0f);
  // The player brakes by pulling back on the throttle.
  input.brake = 0;
  input.handbrake = engine::Input::get_button("Jump");
  input.pedal_held = keys != 0;
}

}  // namespace kits
