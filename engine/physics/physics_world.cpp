// The physics world: bodies and colliders in Bullet, the per-step sync with the transforms,
// wheels, ray casts. Trigger zones are in physics_triggers.cpp.
#include "engine/physics/physics_world.h"

#include <cmath>
#include <unordered_map>

#include "engine/core/log.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_internal.h"
#include "engine/physics/physics_world_impl.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/wheel_collider.h"

namespace engine {

namespace {

// The body's frame: the object's pose moved to the centre of mass.
btTransform body_frame(const Rigidbody& rb) {
  // Bullet puts a body's origin at its centre of mass, so the offset is turned by the rotation and
  // added to the position. An unrotated object at (0, 2, 0) with centre of mass (0, -0.5, 0) gets
  // a frame at (0, 1.5, 0). write_back subtracts the same offset, and the two must stay exact
  // opposites or bodies would drift.
  const Transform& t = rb.transform();
  Quat r = t.rotation();
  btTransform f;
  f.setRotation(to_bt(r));
  f.setOrigin(to_bt(t.position() + r * rb.center_of_mass));
  return f;
}

btTransform collider_pose(const ColliderRecord& rec) {
  const Transform& t = rec.collider->transform();
  Quat r = t.rotation();
  btTransform f;
  f.setRotation(to_bt(r));
  f.setOrigin(to_bt(t.position() + r * rec.center));
  return f;
}

// An offset under 1e-5 units passes, since the squared length is compared. The absolute value of w
// is used because q and -q are the same rotation.
bool near_identity(const btTransform& t) {
  return t.getOrigin().length2() < 1e-10f &&
         std::fabs(std::fabs(t.getRotation().w()) - 1.0f) < 1e-6f;
}

// Constant-time removal that doesn't keep order: the last item takes the free slot. Removing B
// from [A, B, C, D] leaves [A, D, C] and sets D's list_index to 1. An item that isn't at its
// recorded index is left alone, so removing it twice does no harm. Loops that remove while they
// walk must allow for the reshuffle.
template <class T>
void swap_remove(std::vector<T*>& list, T* item) {
  size_t i = item->list_index;
  if (i >= list.size() || list[i] != item) return;
  list[i] = list.back();
  list[i]->list_index = i;
  list.pop_back();
}

}  // namespace

const std::string& RaycastHit::tag() const {
  static const std::string kNone;
  return object ? object->tag() : kNone;
}

PhysicsWorld::PhysicsWorld(Runtime& runtime, PhysicsSettings settings)
    : runtime_(runtime), impl_(std::make_unique<Impl>(*this, settings)) {}

PhysicsWorld::Impl::Impl(PhysicsWorld& owner, PhysicsSettings s)
    : self(owner),
      settings(s),
      dispatcher(&config),
      world(&dispatcher, &broadphase, &solver, &config) {
  world.setGravity(to_bt(s.gravity));
  // Static scenery never moves on its own: its bounds are updated only when code moves it.
  world.setForceUpdateAllAabbs(false);
}

PhysicsWorld::~PhysicsWorld() {
  // Components may outlive the world (the runtime destroys its objects later): unhook them.
  for (auto& b : impl_->bodies) {
    // The velocities go back into the component, where build_body reads them if the Rigidbody is
    // later added to a world again.
    Rigidbody* rb = b->rb;
    if (b->body) {
      rb->velocity_ = from_bt(b->body->getLinearVelocity());
      rb->angular_velocity_ = from_bt(b->body->getAngularVelocity());
    }
    for (WheelCollider* w : b->wheels) w->world_ = nullptr, w->body_ = nullptr, w->index_ = -1;
    impl_->remove_from_bullet(*b);
    rb->world_ = nullptr;
    rb->body_ = nullptr;
  }
  // Records that are parts of a body have no collision object of their own; only zones and static
  // scenery do.
  for (auto& [c, rec] : impl_->records) {
    if (rec->object) impl_->world.removeCollisionObject(rec->object.get());
    rec->collider->world_ = nullptr;
    rec->collider->record_ = nullptr;
  }
  // Whatever is still queued never got a body or a record, so only the link to this world has to
  // be cut. The queues hold Refs because a component may be gone by the time its entry is read.
  for (auto& r : impl_->pending_bodies)
    if (Rigidbody* rb = r.get()) rb->world_ = nullptr;
  for (auto& r : impl_->pending_colliders)
    if (Collider* c = r.get()) c->world_ = nullptr;
  for (auto& r : impl_->pending_wheels)
    if (WheelCollider* w = r.get()) w->world_ = nullptr;
  if (Runtime::has_current() && &Runtime::current() == &runtime_) runtime_.remove_system(this);
}

btDiscreteDynamicsWorld& PhysicsWorld::bullet_world() {
  return impl_->world;
}
Vec3 PhysicsWorld::gravity() const {
  return from_bt(impl_->world.getGravity());
}
void PhysicsWorld::set_gravity(Vec3 g) {
  impl_->world.setGravity(to_bt(g));
  // Bullet's own setGravity hands the new value only to bodies that are awake, so each body is set
  // here and then woken; a sleeping one would otherwise stay put under the old gravity. Bodies not
  // built yet take the world's value in apply_settings.
  for (auto& b : impl_->bodies) {
    if (!b->body) continue;
    b->body->setGravity(b->gravity && !b->kinematic ? to_bt(g) : btVector3(0, 0, 0));
    b->body->activate();
  }
}
int PhysicsWorld::body_count() const {
  return static_cast<int>(impl_->bodies.size());
}
int PhysicsWorld::static_collider_count() const {
  return static_cast<int>(impl_->static_count);
}
int PhysicsWorld::trigger_count() const {
  return static_cast<int>(impl_->triggers.size());
}

// --- registration ------------------------------------------------------------------------

void PhysicsWorld::add(Rigidbody& rb) {
  // Only queued here. The Bullet body is made in flush, so the fields can still be set freely
  // before the next sync or query.
  rb.world_ = this;
  impl_->pending_bodies.emplace_back(&rb);
}

void PhysicsWorld::remove(Rigidbody& rb) {
  auto& pend = impl_->pending_bodies;
  // Drops the entry for this body and, on the way, entries whose component is already gone.
  std::erase_if(pend, [&](const Ref<Rigidbody>& r) { return r.get() == &rb || !r; });
  if (rb.body_) impl_->destroy_body(*rb.body_);
  rb.world_ = nullptr;
}

void PhysicsWorld::add(Collider& c) {
  c.world_ = this;
  impl_->pending_colliders.emplace_back(&c);
}

void PhysicsWorld::remove(Collider& c) {
  auto& pend = impl_->pending_colliders;
  std::erase_if(pend, [&](const Ref<Collider>& r) { return r.get() == &c || !r; });
  if (c.record_) impl_->destroy_record(*c.record_, true);
  c.world_ = nullptr;
}

void PhysicsWorld::shape_changed(Collider& c) {
  // Without a record the collider is still queued or not registered, and create_record will read
  // the current values anyway. With one, the old record goes and a new one is made at the next
  // flush. A zone with bodies inside therefore reports exits now and can report enters again after
  // a later step.
  if (!c.record_) return;
  impl_->destroy_record(*c.record_, true);
  impl_->pending_colliders.emplace_back(&c);
}

void PhysicsWorld::add(WheelCollider& w) {
  w.world_ = this;
  impl_->pending_wheels.emplace_back(&w);
}

void PhysicsWorld::remove(WheelCollider& w) {
  auto& pend = impl_->pending_wheels;
  std::erase_if(pend, [&](const Ref<WheelCollider>& r) { return r.get() == &w || !r; });
  if (PhysicsBody* b = w.body_) {
    std::erase(b->wheels, &w);
    b->dirty = true;
  }
  w.body_ = nullptr;
  w.index_ = -1;
  w.world_ = nullptr;
}

// --- taking changes in -------------------------------------------------------------------

void PhysicsWorld::Impl::flush() {
  if (pending_bodies.empty() && pending_colliders.empty() && pending_wheels.empty() && !any_dirty)
    return;
  // Bodies first, so that colliders and wheels find the body they belong to.
  while (!pending_bodies.empty()) {
    // The queue is emptied before the walk because create_body can end overlaps, and the exit
    // handlers may add further bodies. The outer loop runs until no new ones turn up.
    auto list = std::move(pending_bodies);
    pending_bodies.clear();
    for (auto& r : list)
      if (Rigidbody* rb = r.get(); rb && rb->world_ == &self && !rb->body_) create_body(*rb);
  }
  // Taken only after the bodies are done: create_body puts colliders that change owner back into
  // this queue, and they should get their new record in this same flush.
  auto colliders = std::move(pending_colliders);
  pending_colliders.clear();
  for (auto& r : colliders)
    if (Collider* c = r.get(); c && c->world_ == &self && !c->record_) create_record(*c);
  auto wheels = std::move(pending_wheels);
  pending_wheels.clear();
  for (auto& r : wheels) {
    WheelCollider* w = r.get();
    if (!w || w->world_ != &self || w->body_) continue;
    Rigidbody* rb = w->attached_rigidbody();
    if (!rb || !rb->body_) continue;  // a wheel without a body does nothing
    w->body_ = rb->body_;
    rb->body_->wheels.push_back(w);
    rb->body_->dirty = true;
    any_dirty = true;
  }
  if (any_dirty) {
    for (auto& b : bodies)
      if (b->dirty) build_body(*b);
    any_dirty = false;
  }
  // Every object made from here on has an id at or above this mark, which is what
  // made_since_last_flush tests.
  made_after_flush_id = self.runtime_.next_object_id();
}

// True only if the object and everything below it are newer than the last flush. With a mark of
// 120, a tree with ids 120, 121 and 122 passes, but the same tree with an older object 80 parented
// into it doesn't, as that one may already have a record or a wheel here.
bool PhysicsWorld::Impl::made_since_last_flush(const GameObject& root) const {
  if (root.id() < made_after_flush_id) return false;
  for (const Transform* ch : root.transform().children())
    if (!made_since_last_flush(ch->game_object())) return false;
  return true;
}

void PhysicsWorld::Impl::create_body(Rigidbody& rb) {
  auto owned = std::make_unique<PhysicsBody>();
  PhysicsBody* b = owned.get();
  b->rb = &rb;
  b->ref = &rb;
  b->list_index = bodies.size();
  bodies.push_back(std::move(owned));
  rb.body_ = b;
  any_dirty = true;
  // A tree made since the last flush (a car the spawner has just copied) has no collider or
  // wheel in the world yet: nothing to take over, and no need to look at every component.
  if (made_since_last_flush(rb.game_object())) return;
  // Colliders and wheels under it that were static scenery (or rode on another body) join it.
  for (Collider* c : rb.game_object().get_components_in_children<Collider>()) {
    // Colliders under a nested Rigidbody belong to that one and are left alone.
    if (c->world_ != &self || c->attached_rigidbody() != &rb) continue;
    if (ColliderRecord* rec = c->record_) {
      // A zone keeps its own collision object whichever body it rides on, so a change of owner is
      // enough. A solid collider has to become part of the body's shape, so its record is dropped
      // and queued to be made again.
      if (rec->trigger) {
        rec->owner = b;
        continue;
      }
      destroy_record(*rec, true);
      pending_colliders.emplace_back(c);
    }
  }
  for (WheelCollider* w : rb.game_object().get_components_in_children<WheelCollider>()) {
    if (w->world_ != &self || w->attached_rigidbody() != &rb || !w->body_) continue;
    std::erase(w->body_->wheels, w);
    w->body_->dirty = true;
    w->body_ = nullptr;
    pending_wheels.emplace_back(w);
  }
}

// Makes one of three things: a part of a body, which gets no collision object of its own; a
// trigger zone; or static scenery, ordinary or camera-only. The rigid body must already have its
// PhysicsBody, or the collider would be filed as scenery, which is why flush creates bodies first.
void PhysicsWorld::Impl::create_record(Collider& c) {
  Rigidbody* rb = c.attached_rigidbody();
  PhysicsBody* body = rb ? rb->body_ : nullptr;
  auto owned = std::make_unique<ColliderRecord>();
  ColliderRecord* rec = owned.get();
  rec->collider = &c;
  rec->ref = &c;
  rec->trigger = c.is_trigger;
  // Camera-only counts for static scenery alone. On a body the collider becomes an ordinary part,
  // and on a zone the trigger flag wins.
  rec->camera_only = c.camera_only && !c.is_trigger && !body;
  rec->scale = c.transform().lossy_scale();
  rec->chain_version = chain_version(c.transform());
  records[&c] = std::move(owned);
  c.record_ = rec;
  if (!rec->trigger && body) {
    // The shape is left to build_body, which makes the shapes of all parts together and places
    // them in the body's frame.
    rec->body = body;
    body->parts.push_back(rec);
    body->dirty = true;
    any_dirty = true;
    return;
  }
  rec->shape = make_shape(*rec, false);
  rec->object = std::make_unique<btCollisionObject>();
  btCollisionObject& o = *rec->object;
  o.setCollisionShape(rec->shape.get());
  o.setWorldTransform(collider_pose(*rec));
  o.setUserIndex(kKindCollider);
  o.setUserPointer(rec);
  if (rec->trigger) {
    // The body a zone rides on is remembered so that update_zones can ignore that body and
    // fill_hit can name it.
    rec->owner = body;
    o.setCollisionFlags(o.getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE |
                        btCollisionObject::CF_STATIC_OBJECT);
    world.addCollisionObject(&o, kTriggerGroup, kTriggerMask);
    rec->list_index = triggers.size();
    triggers.push_back(rec);
  } else {
    o.setCollisionFlags(o.getCollisionFlags() | btCollisionObject::CF_STATIC_OBJECT);
    if (rec->camera_only)
      world.addCollisionObject(&o, kCameraGroup, kCameraMask);
    else
      world.addCollisionObject(&o, kStaticGroup, kStaticMask);
    // Sleeping static objects keep their bounds until code moves them.
    o.forceActivationState(ISLAND_SLEEPING);
    join_group(*rec);
  }
}

void PhysicsWorld::Impl::destroy_record(ColliderRecord& rec, bool report) {
  // Kept in a local because erasing the entry at the end frees rec. Exits are reported first,
  // while the record is still listed and linked to its collider.
  Collider* c = rec.collider;
  if (rec.trigger) {
    if (report) end_overlaps_of_zone(rec);
    swap_remove(triggers, &rec);
  } else if (rec.body) {
    if (report) end_overlaps_with(c);
    std::erase(rec.body->parts, &rec);
    rec.body->dirty = true;
    any_dirty = true;
  } else {
    leave_group(rec);
  }
  if (rec.object) world.removeCollisionObject(rec.object.get());
  c->record_ = nullptr;
  records.erase(c);  // frees rec
}

// Static colliders are grouped by the root of their transform tree, so sync can pass over a whole
// unmoved tree with one version compare instead of checking every collider in it.
void PhysicsWorld::Impl::join_group(ColliderRecord& rec) {
  const Transform* root = rec.collider->transform().root();
  StaticGroup*& g = group_of_root[root];
  if (!g) {
    groups.push_back(std::make_unique<StaticGroup>());
    g = groups.back().get();
    g->root = root;
    // A new group starts as up to date. That holds because a record takes its pose and chain
    // version when it is made, or in sync_record just before it changes groups.
    g->seen = root->tree_version();
  }
  rec.group = g;
  rec.list_index = g->members.size();
  g->members.push_back(&rec);
  ++static_count;
}

void PhysicsWorld::Impl::leave_group(ColliderRecord& rec) {
  StaticGroup* g = rec.group;
  if (!g) return;
  swap_remove(g->members, &rec);
  rec.group = nullptr;
  --static_count;
  // The last member takes the group with it, so g is gone after the erase below. A collider that
  // comes back to this root gets a fresh group.
  if (!g->members.empty()) return;
  group_of_root.erase(g->root);
  std::erase_if(groups, [&](const std::unique_ptr<StaticGroup>& p) { return p.get() == g; });
}

void PhysicsWorld::Impl::remove_from_bullet(PhysicsBody& b) {
  if (b.body && b.in_world) world.removeRigidBody(b.body.get());
  b.in_world = false;
}

void PhysicsWorld::Impl::destroy_body(PhysicsBody& b) {
  Rigidbody* rb = b.rb;
  // Exits are reported before anything is taken apart, so the handlers still see the body's
  // colliders with their records in place.
  end_overlaps_of_body(b);
  if (b.body) {
    // Saved so that a Rigidbody that is added again starts with the speed it had.
    rb->velocity_ = from_bt(b.body->getLinearVelocity());
    rb->angular_velocity_ = from_bt(b.body->getAngularVelocity());
  }
  remove_from_bullet(b);
  b.vehicle.reset();
  // Its colliders become static scenery (or ride on a body further up) if they stay enabled.
  for (ColliderRecord* part : b.parts) {
    // Copied out first, because erasing the record frees part.
    Collider* c = part->collider;
    c->record_ = nullptr;
    pending_colliders.emplace_back(c);
    records.erase(c);
  }
  b.parts.clear();
  for (ColliderRecord* z : triggers)
    if (z->owner == &b) z->owner = nullptr;
  for (WheelCollider* w : b.wheels) {
    w->body_ = nullptr;
    w->index_ = -1;
    pending_wheels.emplace_back(w);
  }
  b.wheels.clear();
  rb->body_ = nullptr;
  // Read before the swap: if b isn't the last body, the move into its slot already frees it. The
  // moved body gets its new index so that it can be removed the same way later.
  size_t i = b.list_index;
  bodies[i] = std::move(bodies.back());
  bodies[i]->list_index = i;
  bodies.pop_back();  // frees b
}

// Builds the Bullet body from scratch out of the Rigidbody's current fields and its parts. It is
// used for a new body and for each change that can't be patched in place: parts, wheels, mass,
// kinematic flag or centre of mass. Pointers to the old Bullet body or vehicle are invalid
// afterwards.
void PhysicsWorld::Impl::build_body(PhysicsBody& b) {
  Rigidbody& rb = *b.rb;
  btVector3 v = to_bt(rb.velocity_), w = to_bt(rb.angular_velocity_);
  // On a rebuild the running velocity is newer than the one stored in the component, so gaining or
  // losing a collider doesn't stop the body.
  if (b.body) {
    v = b.body->getLinearVelocity();
    w = b.body->getAngularVelocity();
  }
  // Torn down from the outside in: the vehicle points at the body and the body at the compound,
  // which points at the parts' shapes. All of it must be gone before make_shape replaces those
  // shapes below.
  remove_from_bullet(b);
  b.vehicle.reset();
  b.body.reset();
  b.compound.reset();

  // Shape: the parts in the body's frame.
  btTransform frame = body_frame(rb);
  btTransform inv = frame.inverse();
  btCollisionShape* shape = &b.empty_shape;
  for (ColliderRecord* part : b.parts) {
    part->scale = part->collider->transform().lossy_scale();
    part->shape = make_shape(*part, true);
    part->chain_version = chain_version(part->collider->transform());
  }
  // A single part that sits exactly on the body's frame is used directly, which spares the
  // compound. fill_hit relies on this: without a compound it takes part 0.
  if (b.parts.size() == 1 && near_identity(inv * collider_pose(*b.parts[0]))) {
    shape = b.parts[0]->shape.get();
  } else if (!b.parts.empty()) {
    b.compound = std::make_unique<btCompoundShape>(true, static_cast<int>(b.parts.size()));
    for (ColliderRecord* part : b.parts)
      b.compound->addChildShape(inv * collider_pose(*part), part->shape.get());
    shape = b.compound.get();
  }

  b.kinematic = rb.is_kinematic;
  // Bullet treats a mass of zero as immovable, so a dynamic body gets at least 0.001. Only a
  // kinematic one is given zero on purpose.
  b.mass = std::max(rb.mass, 1e-3f);
  b.center_of_mass = rb.center_of_mass;
  float mass = b.kinematic ? 0.0f : b.mass;
  btVector3 inertia(0, 0, 0);
  if (mass > 0 && shape != &b.empty_shape) shape->calculateLocalInertia(mass, inertia);
  // With no colliders, or a shape that yields no inertia, Bullet would not let the body turn at
  // all. A tenth of the mass on each axis stands in, so 20 gives (2, 2, 2).
  if (mass > 0 && inertia.isZero()) inertia = btVector3(1, 1, 1) * mass * 0.1f;
  b.motion.pose = frame;
  btRigidBody::btRigidBodyConstructionInfo ci(mass, b.kinematic ? &b.motion : nullptr, shape,
                                              inertia);
  ci.m_startWorldTransform = frame;
  b.body = std::make_unique<btRigidBody>(ci);
  btRigidBody& body = *b.body;
  body.setUserIndex(kKindBody);
  body.setUserPointer(&b);
  if (b.kinematic) {
    body.setCollisionFlags(body.getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
    body.setActivationState(DISABLE_DEACTIVATION);
    world.addRigidBody(&body, kKinematicGroup, kKinematicMask);
  } else {
    world.addRigidBody(&body, kDynamicGroup, kDynamicMask);
  }
  b.in_world = true;
  b.gravity = !rb.use_gravity;  // forces apply_settings to set it
  // These differ from any ordinary setting, so apply_settings finds them changed and writes
  // damping and axis factors into the new body.
  b.drag = b.angular_drag = -1;
  b.constraints = -1;
  apply_settings(b);
  if (!b.kinematic) {
    // Set after apply_settings, when the factors are known, so that the carried-over speed can't
    // bring motion back on a frozen axis.
    body.setLinearVelocity(v * body.getLinearFactor());
    body.setAngularVelocity(w * body.getAngularFactor());
  }
  b.chain_version = chain_version(rb.transform());

  // Wheels: a raycast vehicle on this body.
  if (!b.wheels.empty() && !b.kinematic) build_vehicle(b, inv);
  b.dirty = false;
}

void PhysicsWorld::Impl::build_vehicle(PhysicsBody& b, const btTransform& inv_frame) {
  // Keep the wheels in hierarchy order, whatever order they were enabled in.
  std::vector<WheelCollider*> ordered;
  // A wheel's position in this list is its index in the Bullet vehicle and in the raycaster's
  // hits, so the order must not change until the next rebuild.
  for (WheelCollider* w : b.rb->game_object().get_components_in_children<WheelCollider>())
    if (std::find(b.wheels.begin(), b.wheels.end(), w) != b.wheels.end()) ordered.push_back(w);
  b.wheels = ordered;
  b.raycaster.world = &world;
  b.raycaster.self = b.body.get();
  btRaycastVehicle::btVehicleTuning tuning;
  b.vehicle = std::make_unique<btRaycastVehicle>(tuning, b.body.get(), &b.raycaster);
  b.vehicle->setCoordinateSystem(0, 1, 2);
  float chassis_mass = b.mass;
  for (size_t i = 0; i < b.wheels.size(); ++i) {
    WheelCollider& wc = *b.wheels[i];
    const Transform& t = wc.transform();
    btVector3 top = inv_frame * to_bt(t.position() + t.rotation() * wc.center);
    float travel = std::max(wc.suspension_distance, 0.01f);
    float target = std::clamp(wc.target_position, 0.0f, 1.0f);
    // The target position splits the travel between spring length and free play. With travel 0.3
    // and target 0.5 the rest length is 0.15 and the allowed travel 15 cm. At target 0 the rest
    // length is the full 0.3, and the 2 % floor leaves 0.6 cm of travel instead of none.
    float rest = travel * (1.0f - target);
    // Bullet's spring and damper are per kilogram of chassis.
    tuning.m_suspensionStiffness = wc.suspension_spring / chassis_mass;
    tuning.m_suspensionDamping = wc.suspension_damper / chassis_mass;
    tuning.m_suspensionCompression = wc.suspension_damper / chassis_mass;
    tuning.m_maxSuspensionTravelCm = std::max(travel * target, 0.02f * travel) * 100.0f;
    tuning.m_frictionSlip = wc.friction;
    tuning.m_maxSuspensionForce = 1e9f;
    btWheelInfo& info =
        b.vehicle->addWheel(top, btVector3(0, -1, 0), kWheelAxle, std::max(rest, 0.001f),
                            std::max(wc.radius, 0.01f), tuning, top.z() > 0);
    info.m_rollInfluence = wc.roll_influence;
    wc.index_ = static_cast<int>(i);
  }
  b.vehicle->resetSuspension();
  // A sleeping chassis would not respond to motor torque or steering, so a body with wheels is
  // kept awake.
  b.body->setActivationState(DISABLE_DEACTIVATION);
}

void PhysicsWorld::Impl::apply_settings(PhysicsBody& b) {
  Rigidbody& rb = *b.rb;
  // The mass is compared after the same floor that build_body applies. Comparing the raw value
  // would make a body with mass 0 differ from its stored 0.001 on every sync and be rebuilt each
  // time.
  if (rb.is_kinematic != b.kinematic || std::max(rb.mass, 1e-3f) != b.mass ||
      !(rb.center_of_mass == b.center_of_mass)) {
    b.dirty = true;  // rebuilt below
    any_dirty = true;
    return;
  }
  btRigidBody& body = *b.body;
  if (rb.use_gravity != b.gravity) {
    b.gravity = rb.use_gravity;
    if (!b.kinematic) {
      body.setFlags(b.gravity ? body.getFlags() & ~BT_DISABLE_WORLD_GRAVITY
                              : body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
      body.setGravity(b.gravity ? world.getGravity() : btVector3(0, 0, 0));
      body.activate();
    }
  }
  // A drag of 0.5 gives a damping of 1 - e^-0.5, about 0.39, so after one second some 61 % of the
  // speed is left, whatever the step length. Negative drag counts as none.
  if (rb.drag != b.drag || rb.angular_drag != b.angular_drag) {
    b.drag = rb.drag;
    b.angular_drag = rb.angular_drag;
    // Bullet damps by (1 - d)^dt; a drag of k per second is (1 - d) = e^-k.
    body.setDamping(1.0f - std::exp(-std::max(rb.drag, 0.0f)),
                    1.0f - std::exp(-std::max(rb.angular_drag, 0.0f)));
  }
  if (rb.constraints != b.constraints) {
    b.constraints = rb.constraints;
    int c = rb.constraints;
    // A set bit turns into a factor of 0 on its axis. Freezing position Y gives (1, 0, 1), and a
    // velocity of (3, 5, 0) becomes (3, 0, 0).
    btVector3 lin(c & Rigidbody::FreezePositionX ? 0 : 1, c & Rigidbody::FreezePositionY ? 0 : 1,
                  c & Rigidbody::FreezePositionZ ? 0 : 1);
    btVector3 ang(c & Rigidbody::FreezeRotationX ? 0 : 1, c & Rigidbody::FreezeRotationY ? 0 : 1,
                  c & Rigidbody::FreezeRotationZ ? 0 : 1);
    body.setLinearFactor(lin);
    body.setAngularFactor(ang);
    // A frozen axis stops at once, not only against new forces.
    body.setLinearVelocity(body.getLinearVelocity() * lin);
    body.setAngularVelocity(body.getAngularVelocity() * ang);
    body.activate();
  }
}

// --- each step ---------------------------------------------------------------------------

void PhysicsWorld::sync_transforms() {
  ++early_syncs_;
  impl_->sync(0.0f);
}
void PhysicsWorld::flush_pending() {
  impl_->flush();
}

void PhysicsWorld::Impl::sync_for_query() {
  bool moves_waiting = false;
  for (auto& bp : bodies) {
    PhysicsBody& b = *bp;
    if (!b.body || b.dirty) continue;
    // Settings are compared before the test below, because a changed mass or centre of mass marks
    // the body dirty and must lead to a full sync.
    apply_settings(b);
    moves_waiting |= b.has_move_position || b.has_move_rotation;
  }
  if (!moves_waiting && !any_dirty && pending_bodies.empty() && pending_colliders.empty() &&
      pending_wheels.empty() && self.runtime_.transform_changes() == synced_at_changes)
    return;
  sync(0.0f);
}

void PhysicsWorld::Impl::sync(float dt) {
  // Read before the work starts, so that a transform moved by an exit handler during the flush
  // counts as new and the next query syncs again.
  synced_at_changes = self.runtime_.transform_changes();
  // Ahead of the flush, so that a body found to need a rebuild here gets it in this same sync.
  for (auto& bp : bodies)
    if (bp->body && !bp->dirty) apply_settings(*bp);
  flush();
  for (auto& bp : bodies) {
    PhysicsBody& b = *bp;
    if (!b.body || b.dirty) continue;
    Rigidbody& rb = *b.rb;
    btRigidBody& body = *b.body;
    // Where the step starts, as drawn: a kinematic body is carried from where Bullet has it to
    // where code put it; a dynamic one starts where its object is (a teleport snaps).
    if (b.kinematic) {
      const btTransform& f = body.getWorldTransform();
      b.step_from_rotation = normalize(from_bt(f.getRotation()));
      b.step_from_position = from_bt(f.getOrigin()) - b.step_from_rotation * rb.center_of_mass;
    } else {
      b.step_from_position = rb.transform().position();
      b.step_from_rotation = rb.transform().rotation();
    }
    uint64_t cv = chain_version(rb.transform());
    bool teleport = false;
    btTransform pose;
    // write_back and build_body store the version after their own work, so a difference means that
    // other code moved the object or one of its parents.
    if (cv != b.chain_version) {
      pose = body_frame(rb);
      teleport = true;
      b.chain_version = cv;
    }
    if (b.has_move_position || b.has_move_rotation) {
      if (!teleport) pose = body.getWorldTransform();
      if (b.has_move_position)
        pose.setOrigin(to_bt(b.move_position + from_bt(pose.getRotation()) * rb.center_of_mass));
      if (b.has_move_rotation) {
        // The turn is about the object's origin, not the centre of mass. With the origin at zero
        // and the centre of mass at (0, 0, 1), a quarter turn about Y takes the centre to (1, 0,
        // 0) while the origin stays where it was.
        btVector3 obj_origin =
            pose.getOrigin() - quatRotate(pose.getRotation(), to_bt(rb.center_of_mass));
        pose.setRotation(to_bt(b.move_rotation));
        pose.setOrigin(obj_origin + quatRotate(pose.getRotation(), to_bt(rb.center_of_mass)));
      }
      b.has_move_position = b.has_move_rotation = false;
      teleport = true;
      // The object's transform doesn't know of this move yet. A kinematic body is not written back
      // otherwise, so the flag asks write_back to do it.
      b.moved_by_code = b.kinematic;
    }
    if (teleport) {
      if (b.kinematic) {
        b.motion.pose = pose;  // Bullet carries the body there over the step
        body.setWorldTransform(pose);
      } else {
        body.setWorldTransform(pose);
        body.setInterpolationWorldTransform(pose);
        body.setCenterOfMassTransform(pose);
        body.activate(true);
        if (b.vehicle) b.vehicle->resetSuspension();
      }
      world.updateSingleAabb(&body);
    }
    // Syncs made for a query pass a dt of 0 and must not push the wheels.
    if (b.vehicle && dt > 0) {
      for (size_t i = 0; i < b.wheels.size(); ++i) {
        const WheelCollider& wc = *b.wheels[i];
        float r = std::max(wc.radius, 0.01f);
        int wi = static_cast<int>(i);
        // Torque over radius is the force at the rim: 100 on a wheel of radius 0.5 gives 200. A
        // brake torque of 500 at radius 0.25 gives 2000, or an impulse of 40 for a step of 0.02.
        b.vehicle->applyEngineForce(wc.motor_torque / r, wi);
        // Bullet brakes with an impulse per step.
        b.vehicle->setBrake(std::max(wc.brake_torque, 0.0f) / r * dt, wi);
        b.vehicle->setSteeringValue(kSteerSign * wc.steer_angle * kDeg2Rad, wi);
      }
      // The wheels push before the step rather than after it (as a Bullet action would): the
      // same physics, but the velocity read between steps is the one the body really moved at.
      b.raycaster.hits.clear();  // one per wheel, in wheel order
      b.vehicle->updateVehicle(dt);
    }
  }
  // Collected first and moved afterwards, because leaving and joining groups changes the very
  // lists this loop walks.
  std::vector<ColliderRecord*> moved_trees;
  for (auto& gp : groups) {
    StaticGroup& group = *gp;
    uint64_t tv = group.root->tree_version();
    if (tv == group.seen) continue;
    group.seen = tv;
    for (ColliderRecord* rec : group.members) {
      sync_record(*rec);
      if (rec->collider->transform().root() != group.root) moved_trees.push_back(rec);
    }
  }
  // Re-parented into another tree: follow it there.
  for (ColliderRecord* rec : moved_trees) {
    leave_group(*rec);
    join_group(*rec);
  }
  for (ColliderRecord* rec : triggers) sync_record(*rec);
}

// Brings a zone or a static collider up to date with its transform. The chain version covers the
// parents too, so an unchanged one ends the work at once. Records that are parts of a body never
// come here, as they have no collision object.
void PhysicsWorld::Impl::sync_record(ColliderRecord& rec) {
  const Transform& t = rec.collider->transform();
  uint64_t cv = chain_version(t);
  if (cv == rec.chain_version) return;
  rec.chain_version = cv;
  Vec3 s = t.lossy_scale();
  // A new scale needs a new shape. The object is taken out of the world while shapes are swapped,
  // so that no cached contact still refers to the old one, and then goes back in with the same
  // groups as in create_record.
  if (!(s == rec.scale)) {
    rec.scale = s;
    world.removeCollisionObject(rec.object.get());
    rec.shape = make_shape(rec, false);
    rec.object->setCollisionShape(rec.shape.get());
    rec.object->setWorldTransform(collider_pose(rec));
    if (rec.trigger) {
      world.addCollisionObject(rec.object.get(), kTriggerGroup, kTriggerMask);
    } else {
      if (rec.camera_only)
        world.addCollisionObject(rec.object.get(), kCameraGroup, kCameraMask);
      else
        world.addCollisionObject(rec.object.get(), kStaticGroup, kStaticMask);
      rec.object->forceActivationState(ISLAND_SLEEPING);
    }
    return;
  }
  rec.object->setWorldTransform(collider_pose(rec));
  world.updateSingleAabb(rec.object.get());
}

void PhysicsWorld::Impl::write_back(float dt) {
  for (auto& bp : bodies) {
    PhysicsBody& b = *bp;
    if (!b.body || b.dirty) continue;
    btRigidBody& body = *b.body;
    Rigidbody& rb = *b.rb;
    // Sleeping bodies are skipped: their transforms are already right, and writing them again
    // would only mark them as changed.
    if ((!b.kinematic && body.isActive()) || b.moved_by_code) {
      const btTransform& f = b.kinematic ? b.motion.pose : body.getWorldTransform();
      Quat r = normalize(from_bt(f.getRotation()));
      Vec3 p = from_bt(f.getOrigin()) - r * rb.center_of_mass;
      rb.transform().set_position_and_rotation(p, r);
      if (dt > 0) rb.transform().record_step(b.step_from_position, b.step_from_rotation);
      // Taken after our own write, or the next sync would take the simulated motion for a
      // teleport.
      b.chain_version = chain_version(rb.transform());
      b.moved_by_code = false;
    }
    if (!b.vehicle) continue;
    for (size_t i = 0; i < b.wheels.size(); ++i) {
      WheelCollider& wc = *b.wheels[i];
      int wi = static_cast<int>(i);
      btWheelInfo& info = b.vehicle->getWheelInfo(wi);
      wc.grounded_ = info.m_raycastInfo.m_isInContact;
      wc.contact_point_ = from_bt(info.m_raycastInfo.m_contactPointWS);
      wc.ground_ = nullptr;
      // Bullet's own record of the ground is a stand-in fixed body; the raycaster keeps what
      // each wheel's ray met.
      const btCollisionObject* ground =
          i < b.raycaster.hits.size() ? b.raycaster.hits[i] : nullptr;
      // The user index tells what the pointer is, a static collider's record or a whole body, so
      // it must be tested before the cast. For a body the wheel reports its primary collider.
      if (wc.grounded_ && ground) {
        if (ground->getUserIndex() == kKindCollider)
          wc.ground_ = static_cast<ColliderRecord*>(ground->getUserPointer())->collider;
        else if (ground->getUserIndex() == kKindBody)
          wc.ground_ = static_cast<PhysicsBody*>(ground->getUserPointer())->primary();
      }
      // Bullet keeps the last step's turn, already damped by 0.99 when airborne.
      float turn = dt > 0 ? info.m_deltaRotation / 0.99f / dt : 0.0f;
      // Radians per second to turns per minute. A turn of 0.198 in a step of 0.02 is 0.2 after
      // undoing the 0.99, so 10 rad/s or about 95.5 rpm.
      wc.rpm_ = turn * 60.0f / (2.0f * kPi);
      b.vehicle->updateWheelTransform(wi, false);
      const btTransform& wt = b.vehicle->getWheelTransformWS(wi);
      wc.pose_position_ = from_bt(wt.getOrigin());
      wc.pose_rotation_ = normalize(from_bt(wt.getRotation()) * kWheelModelFix);
    }
  }
}

// The order matters: changes from code go in, Bullet steps, the results go out to the transforms,
// and only then do trigger handlers run, so they see this step's poses. With zero substeps Bullet
// advances by exactly dt, without saving up time of its own.
void PhysicsWorld::fixed_step(float dt) {
  Impl& m = *impl_;
  m.sync(dt);
  if (dt > 0) m.world.stepSimulation(dt, 0, dt);
  m.write_back(dt);
  m.update_zones();
}

// --- ray casts ---------------------------------------------------------------------------

bool PhysicsWorld::raycast(Vec3 origin, Vec3 direction, float max_distance, RaycastHit& hit) const {
  return raycast(origin, direction, max_distance, hit, impl_->settings.queries_hit_triggers);
}

bool PhysicsWorld::raycast(Vec3 origin, Vec3 direction, float max_distance, RaycastHit& hit,
                           bool hit_triggers) const {
  hit = {};
  Vec3 d = normalize(direction);
  // Written as a negated test so that a NaN distance is refused along with zero and negative ones.
  if (d == Vec3{} || !(max_distance > 0)) return false;
  // Keeps the end point finite when the caller passes infinity. The hit distance below is scaled
  // by this capped value, so the two must stay the same.
  max_distance = std::min(max_distance, 1e6f);
  ++early_syncs_;
  // Brings moved objects and queued components into Bullet first, so the ray meets the scene as
  // code has left it. It costs little if nothing has changed.
  impl_->sync_for_query();
  btVector3 from = to_bt(origin), to = to_bt(origin + d * max_distance);
  ClosestRay cb(from, to);
  cb.m_collisionFilterGroup = kQueryGroup;
  cb.m_collisionFilterMask =
      kStaticGroup | kDynamicGroup | kKinematicGroup | (hit_triggers ? kTriggerGroup : 0);
  impl_->world.rayTest(from, to, cb);
  if (!cb.hasHit()) return false;
  return fill_hit(cb.m_collisionObject, cb.child, cb.m_hitPointWorld, cb.m_hitNormalWorld,
                  cb.m_closestHitFraction, max_distance, hit);
}

bool fill_hit(const btCollisionObject* o, int child, const btVector3& point,
              const btVector3& normal, btScalar fraction, float max_distance, RaycastHit& hit) {
  if (o->getUserIndex() == kKindCollider) {
    auto* rec = static_cast<ColliderRecord*>(o->getUserPointer());
    hit.collider = rec->collider;
    hit.rigidbody = rec->owner ? rec->owner->rb : nullptr;
  } else if (o->getUserIndex() == kKindBody) {
    auto* b = static_cast<PhysicsBody*>(o->getUserPointer());
    hit.rigidbody = b->rb;
    // Compound children are added in the order of parts, so the child index picks the collider
    // that was hit.
    size_t i = b->compound && child >= 0 ? static_cast<size_t>(child) : 0;
    if (i < b->parts.size()) hit.collider = b->parts[i]->collider;
  }
  if (!hit.collider) return false;
  hit.object = &hit.collider->game_object();
  hit.point = from_bt(point);
  hit.normal = normalize(from_bt(normal));
  // The fraction runs from 0 at the origin to 1 at the far end: 0.25 of a 40 unit ray is a
  // distance of 10.
  hit.distance = fraction * max_distance;
  return true;
}

bool Physics::raycast(Vec3 origin, Vec3 direction, float max_distance, RaycastHit& hit) {
  // Cleared first, so a caller finds no stale hit when there is no runtime or no physics world.
  hit = {};
  if (!Runtime::has_current()) return false;
  PhysicsWorld* w = Runtime::current().system<PhysicsWorld>();
  return w && w->raycast(origin, direction, max_distance, hit);
}

}  // namespace engine
