#include "kits/vehicle_kit/rolling_surface.h"

#include <algorithm>

#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/wheel_collider.h"

namespace kits {

void RollingSurface::reflect(engine::TypeBuilder<RollingSurface>& t) {
  t.field("drag", &RollingSurface::drag);
}

void DragUnder::add(const engine::WheelCollider* w) {
  if (!w || !w->is_grounded()) return;
  ++grounded_;
  const engine::Collider* ground = w->ground();
  const RollingSurface* surface =
      ground ? ground->game_object().get_component<RollingSurface>() : nullptr;
  if (surface && surface->is_active_and_enabled()) sum_ += std::max(surface->drag, 0.0f);
}

void apply_rolling_drag(engine::Rigidbody& body, float drag, float dt) {
  if (!(drag > 0) || !(dt > 0) || body.is_kinematic) return;
  engine::Vec3 v = body.velocity();
  v.y = 0;  // it rolls along the ground; falling is gravity's
  float speed = engine::length(v);
  if (speed < 1e-3f) return;
  // drag × speed, but no more than what stops it within the step.
  float decel = std::min(drag * speed, speed / dt);
  body.add_force(v / speed * (-decel * body.mass));
}

}  // namespace kits
