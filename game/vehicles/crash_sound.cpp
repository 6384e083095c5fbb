/*
 * Turns sudden velocity changes of a physics body into a crash sound and a camera shake. Enabling
 * the component finds the body and clears the speed history; each physics step then compares the
 * velocity with the one stored the step before. A change that passes both the threshold and the
 * interval gives one loudness, used for the clip and the jolt.
 */
#include "game/vehicles/crash_sound.h"

#include <algorithm>

#include "engine/audio/audio.h"
#include "engine/core/runtime.h"
#include "engine/physics/rigidbody.h"
#include "kits/bike_kit/bike_camera.h"
#include "kits/bike_kit/bike_control.h"

namespace game {

void CrashSound::on_enable() {
  body_ = game_object().get_component_in_parent<engine::Rigidbody>();
  has_last_ = false;  // a vehicle switched on or placed anew starts without a last speed
}

void CrashSound::fixed_update() {
  if (!body_) return;
  const engine::Vec3 v = body_->velocity();
  // The length of the difference counts direction too: turning from 10 m/s forward to 10 m/s
  // sideways gives about 14.
  const float change = has_last_ ? engine::length(v - last_velocity_) : 0.0f;
  last_velocity_ = v;
  has_last_ = true;
  const double now = runtime().time().time;
  if (change < min_speed_change || now - last_hit_ < min_interval) return;
  last_hit_ = now;
  ++hits_;
  // With full_volume_at 10, a change of 5 gives 0.5, 1 gives the floor of 0.2 and 25 is capped at
  // 1. The 0.01 keeps a zero setting from dividing by zero.
  const float loudness = std::clamp(change / std::max(full_volume_at, 0.01f), 0.2f, 1.0f);
  engine::AudioSource::play_clip_at_point(clip, transform().position(), volume * loudness);
  // The rider feels it too: the follow camera jolts when it follows this vehicle.
  const kits::BikeControl* bike = get_component<kits::BikeControl>();
  kits::BikeCamera* cam = kits::BikeCamera::current();
  if (cam && cam->is_active_and_enabled() && bike && bike == kits::BikeControl::current())
    cam->shake(loudness);
}

void CrashSound::reflect(engine::TypeBuilder<CrashSound>& t) {
  t.field("clip", &CrashSound::clip)
      .field("min_speed_change", &CrashSound::min_speed_change)
      .field("full_volume_at", &CrashSound::full_volume_at)
      .field("volume", &CrashSound::volume)
      .field("min_interval", &CrashSound::min_interval);
}

}  // namespace game
