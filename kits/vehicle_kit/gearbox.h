#pragma once
// The automatic gearbox a vehicle's dashboard reads: the gear chosen from the speed, the engine
// speed and the shift power. It only reports (the drive model pulls the same in every gear);
// the bike kit's BikeControl and the car kit's CarController each step one.
#include <vector>

#include "engine/scene/registry.h"

namespace kits {

// A controller component derives from this, so the settings are fields of the component in the
// scene (reflect_gearbox_settings lists them).
struct GearboxSettings {
  // Top speed of each forward gear in km/h; gear n runs from idle_rpm at 0 to max_rpm at its
  // top speed.
  std::vector<float> gear_speeds{25, 45, 70, 95, 120, 150};
  float idle_rpm = 1000.0f;
  float max_rpm = 7000.0f;
  float rpm_rate = 9000.0f;  // rpm per second the engine speed can change
};

struct Gearbox {
  int gear = 0;       // 1...n forward, 0 standing, -1 reverse
  float speed = 0;    // km/h, >= 0 whichever way it rolls
  float rpm = 0;      // engine speed
  float shift_power = 0;  // 0...100: how near the next shift

  // One step: the vehicle rolls at signed_kmh (negative backward) and its driver holds the
  // throttle at -1...1 (negative: reverse).
  void step(const GearboxSettings& s, float signed_kmh, float throttle, float dt);
  // The engine share of its range, 0 at idle to 1 at max_rpm (the engine sound's pitch).
  float rev_share(const GearboxSettings& s) const;
};

// The settings as fields of a component T that derives from GearboxSettings.
template <class T>
void reflect_gearbox_settings(engine::TypeBuilder<T>& t) {
  auto f = [](float GearboxSettings::*m) { return static_cast<float T::*>(m); };
  t.field("gear_speeds", static_cast<std::vector<float> T::*>(&GearboxSettings::gear_speeds))
      .field("idle_rpm", f(&GearboxSettings::idle_rpm))
      .field("max_rpm", f(&GearboxSettings::max_rpm))
      .field("rpm_rate", f(&GearboxSettings::rpm_rate));
}

}  // namespace kits
