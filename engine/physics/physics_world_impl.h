#pragma once
// PhysicsWorld's private state, shared by its .cpp files.
#include <unordered_map>

#include "engine/physics/physics_internal.h"
#include "engine/physics/physics_world.h"

namespace engine {

// Bullet's raycast vehicle pushes along (ground normal x wheel axle): with this axle a positive
// engine force drives along the body's +z (forward), and this sign makes a positive steer angle
// turn toward +x (right).
inline const btVector3 kWheelAxle(-1, 0, 0);
constexpr float kSteerSign = 1.0f;
// Bullet's wheel frame has its axle along -x; turn it so the wheel model's axle is +x.
inline const Quat kWheelModelFix = Quat::identity();

enum class ZoneEvent { Enter, Stay, Exit };

struct PhysicsWorld::Impl {
  Impl(PhysicsWorld& owner, PhysicsSettings s);

  PhysicsWorld& self;
  PhysicsSettings settings;
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher;
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world;

  std::vector<std::unique_ptr<PhysicsBody>> bodies;
  std::unordered_map<const Collider*, std::unique_ptr<ColliderRecord>> records;
  std::vector<std::unique_ptr<StaticGroup>> groups;
  std::unordered_map<const Transform*, StaticGroup*> group_of_root;
  size_t static_count = 0;
  std::vector<ColliderRecord*> triggers;
  std::vector<Ref<Rigidbody>> pending_bodies;
  std::vector<Ref<Collider>> pending_colliders;
  std::vector<Ref<WheelCollider>> pending_wheels;
  bool any_dirty = false;
  uint64_t step = 0;
  // The runtime's next object id when the last flush ended: objects from this id on were made
  // since, so nothing of theirs is in the world yet.
  uint64_t made_after_flush_id = UINT64_MAX;

  using EventKind = ZoneEvent;
  struct Event {
    EventKind kind;
    Ref<Collider> zone;
    Ref<Collider> other;
  };
  std::vector<Event> events;

  void flush();
  void create_body(Rigidbody& rb);
  bool made_since_last_flush(const GameObject& root) const;
  void create_record(Collider& c);
  void destroy_record(ColliderRecord& rec, bool report);
  void destroy_body(PhysicsBody& b);
  void remove_from_bullet(PhysicsBody& b);
  void build_body(PhysicsBody& b);
  void build_vehicle(PhysicsBody& b, const btTransform& inv_frame);
  void apply_settings(PhysicsBody& b);
  void sync(float dt);
  // The sync before a ray or overlap: the whole sync only when something it looks at may have
  // changed since the last one began (a transform moved, a body queued or its settings
  // changed, a move_position waiting); otherwise that sync would do nothing, and the query
  // reads the world as it stands.
  void sync_for_query();
  // The runtime's transform_changes() when the last sync began (the sync itself may move
  // nothing, but whatever it reads from then on counts as a change).
  uint64_t synced_at_changes = UINT64_MAX;
  void sync_record(ColliderRecord& rec);
  void join_group(ColliderRecord& rec);
  void leave_group(ColliderRecord& rec);
  void write_back(float dt);

  // Trigger zones (physics_triggers.cpp).
  void update_zones();
  void end_overlaps_of_zone(ColliderRecord& zone);
  void end_overlaps_of_body(PhysicsBody& b);
  void end_overlaps_with(Collider* other);
  void deliver(EventKind kind, Collider& zone, Collider& other);
};

// A ray's or sweep's hit on one of our collision objects: its collider (the compound child met
// for a body of several), body, object, point, normal and distance along max_distance. False
// for an object that carries no collider.
bool fill_hit(const btCollisionObject* object, int child, const btVector3& point,
              const btVector3& normal, btScalar fraction, float max_distance, RaycastHit& hit);

}  // namespace engine
