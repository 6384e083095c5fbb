#pragma once
// PhysicsWorld: the Bullet world behind the scene's Rigidbodies, colliders and wheels, plugged
// into the runtime's fixed step. Each fixed step (right after every component's fixed_update):
//   1. new, changed and removed bodies and colliders are taken in;
//   2. transforms that code moved since the last step move their bodies (dynamic bodies are
//      placed there, kinematic ones carried there over the step, static colliders moved);
//      body settings (mass, freeze flags, ...) and wheel inputs are applied;
//   3. Bullet advances one step of dt;
//   4. the poses of moving bodies are written to their transforms;
//   5. trigger zones report: on_trigger_enter on the first step a body overlaps the zone,
//      on_trigger_stay on each later step while it still does (once per body), and
//      on_trigger_exit on the first step it does not. Both sides hear each event: the zone's
//      object's components (with the body's collider) and the body's object's components (with
//      the zone's collider). A body or zone that is disabled, deactivated or destroyed while
//      overlapping reports its exits at once. Only bodies (dynamic or kinematic) enter zones.
//
// Usage: PhysicsWorld physics(runtime); runtime.add_system(&physics);
// Components find it with runtime().system<PhysicsWorld>().
#include <memory>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/runtime.h"

class btDiscreteDynamicsWorld;

namespace engine {

class Collider;
class Rigidbody;
class WheelCollider;
struct PhysicsBody;
struct ColliderRecord;

struct RaycastHit {
  Collider* collider = nullptr;
  GameObject* object = nullptr;  // the collider's object
  Rigidbody* rigidbody = nullptr;
  Vec3 point;
  Vec3 normal;
  float distance = 0;
  const std::string& tag() const;  // the tag of the collider's object
};

struct PhysicsSettings {
  Vec3 gravity{0, -9.81f, 0};
  // Rays pass through trigger zones unless asked otherwise.
  bool queries_hit_triggers = false;
};

class PhysicsWorld : public System {
 public:
  explicit PhysicsWorld(Runtime& runtime, PhysicsSettings settings = {});
  ~PhysicsWorld() override;
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  void fixed_step(float dt) override;

  // The first collider along the ray within max_distance. A ray that starts inside a collider
  // does not hit that collider.
  bool raycast(Vec3 origin, Vec3 direction, float max_distance, RaycastHit& hit) const;
  bool raycast(Vec3 origin, Vec3 direction, float max_distance, RaycastHit& hit,
               bool hit_triggers) const;

  // The first solid collider that a sphere of `radius` meets when swept from `origin` along
  // `direction` within max_distance (camera-only scenery included); hit.distance is how far its
  // centre got, hit.normal points away from what it met. Zones and every collider of `ignore`
  // (a body) are passed through, and
  // so is a collider the sphere's centre starts inside (as for rays). Boxes are met exactly as
  // boxes grown by the radius (at an edge or a corner a little early, never late). It reads
  // the world as the last step left it: nothing is synced, so a caller every frame (a camera)
  // changes nothing in the simulation; call sync_transforms() first to see later changes.
  bool sphere_cast(Vec3 origin, float radius, Vec3 direction, float max_distance,
                   RaycastHit& hit, const Rigidbody* ignore = nullptr) const;

  Vec3 gravity() const;
  void set_gravity(Vec3 g);
  // Takes in pending changes and moves bodies to transforms that code moved (done at each step
  // and before each ray cast; call it after placing things by hand outside a frame).
  void sync_transforms();
  // How many times transforms were taken in outside a step (sync_transforms and ray casts).
  // Taking them in between two frames changes how a body that code moved crosses the next
  // step, so a recording notes the frames before which it happened and its replay does the
  // same (app/replay).
  uint64_t early_syncs() const { return early_syncs_; }
  // Takes in bodies and colliders added, removed or changed since the last step.
  void flush_pending();

  // Counts, for tests and the editor.
  int body_count() const;
  int static_collider_count() const;
  int trigger_count() const;
  Runtime& runtime() const { return runtime_; }
  // The Bullet world itself (benchmarks, debugging).
  btDiscreteDynamicsWorld& bullet_world();

  // --- called by the physics components ---
  void add(Rigidbody& rb);
  void remove(Rigidbody& rb);
  void add(Collider& c);
  void remove(Collider& c);
  void add(WheelCollider& w);
  void remove(WheelCollider& w);
  void shape_changed(Collider& c);
  void apply_velocity(Rigidbody& rb);
  void apply_force(Rigidbody& rb, Vec3 force, Vec3 torque, bool impulse);
  void move_body(Rigidbody& rb, const Vec3* position, const Quat* rotation);

 private:
  mutable uint64_t early_syncs_ = 0;
  struct Impl;
  Runtime& runtime_;
  std::unique_ptr<Impl> impl_;
};

// Shorthand for game code: ray casts in the current runtime's physics world.
class Physics {
 public:
  static bool raycast(Vec3 origin, Vec3 direction, float max_distance, RaycastHit& hit);
  static bool raycast(Vec3 origin, Vec3 direction, RaycastHit& hit, float max_distance = 1e6f) {
    return raycast(origin, direction, max_distance, hit);
  }
};

}  // namespace engine
