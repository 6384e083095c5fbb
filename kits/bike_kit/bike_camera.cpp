#include "kits/bike_kit/bike_camera.h"

#include <cmath>

#include "engine/core/runtime.h"
#include "engine/core/time.h"
#include "kits/bike_kit/bike_control.h"

namespace kits {

BikeCamera* BikeCamera::current() {
  if (!engine::Runtime::has_current()) return nullptr;
  // Disabled ones count (the game switches the camera off for its viewpoints and back on);
  // ones never created in play (awake) do not.
  BikeCamera* last = nullptr;
  for (BikeCamera* c : engine::runtime().all_components<BikeCamera>())
    if (c->awake_order() > 0 && (!last || c->awake_order() > last->awake_order())) last = c;
  return last;
}

void BikeCamera::on_enable() {
  snap();
}
void BikeCamera::snap() {
  follow(1.0f, 1.0f);
}

engine::GameObject* BikeCamera::find_target() const {
  if (target) return target;
  BikeControl* bike = BikeControl::current();
  return bike ? &bike->game_object() : nullptr;
}

void BikeCamera::late_update() {
  float dt = engine::Time::delta_time();
  follow(1.0f - std::exp(-position_damping * dt), 1.0f - std::exp(-rotation_damping * dt));
}

void BikeCamera::follow(float swing_blend, float rot_blend) {
  engine::GameObject* t = find_target();
  if (!t) return;
  // Where the bike is drawn, not where the last physics step left it: following the step pose
  // would shake the bike on screen at every frame that has no step.
  const engine::Transform::Pose bike = t->transform().render_pose();
  engine::Vec3 ahead = bike.rotation * engine::Vec3::forward();
  ahead.y = 0;
  ahead = engine::normalize(ahead);
  if (ahead == engine::Vec3{}) ahead = engine::Vec3::forward();
  engine::Transform& me = transform();
  // Where the camera is, seen from the bike: the offset it kept, unless something else has
  // moved it (the game's cut scenes put it at their viewpoints), then from where it was put.
  engine::Vec3 offset = me.position() - bike.position;
  if (has_offset_ && followed_ == t && me.position() == placed_at_) offset = offset_;
  // Only the offset is smoothed, never the place itself: a smoothed place trails further
  // behind the faster the bike goes, and at top speed the bike would shrink to a dot. The
  // offset swings round the bike (by the shorter way) so a turn keeps the distance.
  float flat = std::hypot(offset.x, offset.z);
  float yaw = std::atan2(-offset.x, -offset.z);  // the heading the camera sits behind
  float bike_yaw = std::atan2(ahead.x, ahead.z);
  if (swing_blend >= 1.0f) {
    yaw = bike_yaw, flat = distance, offset.y = height;
  } else {
    yaw += std::remainder(bike_yaw - yaw, 2.0f * engine::kPi) * swing_blend;
    flat = engine::lerp(flat, distance, swing_blend);
    offset.y = engine::lerp(offset.y, height, swing_blend);
  }
  engine::Vec3 heading{std::sin(yaw), 0, std::cos(yaw)};
  offset = engine::Vec3{-heading.x * flat, offset.y, -heading.z * flat};
  me.set_position(bike.position + offset);
  offset_ = offset;
  placed_at_ = me.position();
  followed_ = t;
  has_offset_ = true;
  engine::Vec3 focus = bike.position + heading * look_ahead + engine::Vec3::up() * look_height;
  engine::Vec3 look = focus - me.position();
  if (engine::length(look) < 1e-3f) return;
  me.set_rotation(engine::slerp(me.rotation(), engine::Quat::look_rotation(look), rot_blend));
}

void BikeCamera::reflect(engine::TypeBuilder<BikeCamera>& t) {
  t.field("target", &BikeCamera::target)
      .field("distance", &BikeCamera::distance)
      .field("height", &BikeCamera::height)
      .field("look_height", &BikeCamera::look_height)
      .field("look_ahead", &BikeCamera::look_ahead)
      .field("position_damping", &BikeCamera::position_damping)
      .field("rotation_damping", &BikeCamera::rotation_damping)
      .method("snap", &BikeCamera::snap);
}

}  // namespace kits
