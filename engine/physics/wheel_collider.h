#pragma once
// WheelCollider: one wheel of a vehicle, on a child object of the vehicle's Rigidbody. The
// object's position is the top of the wheel's suspension; the wheel hangs below it. The wheels
// under one Rigidbody make a raycast vehicle: each wheel casts a ray down, carries the body on a
// spring and damper, and grips the ground ahead and sideways.
//
// Drive it with motor_torque (N·m at the axle, + forward), brake_torque (N·m, >= 0) and
// steer_angle (degrees about the body's up axis, + to the right). rpm reports how fast it turns.
#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/scene/registry.h"

namespace engine {

class Collider;
class PhysicsWorld;
class Rigidbody;
struct PhysicsBody;

class WheelCollider : public Component {
 public:
  Vec3 center;                         // offset of the suspension top, local
  float radius = 0.5f;                 // m
  float suspension_distance = 0.3f;    // m of travel
  float suspension_spring = 35000.0f;  // N/m
  float suspension_damper = 4500.0f;   // N·s/m
  float target_position = 0.5f;        // rest point along the travel, 0 = fully extended
  float friction = 1.6f;               // grip: the most force the tyre passes per newton of load
  float roll_influence = 0.1f;         // 0 keeps side forces from rolling the body over

  float motor_torque = 0.0f;
  float brake_torque = 0.0f;
  float steer_angle = 0.0f;

  // Revolutions per minute (+ rolling forward).
  float rpm() const { return rpm_; }
  bool is_grounded() const { return grounded_; }
  // Where the contact is, when grounded.
  Vec3 contact_point() const { return contact_point_; }
  // What the wheel stands on after the last step (null in the air): a static collider, or the
  // first collider of the body it rests on.
  Collider* ground() const { return ground_.get(); }
  // The wheel's centre and rotation (steer and spin) in the world, for the wheel model.
  void get_world_pose(Vec3& position, Quat& rotation) const;
  Rigidbody* attached_rigidbody() const;

  void on_enable() override;
  void on_disable() override;
  static void reflect(TypeBuilder<WheelCollider>& t);

 private:
  friend class PhysicsWorld;
  PhysicsWorld* world_ = nullptr;
  PhysicsBody* body_ = nullptr;
  int index_ = -1;  // wheel index in the vehicle
  float rpm_ = 0;
  bool grounded_ = false;
  Vec3 contact_point_;
  Ref<Collider> ground_;
  Vec3 pose_position_;
  Quat pose_rotation_;
};

}  // namespace engine
