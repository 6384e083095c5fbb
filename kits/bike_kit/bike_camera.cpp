#include "kits/bike_kit/bike_camera.h"

#include <algorithm>
#include <cmath>

#include "engine/core/runtime.h"
#include "engine/core/time.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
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
  follow(1.0f, 1.0f, 0.0f);
}

void BikeCamera::shake(float strength) {
  strength = std::clamp(strength, 0.0f, 1.0f);
  float now = shake_seconds > 0 ? shake_strength_ * shake_left_ / shake_seconds : 0.0f;
  if (strength <= now) return;
  shake_strength_ = strength;
  shake_left_ = shake_seconds;
}

engine::GameObject* BikeCamera::find_target() const {
  if (target) return target;
  BikeControl* bike = BikeControl::current();
  return bike ? &bike->game_object() : nullptr;
}

void BikeCamera::late_update() {
  float dt = engine::Time::delta_time();
  follow(1.0f - std::exp(-position_damping * dt), 1.0f - std::exp(-rotation_damping * dt), dt);
}

void BikeCamera::track_reverse(const engine::GameObject& t, engine::Vec3 ahead, float dt) {
  const engine::Rigidbody* body = t.get_component_in_parent<engine::Rigidbody>();
  float v = body ? engine::dot(body->velocity(), ahead) : 0.0f;
  constexpr float kRolling = 0.5f;  // m/s: slower than this counts as standing
  if (v < -kRolling)
    reversing_for_ += dt;
  else
    reversing_for_ = 0;
  // It keeps looking back while the bike stands after reversing, and turns ahead once it rolls
  // forward again.
  if (reversing_for_ >= look_back_after && reversing_for_ > 0) looking_back_ = true;
  if (v > kRolling) looking_back_ = false;
}

float BikeCamera::clear_along(engine::Vec3 from, engine::Vec3 to,
                              const engine::Rigidbody* own, bool* blocked) const {
  engine::Vec3 out = to - from;
  float want = engine::length(out);
  *blocked = false;
  const engine::PhysicsWorld* world =
      engine::Runtime::has_current() ? runtime().system<engine::PhysicsWorld>() : nullptr;
  engine::RaycastHit hit;
  if (want < 1e-3f || !world || clear_radius <= 0 ||
      !world->sphere_cast(from, clear_radius, out, want, hit, own))
    return want;
  *blocked = true;
  return hit.distance;
}

engine::Vec3 BikeCamera::keep_clear(engine::Vec3 from, engine::Vec3 wanted,
                                    const engine::Rigidbody* own, float dt, bool at_once) {
  engine::Vec3 out = wanted - from;
  float want = engine::length(out);
  if (want < 1e-3f) {
    pulled_in_ = false;
    clear_distance_ = want;
    return wanted;
  }
  float allowed = clear_along(from, wanted, own, &pulled_in_);
  // In at once (a frame inside a wall shows the wall), back out smoothly.
  if (at_once || allowed <= clear_distance_)
    clear_distance_ = allowed;
  else
    clear_distance_ = std::min(allowed, clear_distance_ + ease_out_speed * dt);
  return from + out / want * clear_distance_;
}

void BikeCamera::follow(float swing_blend, float rot_blend, float dt) {
  engine::GameObject* t = find_target();
  if (!t) return;
  // Where the bike is drawn, not where the last physics step left it: following the step pose
  // would shake the bike on screen at every frame that has no step.
  const engine::Transform::Pose bike = t->transform().render_pose();
  engine::Vec3 ahead = bike.rotation * engine::Vec3::forward();
  ahead.y = 0;
  ahead = engine::normalize(ahead);
  if (ahead == engine::Vec3{}) ahead = engine::Vec3::forward();
  if (swing_blend >= 1.0f) reversing_for_ = 0, looking_back_ = false;
  track_reverse(*t, ahead, dt);
  engine::Transform& me = transform();
  // Where the camera is, seen from the bike: the offset it kept, unless something else has
  // moved it (the game's cut scenes put it at their viewpoints), then from where it was put.
  const bool ours = has_offset_ && followed_ == t && me.position() == placed_at_;
  engine::Vec3 offset = me.position() - bike.position;
  if (ours) offset = offset_;
  // Only the offset is smoothed, never the place itself: a smoothed place trails further
  // behind the faster the bike goes, and at top speed the bike would shrink to a dot. The
  // offset swings round the bike (by the shorter way) so a turn keeps the distance.
  float flat = std::hypot(offset.x, offset.z);
  float yaw = std::atan2(-offset.x, -offset.z);  // the heading the camera sits behind
  float bike_yaw = std::atan2(ahead.x, ahead.z);
  if (looking_back_) bike_yaw += engine::kPi;
  if (swing_blend >= 1.0f) {
    yaw = bike_yaw, flat = distance, offset.y = height;
  } else {
    yaw += std::remainder(bike_yaw - yaw, 2.0f * engine::kPi) * swing_blend;
    flat = engine::lerp(flat, distance, swing_blend);
    offset.y = engine::lerp(offset.y, height, swing_blend);
  }
  engine::Vec3 heading{std::sin(yaw), 0, std::cos(yaw)};
  offset = engine::Vec3{-heading.x * flat, offset.y, -heading.z * flat};
  offset_ = offset;
  followed_ = t;
  has_offset_ = true;
  // The clear line runs from the point looked at on the bike out to the wanted place; the
  // bike's own body is no obstacle.
  engine::Vec3 on_bike = bike.position + engine::Vec3::up() * look_height;
  // Put somewhere else, it carries on from there: out from that distance, not from its own.
  if (!ours) clear_distance_ = engine::length(me.position() - on_bike);
  const engine::Rigidbody* own = t->get_component_in_parent<engine::Rigidbody>();
  const bool at_once = swing_blend >= 1.0f;
  // Where the way back is blocked close to the rider (a wall right behind), the camera rises
  // over the rider and looks down, rather than sitting in the rider's back.
  const engine::Vec3 behind = bike.position + offset;
  const engine::Vec3 above = on_bike - heading * rise_back + engine::Vec3::up() * rise_height;
  bool blocked = false;
  const bool cramped = clear_along(on_bike, behind, own, &blocked) < min_clear_distance;
  const float rise_to = cramped ? 1.0f : 0.0f;
  rise_ = at_once ? rise_to : engine::move_towards(rise_, rise_to, rise_speed * dt);
  me.set_position(keep_clear(on_bike, behind + (above - behind) * rise_, own, dt, at_once));
  placed_at_ = me.position();
  // Risen, it looks down at the rider, who then stands in the middle of the screen (clear of
  // the dashboard at its foot).
  engine::Vec3 focus = on_bike + heading * (look_ahead * (1.0f - rise_));
  engine::Vec3 look = focus - me.position();
  if (engine::length(look) < 1e-3f) return;
  // The aim is smoothed without the shake, which is laid over it; neither ever rolls the view
  // (look rotations keep the world's up).
  engine::Quat from = ours ? aim_ : me.rotation();
  aim_ = engine::slerp(from, engine::Quat::look_rotation(look), rot_blend);
  engine::Quat view = aim_;
  if (shake_left_ > 0 && shake_seconds > 0) {
    shake_left_ = std::max(0.0f, shake_left_ - dt);
    shake_phase_ += dt;
    float amount = shake_degrees * shake_strength_ * shake_left_ / shake_seconds;
    float yaw_jolt = amount * std::sin(shake_phase_ * 61.0f);
    float pitch_jolt = amount * std::sin(shake_phase_ * 47.0f + 1.3f);
    engine::Vec3 right = aim_ * engine::Vec3::right();
    view = engine::Quat::angle_axis(yaw_jolt, engine::Vec3::up()) *
           engine::Quat::angle_axis(pitch_jolt, right) * aim_;
  }
  me.set_rotation(view);
}

void BikeCamera::reflect(engine::TypeBuilder<BikeCamera>& t) {
  t.field("target", &BikeCamera::target)
      .field("distance", &BikeCamera::distance)
      .field("height", &BikeCamera::height)
      .field("look_height", &BikeCamera::look_height)
      .field("look_ahead", &BikeCamera::look_ahead)
      .field("position_damping", &BikeCamera::position_damping)
      .field("rotation_damping", &BikeCamera::rotation_damping)
      .field("clear_radius", &BikeCamera::clear_radius)
      .field("ease_out_speed", &BikeCamera::ease_out_speed)
      .field("look_back_after", &BikeCamera::look_back_after)
      .field("shake_seconds", &BikeCamera::shake_seconds)
      .field("shake_degrees", &BikeCamera::shake_degrees)
      .field("min_clear_distance", &BikeCamera::min_clear_distance)
      .field("rise_height", &BikeCamera::rise_height)
      .field("rise_back", &BikeCamera::rise_back)
      .field("rise_speed", &BikeCamera::rise_speed)
      .method("snap", &BikeCamera::snap);
}

}  // namespace kits
