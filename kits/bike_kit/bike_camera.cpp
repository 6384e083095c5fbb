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

void BikeCamera::follow(float pos_blend, float rot_blend) {
  engine::GameObject* t = find_target();
  if (!t) return;
  // Where the bike is drawn, not where the last physics step left it: following the step pose
  // would shake the bike on screen at every frame that has no step.
  const engine::Transform::Pose bike = t->transform().render_pose();
  engine::Vec3 ahead = bike.rotation * engine::Vec3::forward();
  ahead.y = 0;
  ahead = engine::normalize(ahead);
  if (ahead == engine::Vec3{}) ahead = engine::Vec3::forward();
  engine::Vec3 want = bike.position - ahead * distance + engine::Vec3::up() * height;
  engine::Transform& me = transform();
  me.set_position(engine::lerp(me.position(), want, pos_blend));
  engine::Vec3 focus = bike.position + ahead * look_ahead + engine::Vec3::up() * look_height;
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
