#pragma once
// Rigidbody: makes its object a simulated body. The colliders on the object and on its children
// (down to another Rigidbody) form the body's shape; WheelColliders under it turn it into a
// wheeled vehicle. The transform and the body stay in sync both ways: the physics step writes
// the body's pose to the transform, and code that moves the transform by hand moves the body
// (a dynamic body is teleported keeping its velocity, a kinematic one is carried along so that
// what it pushes and the triggers it crosses see it move).
//
// Values can be set at any time, also while the object is inactive; they take effect at the next
// physics step (or when the body joins the world).
#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/scene/registry.h"

class btRigidBody;

namespace engine {

class PhysicsWorld;
struct PhysicsBody;

enum class ForceMode { Force, Acceleration, Impulse, VelocityChange };

class Rigidbody : public Component {
 public:
  // Freeze flags for `constraints`, in world axes; values as in scene files.
  enum Constraint : int {
    None = 0,
    FreezePositionX = 1 << 1,
    FreezePositionY = 1 << 2,
    FreezePositionZ = 1 << 3,
    FreezeRotationX = 1 << 4,
    FreezeRotationY = 1 << 5,
    FreezeRotationZ = 1 << 6,
    FreezePosition = FreezePositionX | FreezePositionY | FreezePositionZ,
    FreezeRotation = FreezeRotationX | FreezeRotationY | FreezeRotationZ,
    FreezeAll = FreezePosition | FreezeRotation,
  };

  float mass = 1.0f;  // kg
  float drag = 0.0f;  // linear damping, 1/s
  float angular_drag = 0.05f;
  bool use_gravity = true;
  // Moved only by code (transform, move_position); pushes dynamic bodies, crosses triggers.
  bool is_kinematic = false;
  int constraints = None;  // Constraint flags
  // Centre of mass in the object's local frame (vehicles want it low).
  Vec3 center_of_mass;

  Vec3 velocity() const;  // m/s, world
  void set_velocity(Vec3 v);
  Vec3 angular_velocity() const;  // rad/s, world
  void set_angular_velocity(Vec3 w);
  // Forces are applied in the next physics step (the one after fixed_update).
  void add_force(Vec3 force, ForceMode mode = ForceMode::Force);
  void add_torque(Vec3 torque, ForceMode mode = ForceMode::Force);
  void add_force_at_position(Vec3 force, Vec3 world_point);
  // Kinematic bodies move there during the next step; dynamic ones are placed there.
  void move_position(Vec3 position);
  void move_rotation(Quat rotation);
  // Velocity of the body at a world point (linear plus the spin's share).
  Vec3 point_velocity(Vec3 world_point) const;
  bool is_sleeping() const;
  void wake_up();

  void on_enable() override;
  void on_disable() override;
  static void reflect(TypeBuilder<Rigidbody>& t);

  // The world simulating this body (null while inactive or without a PhysicsWorld).
  PhysicsWorld* world() const { return world_; }

 private:
  friend class PhysicsWorld;
  // The Bullet body, taking in pending changes first so that a body added this frame already
  // answers (null without a world).
  btRigidBody* live() const;
  PhysicsWorld* world_ = nullptr;
  PhysicsBody* body_ = nullptr;  // set while the body is in the world
  // Velocities kept while the body is not simulated.
  Vec3 velocity_, angular_velocity_;
};

}  // namespace engine
