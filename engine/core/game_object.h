#pragma once
// GameObject and Transform: the scene tree. An object has a name, a tag, an active flag, a
// transform with parent and ordered children, and its components. Active in hierarchy means its
// own flag and every ancestor's are set.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/object.h"

namespace engine {

class Component;
class GameObject;
class ObjectPool;
class Runtime;
struct PooledTree;

class Transform {
 public:
  explicit Transform(GameObject& owner) : owner_(owner) {}

  GameObject& game_object() const { return owner_; }

  Vec3 local_position() const { return local_position_; }
  Quat local_rotation() const { return local_rotation_; }
  Vec3 local_scale() const { return local_scale_; }
  void set_local_position(Vec3 p);
  void set_local_rotation(Quat q);
  // Puts back a rotation this transform held before, bit for bit (set_local_rotation would
  // normalize it once more, changing its last bits): the editor's undo.
  void restore_local_rotation(Quat q);
  void set_local_scale(Vec3 s);

  Vec3 position() const;
  Quat rotation() const;
  Vec3 lossy_scale() const;
  void set_position(Vec3 p);
  void set_rotation(Quat q);
  void set_position_and_rotation(Vec3 p, Quat q);
  Vec3 euler_angles() const { return rotation().euler_angles(); }
  void set_euler_angles(Vec3 e) { set_rotation(Quat::euler(e)); }
  Vec3 local_euler_angles() const { return local_rotation_.euler_angles(); }
  void set_local_euler_angles(Vec3 e) { set_local_rotation(Quat::euler(e)); }

  Vec3 forward() const { return rotation() * Vec3::forward(); }
  Vec3 right() const { return rotation() * Vec3::right(); }
  Vec3 up() const { return rotation() * Vec3::up(); }

  Vec3 transform_point(Vec3 local) const;
  Vec3 inverse_transform_point(Vec3 world) const;
  Vec3 transform_direction(Vec3 local) const { return rotation() * local; }
  Vec3 inverse_transform_direction(Vec3 world) const { return rotation().inverse() * world; }

  void translate(Vec3 delta_world) { set_position(position() + delta_world); }
  // Rotates by Euler angles (degrees) about the object's own axes.
  void rotate(Vec3 euler_deg) { set_local_rotation(local_rotation_ * Quat::euler(euler_deg)); }
  void look_at(Vec3 target, Vec3 up = Vec3::up());

  Transform* parent() const { return parent_; }
  // Re-parents; keep_world keeps the world pose, otherwise the local values stay.
  void set_parent(Transform* parent, bool keep_world = true);
  const std::vector<Transform*>& children() const { return children_; }
  int child_count() const { return static_cast<int>(children_.size()); }
  Transform* child(int i) const { return children_.at(static_cast<size_t>(i)); }
  int sibling_index() const;
  void set_sibling_index(int index);
  // Child by name, or by a path of names separated by '/'.
  Transform* find(std::string_view path) const;
  Transform* root();
  bool is_child_of(const Transform& other) const;

  // Bumped on every change of this transform (not of its ancestors): lets physics notice code
  // that moves a body by hand.
  uint64_t version() const { return version_; }
  // Bumped on every change of any transform in this one's whole tree (counted at its root):
  // lets physics pass over trees of scenery that nothing has moved.
  uint64_t tree_version() const;

  // Smooth frames. Systems that move objects in fixed steps (physics, navigation agents) call
  // record_step after writing the step's world pose, with the pose the object had before it.
  // render_pose() is what the renderer and the cameras show: the last two step poses blended
  // by the time left over since the last step, so a 60 Hz frame over 50 Hz steps never repeats
  // a pose. Anything else (an object at rest, moved by code since the step, or a child of such
  // a body) shows its own pose; children of a stepped body are carried with its blended pose.
  void record_step(Vec3 previous_position, Quat previous_rotation);
  struct Pose {
    Vec3 position;
    Quat rotation;
  };
  Pose render_pose() const;
  // The rigid move from the real pose to the drawn one of this object's nearest stepped
  // ancestor (itself included, or only itself); false when the object is drawn where it is.
  bool render_offset(Pose& from_real_to_drawn, bool include_ancestors = true) const;

 private:
  friend class Runtime;
  void changed();  // bumps version_ and the root's tree count
  struct SteppedPose {
    Vec3 previous_position;
    Quat previous_rotation;
    uint64_t version = 0;    // this transform's version right after the step wrote it
    double step_time = -1;   // the fixed step that wrote it
  };
  bool drawn_between_steps(Pose& drawn) const;
  std::unique_ptr<SteppedPose> stepped_;
  GameObject& owner_;
  Vec3 local_position_;
  Quat local_rotation_;
  Vec3 local_scale_{1, 1, 1};
  Transform* parent_ = nullptr;
  std::vector<Transform*> children_;
  uint64_t version_ = 0;
  uint64_t tree_version_ = 0;  // kept on roots
};

class GameObject : public Object {
 public:
  GameObject(Runtime& runtime, std::string name);
  ~GameObject() override;

  Runtime& runtime() const { return runtime_; }
  const std::string& name() const { return name_; }
  void set_name(std::string n) { name_ = std::move(n); }
  const std::string& tag() const { return tag_; }
  void set_tag(std::string t);
  bool compare_tag(std::string_view t) const { return tag_ == t; }
  int layer() const { return layer_; }
  void set_layer(int l) { layer_ = l; }
  uint64_t id() const { return id_; }

  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }

  bool active_self() const { return active_self_; }
  bool active_in_hierarchy() const;
  // Activation takes effect at once: components of objects that become active get awake (the
  // first time) and on_enable; those that become inactive get on_disable and lose their routines.
  void set_active(bool active);

  // Survives scene loads (only meaningful on a root object).
  void dont_destroy_on_load();
  bool persistent() const { return persistent_; }
  bool destroyed() const { return destroyed_; }
  // Full path of names from the scene root, "/A/B/C".
  std::string path() const;

  // Defined in component.h (it tells the component which frame hooks its class has).
  template <class T, class... Args>
  T* add_component(Args&&... args);
  Component* add_component(std::unique_ptr<Component> c);
  // Moves a component to another place in components() (the editor's undo of a removal).
  void set_component_index(Component& c, int index);

  template <class T>
  T* get_component() const {
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get()); t && !is_dead(*c)) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> get_components() const {
    std::vector<T*> out;
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get()); t && !is_dead(*c)) out.push_back(t);
    return out;
  }
  template <class T>
  T* get_component_in_children(bool include_inactive = false) const {
    if (include_inactive || active_in_hierarchy())
      if (T* t = get_component<T>()) return t;
    for (Transform* ch : transform_.children())
      if (T* t = ch->game_object().get_component_in_children<T>(include_inactive)) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> get_components_in_children(bool include_inactive = false) const {
    std::vector<T*> out;
    collect_in_children<T>(out, include_inactive);
    return out;
  }
  template <class T>
  T* get_component_in_parent() const {
    for (const Transform* t = &transform_; t; t = t->parent())
      if (T* c = t->game_object().get_component<T>()) return c;
    return nullptr;
  }
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

 private:
  friend class Runtime;
  friend class ObjectPool;
  static bool is_dead(const Component& c);
  template <class T>
  void collect_in_children(std::vector<T*>& out, bool include_inactive) const {
    if (!include_inactive && !active_in_hierarchy()) return;
    collect_below<T>(out, include_inactive);
  }
  // This object is active in the hierarchy (or inactive ones are wanted): a child is active when
  // it is active itself, so the walk need not climb to the root again for each object.
  template <class T>
  void collect_below(std::vector<T*>& out, bool include_inactive) const {
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get()); t && !is_dead(*c)) out.push_back(t);
    for (Transform* ch : transform_.children()) {
      const GameObject& child = ch->game_object();
      if (include_inactive || (child.active_self_ && !child.destroyed_))
        child.collect_below<T>(out, include_inactive);
    }
  }

  Runtime& runtime_;
  std::string name_;
  std::string tag_ = "Untagged";
  int layer_ = 0;
  uint64_t id_ = 0;
  bool active_self_ = true;
  bool persistent_ = false;
  bool destroyed_ = false;
  Transform transform_{*this};
  std::vector<std::unique_ptr<Component>> components_;
  // On the root of a pooled copy while it lives: its shape, for the pool to take it back.
  std::unique_ptr<PooledTree> pool_tree_;
};

}  // namespace engine
