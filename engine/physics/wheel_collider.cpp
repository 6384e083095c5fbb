// WheelCollider: a wheel's settings and inputs; the physics world runs it.
#include "engine/physics/wheel_collider.h"

#include "engine/core/runtime.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"

namespace engine {

// The walk starts at the wheel's own object and goes up, so the nearest Rigidbody wins; null when
// no ancestor has one.
Rigidbody* WheelCollider::attached_rigidbody() const {
  for (const Transform* t = &transform(); t; t = t->parent())
    if (Rigidbody* rb = t->game_object().get_component<Rigidbody>()) return rb;
  return nullptr;
}

void WheelCollider::on_enable() {
  if (PhysicsWorld* w = runtime().system<PhysicsWorld>()) w->add(*this);
}

// Clears the readings so that a disabled wheel does not go on reporting its last speed and ground
// contact.
void WheelCollider::on_disable() {
  if (world_) world_->remove(*this);
  rpm_ = 0;
  grounded_ = false;
}

void WheelCollider::get_world_pose(Vec3& position, Quat& rotation) const {
  // An index of 0 or more means the wheel is part of a vehicle, whose stored pose is then used as
  // it is.
  if (index_ >= 0) {
    position = pose_position_;
    rotation = pose_rotation_;
    return;
  }
  // Not simulated: the wheel hangs at its rest point below the suspension top.
  const Transform& t = transform();
  // With 0.3 m of travel, a target of 0.5 puts the wheel 0.15 m below the top, 0 the full 0.3 m,
  // and 1 at the top. The clamp keeps it within the travel.
  float rest = suspension_distance * (1.0f - std::clamp(target_position, 0.0f, 1.0f));
  // Steering is multiplied on the right, so it turns about the object's own up axis even when the
  // vehicle is tilted.
  rotation = t.rotation() * Quat::angle_axis(steer_angle, Vec3::up());
  position = t.position() + t.rotation() * (center - Vec3::up() * rest);
}

// rpm is bound with a getter alone because it is a result, not a setting.
void WheelCollider::reflect(TypeBuilder<WheelCollider>& t) {
  t.field("center", &WheelCollider::center)
      .field("radius", &WheelCollider::radius)
      .field("suspension_distance", &WheelCollider::suspension_distance)
      .field("suspension_spring", &WheelCollider::suspension_spring)
      .field("suspension_damper", &WheelCollider::suspension_damper)
      .field("target_position", &WheelCollider::target_position)
      .field("friction", &WheelCollider::friction)
      .field("roll_influence", &WheelCollider::roll_influence)
      .field("motor_torque", &WheelCollider::motor_torque)
      .field("brake_torque", &WheelCollider::brake_torque)
      .field("steer_angle", &WheelCollider::steer_angle)
      .property("rpm", &WheelCollider::rpm);
}

}  // namespace engine
