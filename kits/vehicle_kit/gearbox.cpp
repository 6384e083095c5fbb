#include "kits/vehicle_kit/gearbox.h"

#include <algorithm>
#include <cmath>

#include "engine/core/math.h"

namespace kits {

void Gearbox::step(const GearboxSettings& s, float kmh, float throttle, float dt) {
  speed = std::fabs(kmh);
  const auto& top = s.gear_speeds;
  const int gears = static_cast<int>(top.size());
  if (kmh < -1.0f || (speed <= 1.0f && throttle < 0)) {
    gear = -1;
  } else if (speed <= 1.0f && throttle <= 0) {
    gear = 0;
  } else if (gears > 0) {
    gear = std::clamp(gear, 1, gears);
    while (gear < gears && speed > top[gear - 1]) ++gear;
    // Down a gear a little below the lower gear's top, so it does not hunt at the shift point.
    while (gear > 1 && speed < top[gear - 2] * 0.85f) --gear;
  }
  const float span = std::max(s.max_rpm - s.idle_rpm, 1.0f);
  float load = 0;
  if (gear > 0 && gears > 0)
    load = speed / std::max(top[gear - 1], 1.0f);
  else if (gear < 0 && gears > 0)
    load = speed / std::max(top[0] * 0.6f, 1.0f);
  load = std::max(load, 0.3f * std::fabs(throttle));  // revs under throttle, even held back
  const float target = s.idle_rpm + span * std::clamp(load, 0.0f, 1.0f);
  rpm = engine::move_towards(rpm, target, s.rpm_rate * dt);
  shift_power = std::clamp((rpm - s.idle_rpm) / span * 100.0f, 0.0f, 100.0f);
}

float Gearbox::rev_share(const GearboxSettings& s) const {
  return std::clamp((rpm - s.idle_rpm) / std::max(s.max_rpm - s.idle_rpm, 1.0f), 0.0f, 1.0f);
}

}  // namespace kits
