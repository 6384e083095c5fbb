// Rigidbody: values and forces, passed to the body in the physics world when there is one.
#include "engine/physics/rigidbody.h"

#include "engine/core/runtime.h"
#include "engine/physics/physics_internal.h"
#include "engine/physics/physics_world.h"

namespace engine {

// Brings the world up to date only when needed: the body is not in the world yet, has no Bullet
// body, or is marked dirty. The result can still be null, and the callers then fall back to stored
// values or do nothing. They ask again on each call instead of keeping the pointer.
btRigidBody* Rigidbody::live() const {
  if (world_ && (!body_ || !body_->body || body_->dirty)) world_->flush_pending();
  return body_ ? body_->body.get() : nullptr;
}

void Rigidbody::on_enable() {
  if (PhysicsWorld* w = runtime().system<PhysicsWorld>()) w->add(*this);
}

// world_ is null when no PhysicsWorld was found on enable, and then there is nothing to leave.
void Rigidbody::on_disable() {
  if (world_) world_->remove(*this);
}

Vec3 Rigidbody::velocity() const {
  if (btRigidBody* b = live()) return from_bt(b->getLinearVelocity());
  return velocity_;
}

// The value is stored before live() runs, so it is kept even when there is no body to receive it.
// On a live body the linear factor scales each axis: (3, 2, 0) with factor (1, 0, 1) becomes (3,
// 0, 0). A sleeping body is not advanced by Bullet, hence the activate().
void Rigidbody::set_velocity(Vec3 v) {
  velocity_ = v;
  if (btRigidBody* b = live(); b && !is_kinematic) {
    b->setLinearVelocity(to_bt(v) * b->getLinearFactor());
    b->activate();
  }
}

Vec3 Rigidbody::angular_velocity() const {
  if (btRigidBody* b = live()) return from_bt(b->getAngularVelocity());
  return angular_velocity_;
}

void Rigidbody::set_angular_velocity(Vec3 w) {
  angular_velocity_ = w;
  if (btRigidBody* b = live(); b && !is_kinematic) {
    b->setAngularVelocity(to_bt(w) * b->getAngularFactor());
    b->activate();
  }
}

// Without a live body, or on a kinematic one, the force is dropped and not saved for later. Force
// and Acceleration add to what Bullet integrates in the next step; the two impulse modes change
// the velocity at once.
void Rigidbody::add_force(Vec3 force, ForceMode mode) {
  btRigidBody* b = live();
  if (!b || is_kinematic) return;
  btVector3 f = to_bt(force);
  // Mass is recovered from the inverse that Bullet keeps. Multiplying by it cancels the mass: with
  // inverse mass 0.5, m is 2, so an acceleration of 3 becomes a force of 6 and still yields 3. An
  // inverse of 0 gives m = 0, and the mass-independent modes then add nothing.
  float m = b->getInvMass() > 0 ? 1.0f / b->getInvMass() : 0.0f;
  switch (mode) {
    case ForceMode::Force:
      b->applyCentralForce(f);
      break;
    case ForceMode::Acceleration:
      b->applyCentralForce(f * m);
      break;
    case ForceMode::Impulse:
      b->applyCentralImpulse(f);
      break;
    case ForceMode::VelocityChange:
      b->applyCentralImpulse(f * m);
      break;
  }
  b->activate();
}

void Rigidbody::add_torque(Vec3 torque, ForceMode mode) {
  btRigidBody* b = live();
  if (!b || is_kinematic) return;
  btVector3 t = to_bt(torque);
  switch (mode) {
    case ForceMode::Force:
      b->applyTorque(t);
      break;
    case ForceMode::Impulse:
      b->applyTorqueImpulse(t);
      break;
    // With a fixed step of 0.02 s, 10 rad/s² adds 0.2 rad/s. Each call adds one full step's worth,
    // so a steady acceleration needs one call per fixed step.
    case ForceMode::Acceleration:
      // An angular acceleration whatever the inertia: the change this step brings.
      b->setAngularVelocity(b->getAngularVelocity() +
                            t * b->getAngularFactor() * Time::fixed_delta_time());
      break;
    case ForceMode::VelocityChange:
      b->setAngularVelocity(b->getAngularVelocity() + t * b->getAngularFactor());
      break;
  }
  b->activate();
}

void Rigidbody::add_force_at_position(Vec3 force, Vec3 world_point) {
  btRigidBody* b = live();
  if (!b || is_kinematic) return;
  // Bullet wants the arm from the centre of mass, not a world point. A force (0, 10, 0) at arm (1,
  // 0, 0) adds torque (0, 0, 10); through the centre it adds none.
  b->applyForce(to_bt(force), to_bt(world_point) - b->getCenterOfMassPosition());
  b->activate();
}

// Tests body_ directly and does not flush, so a body that has not joined the world just has its
// transform set. Otherwise the target waits in the body, and a second call before it is used
// replaces the first. Position and rotation have separate flags, so either can be requested alone.
void Rigidbody::move_position(Vec3 position) {
  if (!body_) {
    transform().set_position(position);
    return;
  }
  body_->move_position = position;
  body_->has_move_position = true;
}

void Rigidbody::move_rotation(Quat rotation) {
  if (!body_) {
    transform().set_rotation(rotation);
    return;
  }
  body_->move_rotation = normalize(rotation);
  body_->has_move_rotation = true;
}

// Linear velocity plus spin crossed with the arm: spin (0, 2, 0) at arm (1, 0, 0) contributes (0,
// 0, -2).
Vec3 Rigidbody::point_velocity(Vec3 world_point) const {
  if (btRigidBody* b = live())
    return from_bt(b->getVelocityInLocalPoint(to_bt(world_point) - b->getCenterOfMassPosition()));
  return velocity_;
}

bool Rigidbody::is_sleeping() const {
  btRigidBody* b = live();
  return b && !b->isActive();
}

void Rigidbody::wake_up() {
  // The true forces activation; Bullet's plain activate() ignores static and kinematic objects.
  if (btRigidBody* b = live()) b->activate(true);
}

void Rigidbody::reflect(TypeBuilder<Rigidbody>& t) {
  t.field("mass", &Rigidbody::mass)
      .field("drag", &Rigidbody::drag)
      .field("angular_drag", &Rigidbody::angular_drag)
      .field("use_gravity", &Rigidbody::use_gravity)
      .field("is_kinematic", &Rigidbody::is_kinematic)
      .field("constraints", &Rigidbody::constraints)
      .field("center_of_mass", &Rigidbody::center_of_mass)
      .property("velocity", &Rigidbody::velocity, &Rigidbody::set_velocity)
      .property("angular_velocity", &Rigidbody::angular_velocity, &Rigidbody::set_angular_velocity);
}

}  // namespace engine
