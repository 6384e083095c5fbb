#include "kits/vehicle_kit/car_camera.h"

#include <algorithm>
#include <cmath>

#include "engine/core/runtime.h"
#include "engine/core/time.h"

namespace kits {

int CarCamera::view_count() const {
  return static_cast<int>(std::min(view_distances.size(), view_heights.size()));
}

void CarCamera::change_view() {
  int n = view_count();
  // A view index set out of range (from a scene or a script) steps on from the view shown;
  // never view + 1 on the raw value, which overflows at INT_MAX.
  view = n > 0 ? (std::clamp(view, 0, n - 1) + 1) % n : 0;
  snap();
}

engine::GameObject* CarCamera::find_target() const {
  if (target) return target;
  return runtime().find_with_tag("Player");
}

void CarCamera::snap() {
  place(1.0f);
}
void CarCamera::on_enable() {
  snap();
}

void CarCamera::late_update() {
  float dt = engine::Time::delta_time();
  place(1.0f - std::exp(-follow_damping * dt));
}

void CarCamera::place(float blend) {
  engine::GameObject* t = find_target();
  int n = view_count();
  if (!t || n == 0) return;
  int v = std::clamp(view, 0, n - 1);
  // Behind where the target is drawn (see BikeCamera), along its heading on the ground,
  // whatever its pitch or roll.
  const engine::Transform::Pose tt = t->transform().render_pose();
  engine::Vec3 ahead = tt.rotation * engine::Vec3::forward();
  ahead.y = 0;
  ahead = engine::normalize(ahead);
  if (ahead == engine::Vec3{}) ahead = engine::Vec3::forward();
  engine::Vec3 focus = tt.position + engine::Vec3::up() * look_height;
  engine::Vec3 want =
      tt.position - ahead * view_distances[v] + engine::Vec3::up() * view_heights[v];
  engine::Transform& me = transform();
  me.set_position(engine::lerp(me.position(), want, blend));
  engine::Vec3 look = focus - me.position();
  if (engine::length(look) > 1e-3f) me.set_rotation(engine::Quat::look_rotation(look));
}

void CarCamera::reflect(engine::TypeBuilder<CarCamera>& t) {
  t.field("target", &CarCamera::target)
      .field("view_distances", &CarCamera::view_distances)
      .field("view_heights", &CarCamera::view_heights)
      .field("look_height", &CarCamera::look_height)
      .field("follow_damping", &CarCamera::follow_damping)
      .field("view", &CarCamera::view)
      .method("change_view", &CarCamera::change_view)
      .method("snap", &CarCamera::snap);
}

}  // namespace kits
