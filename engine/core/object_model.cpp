// Transform, GameObject and Component: the object tree and the parts of the lifecycle that
// belong to one object. The runtime does the ordering across objects.
#include <algorithm>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/runtime.h"

namespace engine {

// --- Transform ---------------------------------------------------------------------------

void Transform::changed() {
  // Only this transform's own version_ rises, not its children's, although their world poses move
  // with it; the root's tree_version_ rises too, so one number shows a change anywhere in the
  // tree.
  ++version_;
  owner_.runtime().note_transform_change();
  Transform* r = this;
  while (r->parent_) r = r->parent_;
  ++r->tree_version_;
}
uint64_t Transform::tree_version() const {
  const Transform* r = this;
  while (r->parent_) r = r->parent_;
  return r->tree_version_;
}

void Transform::set_local_position(Vec3 p) {
  local_position_ = p;
  changed();
}
void Transform::set_local_rotation(Quat q) {
  // The inverse used throughout this file is just the conjugate, which undoes a rotation only at
  // unit length, so the stored value is normalized here.
  local_rotation_ = normalize(q);
  changed();
}
void Transform::restore_local_rotation(Quat q) {
  // Stored exactly as given, without the rounding a second normalize could add, so the caller must
  // pass a unit rotation.
  local_rotation_ = q;
  changed();
}
void Transform::set_local_scale(Vec3 s) {
  local_scale_ = s;
  changed();
}

Vec3 Transform::position() const {
  return parent_ ? parent_->transform_point(local_position_) : local_position_;
}
Quat Transform::rotation() const {
  return parent_ ? parent_->rotation() * local_rotation_ : local_rotation_;
}
Vec3 Transform::lossy_scale() const {
  // The scales are multiplied axis by axis up the chain and the rotations between them are
  // ignored, so under a rotated parent with uneven scale the result is only approximate.
  return parent_ ? scale(parent_->lossy_scale(), local_scale_) : local_scale_;
}
void Transform::set_position(Vec3 p) {
  set_local_position(parent_ ? parent_->inverse_transform_point(p) : p);
}
void Transform::set_rotation(Quat q) {
  set_local_rotation(parent_ ? parent_->rotation().inverse() * q : q);
}
void Transform::set_position_and_rotation(Vec3 p, Quat q) {
  set_position(p);
  set_rotation(q);
}

Vec3 Transform::transform_point(Vec3 local) const {
  // Scale first, then rotate, then shift: at position (1, 0, 0) with scale 2 and no rotation,
  // local (3, 0, 0) becomes (7, 0, 0).
  return position() + rotation() * scale(lossy_scale(), local);
}
Vec3 Transform::inverse_transform_point(Vec3 world) const {
  // Undoes transform_point in reverse order: shift back, rotate back, then divide by the scale, so
  // (7, 0, 0) in that example gives (7 - 1) / 2 = 3 again.
  Vec3 d = rotation().inverse() * (world - position());
  Vec3 s = lossy_scale();
  // An axis scaled to zero has lost its local coordinate, so 0 is returned for it instead of an
  // infinity or NaN that would spread into stored positions.
  auto safe = [](float v, float k) { return k == 0.0f ? 0.0f : v / k; };
  return {safe(d.x, s.x), safe(d.y, s.y), safe(d.z, s.z)};
}

void Transform::look_at(Vec3 target, Vec3 up) {
  Vec3 d = target - position();
  // A target at this very position gives no direction to look in, so the rotation stays as it is.
  if (length_squared(d) > 0) set_rotation(Quat::look_rotation(d, up));
}

void Transform::set_parent(Transform* parent, bool keep_world) {
  if (parent == parent_ || parent == this) return;
  if (parent && parent->is_child_of(*this)) return;  // would make a cycle
  // The world pose and the active state come from the parent chain, so they must be read before
  // parent_ is changed below.
  Vec3 wp = position();
  Quat wr = rotation();
  bool was_active = owner_.active_in_hierarchy();
  Runtime& rt = owner_.runtime();
  changed();  // the tree it leaves changes too
  if (parent_) {
    auto& sib = parent_->children_;
    sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
  } else {
    rt.detach_root(owner_);
  }
  parent_ = parent;
  if (parent_)
    parent_->children_.push_back(this);
  else
    rt.attach_root(owner_);
  // Position and rotation are worked out again relative to the new parent, but local_scale_ is
  // left alone, so the world scale may change. Without keep_world the local values stay and the
  // object moves with its new parent.
  if (keep_world) {
    set_position(wp);
    set_rotation(wr);
  }
  // The earlier call reached the root of the old tree; this one, made with the new parent_ in
  // place, reaches the root of the tree it joins, even when keep_world is false.
  changed();
  rt.mark_order_dirty();
  rt.on_object_activation_changed(owner_, was_active);
}

int Transform::sibling_index() const {
  if (parent_) {
    auto it = std::find(parent_->children_.begin(), parent_->children_.end(), this);
    return static_cast<int>(it - parent_->children_.begin());
  }
  const auto& roots = owner_.runtime().roots();
  auto it = std::find(roots.begin(), roots.end(), &owner_);
  return it == roots.end() ? -1 : static_cast<int>(it - roots.begin());
}

void Transform::set_sibling_index(int index) {
  if (!parent_) {
    owner_.runtime().set_root_index(owner_, index);
    return;
  }
  auto& sib = parent_->children_;
  sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
  // The index counts places among the other siblings, since this one is already taken out: with
  // three children, 5 becomes 2, the end of the list.
  index = std::clamp(index, 0, static_cast<int>(sib.size()));
  sib.insert(sib.begin() + index, this);
  owner_.runtime().mark_order_dirty();
}

Transform* Transform::find(std::string_view path) const {
  const Transform* cur = this;
  while (!path.empty()) {
    auto slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    // Empty parts are skipped, so "/a//b/" finds the same object as "a/b", and an empty path gives
    // this transform itself.
    if (part.empty()) continue;
    const Transform* next = nullptr;
    for (Transform* c : cur->children_)
      if (!c->owner_.destroyed() && c->owner_.name() == part) {
        // The first living child with the name is taken for good: if the rest of the path is not
        // under it, a later sibling of the same name is not tried.
        next = c;
        break;
      }
    if (!next) return nullptr;
    cur = next;
  }
  return const_cast<Transform*>(cur);
}

Transform* Transform::root() {
  Transform* t = this;
  while (t->parent_) t = t->parent_;
  return t;
}

bool Transform::is_child_of(const Transform& other) const {
  // The walk starts at this transform, so it counts as a child of itself.
  for (const Transform* t = this; t; t = t->parent_)
    if (t == &other) return true;
  return false;
}

// --- GameObject --------------------------------------------------------------------------

GameObject::GameObject(Runtime& runtime, std::string name)
    : runtime_(runtime), name_(std::move(name)) {}

GameObject::~GameObject() = default;  // here, where PooledTree is complete

void GameObject::set_tag(std::string t) {
  if (t == tag_) return;
  tag_ = std::move(t);
  runtime_.note_index_change(*this);  // the tag index
}

bool GameObject::active_in_hierarchy() const {
  if (destroyed_) return false;
  for (const Transform* t = &transform_; t; t = t->parent())
    if (!t->game_object().active_self_) return false;
  return true;
}

void GameObject::set_active(bool active) {
  if (active == active_self_ || destroyed_) return;
  // Read before the flag changes, because the runtime is handed the old state; under an inactive
  // parent it is false both before and after.
  bool was = active_in_hierarchy();
  active_self_ = active;
  runtime_.on_object_activation_changed(*this, was);
}

void GameObject::dont_destroy_on_load() {
  // Only a root survives on its own: mark the root, as players of other engines expect.
  GameObject& root = transform_.root()->game_object();
  root.persistent_ = true;
}

std::string GameObject::path() const {
  std::string p;
  for (const Transform* t = &transform_; t; t = t->parent()) p = "/" + t->game_object().name_ + p;
  return p;
}

Component* GameObject::add_component(std::unique_ptr<Component> c) {
  Component* raw = c.get();
  // The owner and the place in the list are set before the runtime is told, so its handler gets a
  // component that already belongs to this object.
  raw->owner_ = this;
  components_.push_back(std::move(c));
  runtime_.on_component_added(*raw);
  return raw;
}

void GameObject::set_component_index(Component& c, int index) {
  auto it = std::find_if(components_.begin(), components_.end(),
                         [&](const auto& p) { return p.get() == &c; });
  if (it == components_.end()) return;
  // The pointer is moved out first, as erasing the slot while it still owned the component would
  // delete it; the component itself keeps its address.
  std::unique_ptr<Component> held = std::move(*it);
  components_.erase(it);
  index = std::clamp(index, 0, static_cast<int>(components_.size()));
  components_.insert(components_.begin() + index, std::move(held));
}

bool GameObject::is_dead(const Component& c) { return c.destroyed_; }

// --- Component ---------------------------------------------------------------------------

void Component::set_enabled(bool e) {
  if (e == enabled_) return;
  enabled_ = e;
  runtime().on_component_enabled_changed(*this);
}

bool Component::is_active_and_enabled() const {
  return enabled_ && !destroyed_ && owner_->active_in_hierarchy();
}

void Component::invoke(std::string_view method, double delay) {
  runtime().schedule_invoke(*this, method, delay, -1);
}
void Component::invoke_repeating(std::string_view method, double delay, double rate) {
  runtime().schedule_invoke(*this, method, delay, rate);
}
void Component::cancel_invoke(std::string_view method) { runtime().cancel_invokes(*this, method); }
void Component::cancel_invoke() { runtime().cancel_invokes(*this, std::nullopt); }
bool Component::is_invoking(std::string_view method) const {
  return runtime().has_invoke(*this, method);
}
bool Component::is_invoking() const { return runtime().has_invoke(*this, std::nullopt); }

RoutineHandle Component::start_routine(Routine routine) {
  return runtime().start_routine(*this, std::move(routine));
}
void Component::stop_routine(RoutineHandle handle) { runtime().stop_routine(handle); }
void Component::stop_all_routines() { runtime().stop_routines(*this); }

}  // namespace engine

// --- smooth frames -------------------------------------------------------------------------

namespace engine {

void Transform::record_step(Vec3 previous_position, Quat previous_rotation) {
  // Made at the first recorded step, so a transform that is never stepped carries only a null
  // pointer.
  if (!stepped_) stepped_ = std::make_unique<SteppedPose>();
  stepped_->previous_position = previous_position;
  stepped_->previous_rotation = previous_rotation;
  // Call this after the step has written its new pose: any later setter call raises version_, and
  // the mismatch makes drawn_between_steps refuse to blend.
  stepped_->version = version_;
  stepped_->step_time = owner_.runtime().time().fixed_time;
}

bool Transform::drawn_between_steps(Pose& drawn) const {
  if (!stepped_) return false;
  const TimeState& time = owner_.runtime().time();
  // Only the pose written by the latest step blends: a body that has come to rest, or one that
  // code has moved since (a teleport), is drawn where it is.
  if (stepped_->step_time != time.fixed_time || stepped_->version != version_) return false;
  const double dt = time.fixed_delta_time;
  // The share of a step passed since the last one: with fixed_time 1.00, time 1.015 and a step of
  // 0.02, alpha is 0.75. A step length of zero gives 1, the current pose.
  const float alpha = dt > 0 ? static_cast<float>((time.time - time.fixed_time) / dt) : 1.0f;
  // Both ends must be in world space, so record_step has to be given the previous world pose; lerp
  // and slerp clamp alpha, so drawing never runs past the current pose.
  drawn.position = lerp(stepped_->previous_position, position(), alpha);
  drawn.rotation = slerp(stepped_->previous_rotation, rotation(), alpha);
  return true;
}

bool Transform::render_offset(Pose& offset, bool include_ancestors) const {
  // The nearest transform with a blended pose wins, starting with this one; its offset then
  // carries everything below it, and ancestors further up are not looked at.
  for (const Transform* t = this; t; t = include_ancestors ? t->parent_ : nullptr) {
    Pose drawn;
    if (!t->drawn_between_steps(drawn)) continue;
    // offset * real = drawn, as a rigid move: rotate about the real position, then shift.
    const Quat real_rotation = t->rotation();
    offset.rotation = normalize(drawn.rotation * real_rotation.inverse());
    // Chosen so that applying the offset to the real position gives offset.rotation * position +
    // offset.position, which is the drawn position.
    offset.position = drawn.position - offset.rotation * t->position();
    return true;
  }
  // The offset has not been written to on this path.
  return false;
}

Transform::Pose Transform::render_pose() const {
  Pose offset;
  if (!render_offset(offset)) return {position(), rotation()};
  // Applies the same rigid move to this transform's own pose, so a child keeps its place relative
  // to the blended ancestor.
  return {offset.position + offset.rotation * position(), normalize(offset.rotation * rotation())};
}

}  // namespace engine
