#pragma once
// Records the physics world keeps for each body and collider. Private to engine/physics: only
// its .cpp files include Bullet.
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <BulletDynamics/Vehicle/btRaycastVehicle.h>
#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/object.h"

namespace engine {

class Collider;
class Transform;
class Rigidbody;
class WheelCollider;
struct PhysicsBody;

inline btVector3 to_bt(Vec3 v) {
  return {v.x, v.y, v.z};
}
inline btQuaternion to_bt(Quat q) {
  return {q.x, q.y, q.z, q.w};
}
inline Vec3 from_bt(const btVector3& v) {
  return {v.x(), v.y(), v.z()};
}
inline Quat from_bt(const btQuaternion& q) {
  return {q.x(), q.y(), q.z(), q.w()};
}

// Broadphase groups. Static scenery meets only dynamic bodies, zones meet bodies; every object
// also answers queries (rays) in its own group's name.
enum CollisionGroup : int {
  kStaticGroup = 1,
  kDynamicGroup = 2,
  kKinematicGroup = 4,
  kTriggerGroup = 8,
  kQueryGroup = 16,
  kCameraGroup = 32,  // static scenery only the follow camera keeps clear of
};
constexpr int kStaticMask = kDynamicGroup | kQueryGroup;
constexpr int kDynamicMask =
    kStaticGroup | kDynamicGroup | kKinematicGroup | kTriggerGroup | kQueryGroup;
constexpr int kKinematicMask = kDynamicGroup | kTriggerGroup | kQueryGroup;
constexpr int kTriggerMask = kDynamicGroup | kKinematicGroup | kQueryGroup;
constexpr int kCameraMask = kQueryGroup;  // met by sphere casts, by nothing else

// The closest hit along a ray. Bullet casts rays at convex shapes iteratively, and on a box some
// hundreds of metres long (a level's ground) its answer is off by up to half a metre or missing
// altogether, which throws the wheels about: boxes, and compounds made only of boxes, are tested
// here exactly instead; every other shape is left to Bullet.
struct ClosestRay : btCollisionWorld::ClosestRayResultCallback {
  ClosestRay(const btVector3& from, const btVector3& to) : ClosestRayResultCallback(from, to) {
    m_flags = btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
  }
  const btCollisionObject* exclude = nullptr;
  mutable int child = -1;  // compound child hit, -1 for a whole shape
  bool needsCollision(btBroadphaseProxy* proxy) const override;
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normal_in_world) override;

 private:
  // The box at world pose t; child_index is its place in the object's compound, -1 for none.
  void test_box(const btCollisionObject& object, const btTransform& t, const btBoxShape& box,
                int child_index) const;
  static bool only_boxes(const btCompoundShape& compound);
  bool enters_bounds_before(const btVector3& lo, const btVector3& hi, btScalar fraction) const;
};

// Where a segment first enters a box, both in the box's own frame: from `from` along the whole
// of `d`, against half extents `h`. False when it misses; otherwise `enter` is the fraction along
// the segment and `axis` the axis of the face it enters by (-1 when it starts inside).
bool segment_enters_box(const btVector3& from, const btVector3& d, const btVector3& h,
                        btScalar& enter, int& axis);

// btCollisionObject user index: what its user pointer is.
enum ObjectKind : int { kKindNone = -1, kKindCollider = 1, kKindBody = 2 };

// A body inside a zone.
struct Overlap {
  PhysicsBody* body = nullptr;
  Ref<Collider> other;  // the body's collider reported to the zone
  uint64_t seen_step = 0;
  bool fresh = true;  // entered this step: enter is still to be reported
};

struct ColliderRecord {
  Collider* collider = nullptr;
  Ref<Collider> ref;
  PhysicsBody* body = nullptr;   // part of this body's shape
  PhysicsBody* owner = nullptr;  // a zone riding on this body (which never enters it)
  bool trigger = false;
  bool camera_only = false;  // static scenery in kCameraGroup
  std::unique_ptr<btCollisionShape> shape;
  std::unique_ptr<btTriangleIndexVertexArray> mesh;
  std::vector<float> mesh_vertices;
  std::vector<int> mesh_indices;
  std::unique_ptr<btCollisionObject> object;  // static scenery and zones
  uint64_t chain_version = 0;
  Vec3 scale{1, 1, 1};
  Vec3 center;                          // of the shape in the object's frame, scaled
  size_t list_index = 0;                // in the world's triggers list or its scenery group
  struct StaticGroup* group = nullptr;  // static scenery: the tree it belongs to
  std::vector<Overlap> overlaps;        // zones only
};

// The static scenery of one tree of objects. Nothing in the tree moved since `seen` equals the
// root's tree version: its colliders need no look at all (a city of 500 buildings costs one
// read per step).
struct StaticGroup {
  const Transform* root = nullptr;
  uint64_t seen = 0;
  std::vector<ColliderRecord*> members;
};

// Kinematic bodies read their pose from here at each step; Bullet derives their velocity.
struct KinematicMotionState : btMotionState {
  btTransform pose = btTransform::getIdentity();
  void getWorldTransform(btTransform& t) const override { t = pose; }
  void setWorldTransform(const btTransform&) override {}
};

// Wheel rays: ignore zones and the vehicle's own body.
struct VehicleRaycaster : btVehicleRaycaster {
  btCollisionWorld* world = nullptr;
  const btCollisionObject* self = nullptr;
  std::vector<const btCollisionObject*> hits;  // what each ray met this step (null: nothing)
  void* castRay(const btVector3& from, const btVector3& to,
                btVehicleRaycasterResult& result) override;
};

struct PhysicsBody {
  Rigidbody* rb = nullptr;
  Ref<Rigidbody> ref;
  std::unique_ptr<btRigidBody> body;
  std::unique_ptr<btCompoundShape> compound;  // when the body is not a single centred shape
  btEmptyShape empty_shape;
  KinematicMotionState motion;
  std::vector<ColliderRecord*> parts;
  std::vector<WheelCollider*> wheels;
  std::unique_ptr<btRaycastVehicle> vehicle;
  VehicleRaycaster raycaster;
  size_t list_index = 0;  // in the world's bodies list
  bool in_world = false;
  bool dirty = true;  // shape, mass or wheels to rebuild
  // Settings as last applied to Bullet.
  float mass = -1, drag = -1, angular_drag = -1;
  bool kinematic = false, gravity = true;
  int constraints = -1;
  Vec3 center_of_mass;
  uint64_t chain_version = 0;
  // move_position / move_rotation for the next step.
  bool has_move_position = false, has_move_rotation = false;
  Vec3 move_position;
  Quat move_rotation;
  bool moved_by_code = false;  // kinematic pose to write back after the step
  // The object's pose before this step, for drawing it between steps.
  Vec3 step_from_position;
  Quat step_from_rotation;
  Collider* primary() const;
};

// Sum of the transform versions from the object up to its root: changes whenever the object's
// world pose may have changed.
uint64_t chain_version(const class Transform& t);

// Bullet shape for a collider at its object's scale (record.scale), centred on the shape's own
// centre (stored in record.center); fills the record's mesh storage if needed.
std::unique_ptr<btCollisionShape> make_shape(ColliderRecord& record, bool for_moving_body);

}  // namespace engine
