#pragma once
// Handling figures measured on real physics, the way a rider would feel them: time to a speed,
// stopping distance, coast-down, the turning circle and a full-lock turn. The vehicle is driven
// by a TestDriver, so no keyboard is involved; `forward_kmh` reads the vehicle's speed along its
// heading.
#include <algorithm>
#include <cmath>
#include <limits>

#include "kits/vehicle_kit/vehicle_input.h"
#include "vehicles.h"

namespace test {

// Drives a vehicle with whatever the test asks, each physics step.
class TestDriver : public kits::VehicleDriver {
 public:
  kits::VehicleInput want;
  int steps = 0;  // how often the vehicle asked
  void drive(kits::VehicleInput& input) override {
    input = want;
    ++steps;
  }
  // Only the pedal and the steering; no brake, no handbrake.
  void set(float throttle, float steer = 0) {
    want = {};
    want.throttle = throttle;
    want.steer = steer;
    want.pedal_held = throttle != 0;
  }
};

class Handling {
 public:
  Handling(VehicleFixture& f, engine::GameObject* vehicle, TestDriver& driver)
      : f_(f), v_(vehicle), d_(driver) {}

  float kmh() const { return VehicleFixture::kmh(v_); }
  float up() const { return v_->transform().up().y; }
  engine::Vec3 position() const { return v_->transform().position(); }
  float t() const { return frames_ / 60.0f; }
  void frame() {
    f_.rt.frame();
    ++frames_;
    lowest_up_ = std::min(lowest_up_, up());
  }
  float lowest_up() const { return lowest_up_; }

  // Seconds of full throttle until the speed reaches `kmh` (infinity if not within `limit`).
  float seconds_to(float target_kmh, float limit = 30) {
    d_.set(1);
    int start = frames_;
    while (kmh() < target_kmh)
      if ((frames_ - start) / 60.0f > limit) return std::numeric_limits<float>::infinity();
      else frame();
    return (frames_ - start) / 60.0f;
  }
  // The highest speed full throttle reaches, and when it got within 1 km/h of it.
  std::pair<float, float> top_speed(float within = 25) {
    d_.set(1);
    int start = frames_;
    float top = 0, at = 0;
    std::vector<float> trace;
    while ((frames_ - start) / 60.0f < within) {
      frame();
      trace.push_back(kmh());
      top = std::max(top, kmh());
    }
    for (size_t i = 0; i < trace.size(); ++i)
      if (trace[i] >= top - 1) {
        at = static_cast<float>(i + 1) / 60.0f;
        break;
      }
    return {top, at};
  }
  // Metres from the moment the pedal is pulled fully back until the vehicle stands (or starts
  // rolling back).
  float stopping_distance(kits::VehicleInput brake_input) {
    d_.want = brake_input;
    engine::Vec3 from = position();
    for (int i = 0; i < 60 * 20 && kmh() > 0.3f; ++i) frame();
    return distance(position(), from);
  }
  float stopping_distance() {
    kits::VehicleInput back;
    back.throttle = -1;
    back.pedal_held = true;
    return stopping_distance(back);
  }
  // Mean deceleration (m/s²) over `over` seconds with no input at all.
  float coast_deceleration(float over = 1) {
    d_.set(0);
    float v0 = kmh() / 3.6f;
    int n = static_cast<int>(over * 60);
    for (int i = 0; i < n; ++i) frame();
    return (v0 - kmh() / 3.6f) / over;
  }
  // Diameter (m) of the circle driven at full right lock, the speed held near `target_kmh`.
  float turning_circle(float target_kmh) {
    float min_x = 1e9f, max_x = -1e9f, min_z = 1e9f, max_z = -1e9f;
    for (int i = 0; i < 60 * 16; ++i) {
      d_.set(std::clamp((target_kmh - kmh()) * 0.3f, 0.0f, 1.0f), 1);
      frame();
      if (i < 60 * 6) continue;  // settled into the circle first
      engine::Vec3 p = position();
      min_x = std::min(min_x, p.x), max_x = std::max(max_x, p.x);
      min_z = std::min(min_z, p.z), max_z = std::max(max_z, p.z);
    }
    return ((max_x - min_x) + (max_z - min_z)) / 2;
  }
  // Full lock for `seconds` at full throttle: the worst slip angle (degrees between heading and
  // travel) while moving.
  float full_lock_slip(float seconds, float steer = 1) {
    d_.set(1, steer);
    float worst = 0;
    for (int i = 0, n = static_cast<int>(seconds * 60); i < n; ++i) {
      frame();
      engine::Vec3 vel = v_->get_component<engine::Rigidbody>()->velocity();
      vel.y = 0;
      if (length(vel) < 2) continue;
      engine::Vec3 heading = v_->transform().forward();
      heading.y = 0;
      float c = dot(normalize(vel), normalize(heading));
      worst = std::max(worst, std::acos(std::clamp(c, -1.0f, 1.0f)) * engine::kRad2Deg);
    }
    return worst;
  }

 private:
  VehicleFixture& f_;
  engine::GameObject* v_;
  TestDriver& d_;
  int frames_ = 0;
  float lowest_up_ = 1;
};

}  // namespace test
