// The frame loop, activation, destruction and scene swaps. Timed calls and routines are in
// scheduling.cpp.
#include "engine/core/runtime.h"
#include "engine/core/runtime_internal.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "engine/core/log.h"
#include "engine/core/prefs.h"
#include "engine/core/runtime_hooks.h"

namespace engine {
namespace {
// Works as a stack of runtimes: each constructor saves the previous value and its destructor puts
// it back, so one runtime can live inside another as long as the inner one goes first.
Runtime* g_current = nullptr;
}

Runtime::Runtime(RuntimeOptions options) : options_(std::move(options)), random_(options_.seed) {
  // This runtime becomes current, and its prefs and address opener are in place, before the hooks
  // run at the end, so a hook that asks for Runtime::current() gets this one.
  previous_current_ = g_current;
  g_current = this;
  prefs_ = options_.prefs;
  AddressLauncher* launcher = options_.launcher;
  // With no launcher supplied, the runtime makes a recording one. It is kept in a member rather
  // than a local because the opener is built on a reference to it and outlives this constructor.
  if (!launcher) {
    own_launcher_ = std::make_unique<RecordingLauncher>();
    launcher = own_launcher_.get();
  }
  addresses_ = std::make_unique<AddressOpener>(*launcher, options_.data_dir);
  run_runtime_hooks();  // class-wide values start afresh with each runtime
}

Runtime::~Runtime() {
  // The scene worker must be idle before anything is freed: a prepare task writes into its
  // SceneLoad and calls the scene backend through a raw pointer.
  abandon_scene_loads();
  wait_for_background_release();
  // Tear down without hooks into half-destroyed systems: just free everything.
  routines_.clear();
  invokes_.clear();
  roots_.clear();
  // The whole map is marked before the first object is freed, so a destructor that looks at
  // another object finds it marked destroyed, whatever order the map frees them in.
  for (auto& [ptr, obj] : objects_) obj->destroyed_ = true;
  objects_.clear();
  graveyard_.clear();
  component_graveyard_.clear();
  pool_.clear();
  pool_.release_memory();
  if (prefs_) prefs_->commit_frame();
  // A runtime that is no longer the current one leaves the pointer alone, as it then belongs to a
  // later runtime.
  if (g_current == this) g_current = previous_current_;
}

Runtime& Runtime::current() {
  if (!g_current) throw std::logic_error("no engine runtime is running");
  return *g_current;
}
bool Runtime::has_current() { return g_current != nullptr; }

Prefs& Runtime::prefs() {
  if (!prefs_) throw std::logic_error("this runtime has no saved progress store");
  return *prefs_;
}
Prefs& prefs() { return Runtime::current().prefs(); }

void Runtime::remove_system(System* s) {
  systems_.erase(std::remove(systems_.begin(), systems_.end(), s), systems_.end());
}

bool Runtime::open_url(std::string_view address) { return addresses_->open(address); }

// --- objects -----------------------------------------------------------------------------

GameObject* Runtime::create_object(std::string name, Transform* parent) {
  // The map owns the object and is keyed by its address, which is how destroy_now and take_back
  // find the entry again from a plain pointer. The object gets its id and its place in the
  // hierarchy from link_new_object.
  auto obj = std::make_unique<GameObject>(*this, std::move(name));
  GameObject* raw = obj.get();
  objects_.emplace(raw, std::move(obj));
  link_new_object(*raw, parent);
  return raw;
}

// Brings a pooled object back at the same address by putting its extracted map node in again, so
// neither the object nor the node is allocated anew. Each field a former life may have changed has
// to be reset here. The id is new, from link_new_object.
GameObject* Runtime::revive_object(PooledTree::ObjectNode& node, std::string name,
                                   Transform* parent) {
  GameObject* raw = node.mapped().get();
  // Everything a new object starts with; the transform's versions go on counting, so a cache
  // of the last life's pose never takes the new one for it.
  raw->name_ = std::move(name);
  raw->tag_ = "Untagged";
  raw->layer_ = 0;
  raw->active_self_ = true;
  raw->persistent_ = false;
  raw->destroyed_ = false;
  raw->revive();
  Transform& t = raw->transform_;
  t.local_position_ = Vec3{};
  t.local_rotation_ = Quat{};
  t.local_scale_ = Vec3{1, 1, 1};
  t.parent_ = nullptr;
  t.children_.clear();
  t.stepped_.reset();
  objects_.insert(std::move(node));
  link_new_object(*raw, parent);
  return raw;
}

// Gives the next id and appends the object last among its siblings or the roots. A new root goes
// on new_roots_ while the index is up to date, so the next index() walks just its tree. If the
// index is already dirty, the full walk will reach it through roots_ anyway.
void Runtime::link_new_object(GameObject& obj, Transform* parent) {
  obj.id_ = next_object_id_++;
  if (parent) {
    obj.transform_.parent_ = parent;
    parent->children_.push_back(&obj.transform_);
    note_index_change(parent->game_object());
  } else {
    roots_.push_back(&obj);
    if (!order_dirty_) new_roots_.push_back(&obj);  // last in hierarchy order: walked alone
  }
}

// Adding a root that is already listed changes nothing, so a root is not walked twice. The index
// is not marked here.
void Runtime::attach_root(GameObject& obj) {
  if (std::find(roots_.begin(), roots_.end(), &obj) == roots_.end()) roots_.push_back(&obj);
}
// The index is clamped after the object is taken out, so it counts the other roots. With 4 roots,
// index 9 becomes 3 and puts the object last, and -1 becomes 0 and puts it first. An object that
// is not a root is left alone.
void Runtime::set_root_index(GameObject& obj, int index) {
  auto it = std::find(roots_.begin(), roots_.end(), &obj);
  if (it == roots_.end()) return;
  roots_.erase(it);
  index = std::clamp(index, 0, static_cast<int>(roots_.size()));
  roots_.insert(roots_.begin() + index, &obj);
  mark_order_dirty();
}
void Runtime::detach_root(GameObject& obj) {
  roots_.erase(std::remove(roots_.begin(), roots_.end(), &obj), roots_.end());
}

GameObject* Runtime::instantiate(const GameObject& original, Transform* parent) {
  return copy_object(original, parent, nullptr);
}

GameObject* Runtime::instantiate(const GameObject& original, Vec3 position, Quat rotation,
                                 Transform* parent) {
  const std::pair<Vec3, Quat> pose{position, rotation};
  return copy_object(original, parent, &pose);
}

// The copy takes its pose before it wakes, so its awake and on_enable see where it stands.
GameObject* Runtime::copy_object(const GameObject& original, Transform* parent,
                                 const std::pair<Vec3, Quat>* pose) {
  if (!scene_backend_) throw std::logic_error("copying objects needs the scene module");
  // While building_ is above zero, objects and components are linked but no awake or on_enable
  // runs. end_building wakes the copy once it is complete and posed.
  begin_building();
  GameObject* copy = nullptr;
  try {
    copy = scene_backend_->clone(original, parent);
    if (pose) copy->transform().set_position_and_rotation(pose->first, pose->second);
  } catch (...) {
    // The count must come down on failure too, or later objects would never wake. end_building is
    // not used because there is no finished copy to activate.
    --building_;
    throw;
  }
  end_building({copy});
  return copy;
}

GameObject* Runtime::instantiate_pooled(const GameObject& original, Vec3 position, Quat rotation,
                                        Transform* parent) {
  if (!scene_backend_) throw std::logic_error("copying objects needs the scene module");
  // Takes a ready tree made from this original if there is one. A tree that no longer fits is
  // dropped and counts as a miss, and an empty tree then takes its place for the build to work
  // with.
  std::unique_ptr<PooledTree> tree = pool_.take(original.id());
  if (tree && !scene_backend_->fits(original, *tree)) tree.reset();  // its shape changed
  if (!tree) {
    pool_.count_miss();
    tree = std::make_unique<PooledTree>();
    // The id is what the pool files trees under, so a copy built from scratch can still serve
    // later requests for the same original once it is destroyed.
    tree->original_id = original.id();
  }
  begin_building();
  GameObject* copy = nullptr;
  try {
    copy = scene_backend_->clone_pooled(original, parent, *tree);
    copy->transform().set_position_and_rotation(position, rotation);
  } catch (...) {
    --building_;
    throw;
  }
  // Emptied by the build (its nodes and memory taken): kept with the copy for its return.
  tree->objects.clear();
  tree->component_memory.clear();
  // Owning a pool tree is what marks a copy as poolable: destroy_now looks for it on the root to
  // choose between take_back and the graveyard. It is attached before the copy wakes, so a copy
  // destroyed by its own awake still goes back.
  copy->pool_tree_ = std::move(tree);
  end_building({copy});
  return copy;
}

// Tops the pool up to the number asked for instead of adding that many: with 2 ready and copies at
// 5, three are made. A negative count makes none, and the loop ends early if the backend cannot
// reserve this original.
void Runtime::reserve_pooled(const GameObject& original, int copies) {
  if (!scene_backend_) return;
  for (size_t n = pool_.ready_count(original.id()); n < static_cast<size_t>(std::max(copies, 0));
       ++n) {
    auto tree = std::make_unique<PooledTree>();
    tree->original_id = original.id();
    if (!scene_backend_->reserve(original, *tree)) return;
    // Blank objects in nodes of the runtime's own map: in it and out again at once.
    for (size_t i = 0; i < tree->child_counts.size(); ++i) {
      auto obj = std::make_unique<GameObject>(*this, std::string());
      GameObject* raw = obj.get();
      // A blank counts as destroyed while it waits in the pool. revive_object clears the mark when
      // the blank is put to use.
      raw->destroyed_ = true;
      raw->mark_destroyed();
      objects_.emplace(raw, std::move(obj));
      tree->objects.push_back(objects_.extract(raw));
    }
    pool_.add_ready(std::move(tree));
  }
}

void Runtime::end_building(const std::vector<GameObject*>& new_objects, bool activate) {
  // The count drops first because the test below needs it at zero. Inside an outer build this call
  // only notes the index change and wakes nothing.
  --building_;
  for (GameObject* obj : new_objects)
    if (obj) note_index_change(*obj);
  if (!activate || building_ > 0) return;
  // Each object is checked when its turn comes, not beforehand, since waking an earlier one runs
  // hooks that may destroy or deactivate a later one.
  for (GameObject* obj : new_objects)
    if (obj && !obj->destroyed_ && obj->active_in_hierarchy()) activate_tree(*obj);
}

void Runtime::destroy(GameObject* obj, double delay) {
  if (!obj || obj->destroyed_) return;
  // The due time is in scaled game time. With time at 10 and a delay of 2.5, the object goes at
  // the end of the first frame whose time reaches 12.5. A zero delay means the next end_of_frame,
  // and until then the object stays fully usable.
  deferred_.push_back({obj, nullptr, time_.time + delay});
}
void Runtime::destroy(Component* c) {
  if (!c || c->destroyed_) return;
  deferred_.push_back({nullptr, c, time_.time});
}

void Runtime::destroy_immediate(GameObject* obj) {
  if (obj && !obj->destroyed_) destroy_now(*obj);
}
void Runtime::destroy_immediate(Component* c) {
  if (c && !c->destroyed_) destroy_component_now(*c);
}

// Runs the hooks and sets the marks for a whole tree but unlinks and frees nothing, which is left
// to destroy_now. The child list is copied first because hooks may change it.
void Runtime::destroy_subtree(GameObject& obj) {
  // Children first, as their parent still exists while they go.
  std::vector<Transform*> children = obj.transform_.children_;
  for (Transform* ch : children) destroy_subtree(ch->game_object());
  for (auto& c : obj.components_) {
    if (c->destroyed_) continue;
    if (c->enable_called_) {
      // Cleared before the hook runs, so a hook that disables its own component does not bring on
      // a second on_disable.
      c->enable_called_ = false;
      call_hook(*c, "on_disable", &Component::on_disable);
    }
    // A component that never woke gets no on_destroy. The destroyed mark comes after both hooks,
    // so they still see a live component, and before its timed calls and routines are dropped.
    if (c->awoken_) call_hook(*c, "on_destroy", &Component::on_destroy);
    c->destroyed_ = true;
    cancel_invokes(*c, std::nullopt);
    stop_routines(*c);
    c->mark_destroyed();
  }
  // Systems hear of the object after its components and children are finished, but before the
  // object itself is marked destroyed.
  for (System* s : systems_) s->object_destroyed(obj);
  obj.destroyed_ = true;
  obj.mark_destroyed();
}

// The order matters: hooks run first, then the index entries go while parent links still tell
// which objects were active, then the tree is unlinked, and last its memory goes to the pool or
// the graveyard.
void Runtime::destroy_now(GameObject& obj) {
  destroy_subtree(obj);
  // Out of the index while the tree is still whole (the hooks above may have changed it).
  if (!order_dirty_ && !unindex_tree(obj)) order_dirty_ = true;
  if (Transform* p = obj.transform_.parent_) {
    auto& sib = p->children_;
    sib.erase(std::remove(sib.begin(), sib.end(), &obj.transform_), sib.end());
  } else {
    detach_root(obj);
    // Both root lists must lose the object, since index_new_roots expects new_roots_ to match the
    // tail of roots_.
    new_roots_.erase(std::remove(new_roots_.begin(), new_roots_.end(), &obj), new_roots_.end());
  }
  if (obj.pool_tree_ && keeps_shape(obj, *obj.pool_tree_)) {
    take_back(obj);
    return;
  }
  // A copy whose shape has changed gives up its pool tree and is treated like an ordinary object
  // from here on.
  obj.pool_tree_.reset();
  // Keep memory until the end of the frame so that loops over the tree stay safe.
  std::vector<GameObject*> stack{&obj};
  while (!stack.empty()) {
    GameObject* o = stack.back();
    stack.pop_back();
    for (Transform* ch : o->transform_.children_) stack.push_back(&ch->game_object());
    auto it = objects_.find(o);
    if (it != objects_.end()) {
      graveyard_.push_back(std::move(it->second));
      objects_.erase(it);
    }
  }
}

// The tree has the shape it was copied with: the same objects, each with at least the
// components the copy made, of the same types, first.
bool Runtime::keeps_shape(const GameObject& root, const PooledTree& tree) const {
  // Both counters run through the tree's flat arrays in hierarchy order. A root with two
  // components and one child with one component is stored as child counts 1, 0 and component
  // counts 2, 1 with three types, so a match ends at object 2 and type 3. Components added after
  // the copied ones are accepted; a missing or swapped one is not.
  size_t object = 0, type = 0;
  auto walk = [&](auto& self, const GameObject& o) -> bool {
    if (object >= tree.child_counts.size()) return false;
    const size_t index = object++;
    if (o.transform_.children_.size() != tree.child_counts[index]) return false;
    const size_t kept = tree.component_counts[index];
    if (o.components_.size() < kept) return false;
    for (size_t i = 0; i < kept; ++i)
      if (o.components_[i]->type_info() != tree.component_types[type++]) return false;
    for (const Transform* ch : o.transform_.children_)
      if (!self(self, ch->game_object())) return false;
    return true;
  };
  return walk(walk, root) && object == tree.child_counts.size() &&
         type == tree.component_types.size();
}

// A destroyed pooled copy: its objects leave the runtime's map for the pool, in hierarchy
// order (the order a copy creates them), and keep their memory until the end of the frame as
// every destroyed object does.
void Runtime::take_back(GameObject& root) {
  // The tree is moved out of the root first, because the root itself is about to be stored in it.
  // Left in place, the two would own each other.
  std::unique_ptr<PooledTree> tree = std::move(root.pool_tree_);
  tree->objects.clear();
  auto walk = [&](auto& self, GameObject& o) -> void {
    tree->objects.push_back(objects_.extract(&o));
    for (Transform* ch : o.transform_.children_) self(self, ch->game_object());
  };
  walk(walk, root);
  pool_.put_back(std::move(tree));
}

// Follows the same hook and mark order as destroy_subtree, for one component whose object lives
// on, so it must also be taken off the owner's list.
void Runtime::destroy_component_now(Component& c) {
  if (c.enable_called_) {
    c.enable_called_ = false;
    call_hook(c, "on_disable", &Component::on_disable);
  }
  if (c.awoken_) call_hook(c, "on_destroy", &Component::on_destroy);
  c.destroyed_ = true;
  cancel_invokes(c, std::nullopt);
  stop_routines(c);
  c.mark_destroyed();
  auto& list = c.owner_->components_;
  for (auto it = list.begin(); it != list.end(); ++it)
    if (it->get() == &c) {
      // The component is moved to the graveyard, not freed, because this may have been called from
      // one of its own hooks, which still has to return.
      component_graveyard_.push_back(std::move(*it));
      list.erase(it);
      break;
    }
  note_index_change(*c.owner_);
}

// The point in the frame where memory of destroyed objects, components and pooled trees is let go.
// Until then a plain pointer taken earlier in the frame can still be asked whether its object is
// destroyed.
void Runtime::purge_graveyard() {
  ++memory_releases_;
  graveyard_.clear();
  component_graveyard_.clear();
  pool_.release_memory();
}

void Runtime::for_each_object(const std::function<void(GameObject&)>& fn,
                              bool include_inactive) const {
  std::function<void(GameObject&)> walk = [&](GameObject& o) {
    // Returning here skips the children too, so an inactive object hides its whole subtree unless
    // include_inactive is set.
    if (o.destroyed_ || (!include_inactive && !o.active_self_)) return;
    fn(o);
    for (Transform* ch : o.transform_.children_) walk(ch->game_object());
  };
  // The roots are copied so that a callback may add or remove roots during the walk.
  std::vector<GameObject*> roots = roots_;
  for (GameObject* r : roots) walk(*r);
}

GameObject* Runtime::find_with_tag(std::string_view tag) const {
  // The tag lists hold objects active in the hierarchy, in hierarchy order, so the first match is
  // the topmost one. The destroyed check matters during a destroy, when hooks can search while
  // dying objects are still listed.
  const auto& tagged = index().tagged;
  auto it = tagged.find(std::string(tag));
  if (it == tagged.end()) return nullptr;
  for (GameObject* o : it->second)
    if (!o->destroyed_) return o;
  return nullptr;
}

std::vector<GameObject*> Runtime::find_objects_with_tag(std::string_view tag) const {
  std::vector<GameObject*> out;
  const auto& tagged = index().tagged;
  if (auto it = tagged.find(std::string(tag)); it != tagged.end())
    for (GameObject* o : it->second)
      if (!o->destroyed_) out.push_back(o);
  return out;
}

GameObject* Runtime::find(std::string_view name) const {
  if (!name.empty() && name.front() == '/') return find_by_path(name);
  GameObject* found = nullptr;
  // The walk has no early exit: after the first match the callback just ignores the rest. Inactive
  // objects are not found by plain name.
  for_each_object([&](GameObject& o) { if (!found && o.name_ == name) found = &o; }, false);
  return found;
}

GameObject* Runtime::find_by_path(std::string_view path) const {
  if (!path.empty() && path.front() == '/') path.remove_prefix(1);
  // For "/Car/Body/Wheel" the root name is "Car" and "Body/Wheel" is searched below it. If a root
  // of that name lacks the rest, the next root of the same name is tried. Unlike a search by plain
  // name, this accepts inactive roots.
  auto slash = path.find('/');
  std::string_view root_name = path.substr(0, slash);
  for (GameObject* r : roots_) {
    if (r->destroyed_ || r->name_ != root_name) continue;
    if (slash == std::string_view::npos) return r;
    if (Transform* t = r->transform_.find(path.substr(slash + 1))) return &t->game_object();
  }
  return nullptr;
}

// --- activation --------------------------------------------------------------------------

void Runtime::call_hook(Component& c, const char* what, void (Component::*hook)()) {
  // One failing hook is logged and the frame goes on with the other components. Only exceptions
  // derived from std::exception are held back here; others pass through to the caller.
  try {
    (c.*hook)();
  } catch (const std::exception& e) {
    log::errorf("{} of a component on {} failed: {}", what, c.owner_->path(), e.what());
  }
}

void Runtime::enable_component(Component& c) {
  if (c.destroyed_ || c.enable_called_) return;
  // Set before on_enable runs, so a nested call for the same component returns at the guard above.
  c.enable_called_ = true;
  c.enable_seq_ = ++activation_seq_;
  call_hook(c, "on_enable", &Component::on_enable);
  if (!c.started_ && !c.start_pending_) {
    // start waits for start_pending instead of running here. The flag keeps a component that is
    // switched off and on again before then from being queued twice.
    c.start_pending_ = true;
    start_queue_.push_back(&c);
  }
}

void Runtime::disable_component(Component& c) {
  if (!c.enable_called_) return;
  c.enable_called_ = false;
  call_hook(c, "on_disable", &Component::on_disable);
}

void Runtime::activate_tree(GameObject& obj) {
  // Parents wake before children, and each component gets awake and on_enable before the next
  // one's awake. Disabled components still get awake, but on_enable waits until they are enabled.
  if (obj.destroyed_ || !obj.active_in_hierarchy()) return;
  // Components added while a hook runs are handled by on_component_added.
  for (size_t i = 0; i < obj.components_.size(); ++i) {
    Component* c = obj.components_[i].get();
    if (c->destroyed_) continue;
    if (!c->awoken_) {
      c->awoken_ = true;
      c->awake_seq_ = ++activation_seq_;
      call_hook(*c, "awake", &Component::awake);
      // awake may have destroyed or deactivated this very object, so its state is checked again
      // after each step and the rest of the tree is left alone if so.
      if (obj.destroyed_ || !obj.active_in_hierarchy()) return;
    }
    if (c->enabled_) enable_component(*c);
    if (obj.destroyed_ || !obj.active_in_hierarchy()) return;
  }
  std::vector<Transform*> children = obj.transform_.children_;
  for (Transform* ch : children)
    if (!ch->game_object().destroyed_) activate_tree(ch->game_object());
}

void Runtime::deactivate_tree(GameObject& obj) {
  if (obj.destroyed_) return;
  for (size_t i = 0; i < obj.components_.size(); ++i) {
    Component* c = obj.components_[i].get();
    if (c->destroyed_) continue;
    disable_component(*c);
    // Deactivating ends a component's routines for good, while its timed calls are not cancelled
    // here.
    stop_routines(*c);
  }
  std::vector<Transform*> children = obj.transform_.children_;
  for (Transform* ch : children)
    if (ch->game_object().active_self_) deactivate_tree(ch->game_object());
}

void Runtime::on_object_activation_changed(GameObject& obj, bool was_active) {
  // Counted before any hook runs: the frame loops pass the value they saw to live() along with
  // each component in their snapshot.
  ++activation_changes_;
  note_index_change(obj);
  if (building_ > 0) return;
  bool now = obj.active_in_hierarchy();
  // Nothing happens unless the state in the hierarchy changed. Switching on a child below an
  // inactive parent is inactive before and after, so its hooks wait until the parent is activated.
  if (now == was_active) return;
  if (now)
    activate_tree(obj);
  else
    deactivate_tree(obj);
}

void Runtime::on_component_added(Component& c) {
  note_index_change(*c.owner_);
  // During a build, or on an inactive object, the component is left unwoken, and activate_tree
  // wakes it later.
  if (building_ > 0 || !c.owner_->active_in_hierarchy()) return;
  c.awoken_ = true;
  c.awake_seq_ = ++activation_seq_;
  call_hook(c, "awake", &Component::awake);
  if (c.enabled_ && !c.destroyed_ && c.owner_->active_in_hierarchy()) enable_component(c);
}

void Runtime::on_component_enabled_changed(Component& c) {
  note_index_change(*c.owner_);
  // Before awake, a change of the enabled flag runs no hook, since activate_tree reads the flag
  // when it wakes the component.
  if (building_ > 0 || c.destroyed_ || !c.awoken_ || !c.owner_->active_in_hierarchy()) return;
  if (c.enabled_)
    enable_component(c);
  else
    disable_component(c);
}

// The index is brought up to date only when asked for. A dirty index is rebuilt whole; if the only
// change is new roots at the end, just their trees are added.
const ComponentIndex& Runtime::index() const {
  if (order_dirty_)
    rebuild_index();
  else if (!new_roots_.empty())
    index_new_roots();
  return index_;
}

void Runtime::note_index_change(const GameObject& obj) {
  // A change inside a root that has not been indexed yet costs nothing, because its tree will be
  // walked in its final state.
  if (!order_dirty_ && !in_new_root(obj)) order_dirty_ = true;
}

bool Runtime::in_new_root(const GameObject& obj) const {
  if (new_roots_.empty()) return false;
  const Transform* t = &obj.transform_;
  while (t->parent_) t = t->parent_;
  return std::find(new_roots_.begin(), new_roots_.end(), &t->game_object()) != new_roots_.end();
}

// Appends one root's tree to the lists, in hierarchy order.
void Runtime::index_tree(GameObject& root) const {
  // An explicit stack: scene files may nest deeply, and this runs often.
  struct Item {
    GameObject* obj;
    bool active;
  };
  std::vector<Item> stack{{&root, true}};
  const std::string* last_tag = nullptr;
  std::vector<GameObject*>* tag_list = nullptr;
  while (!stack.empty()) {
    Item item = stack.back();
    stack.pop_back();
    GameObject& o = *item.obj;
    // Skips the children as well, as they are not yet on the stack.
    if (o.destroyed_) continue;
    const bool active = item.active && o.active_self_;
    for (auto& c : o.components_) {
      if (c->destroyed_) continue;
      index_.all.push_back(c.get());
      if (!active) continue;
      index_.active.push_back(c.get());
      // A component enters a per-frame list only if its bit is set, so frames do not call empty
      // hooks. The lists go by whether the object is active; the component's own enabled flag is
      // not tested here.
      const uint8_t hooks = c->frame_hooks_;
      if (hooks & Component::kFixedUpdateHook) index_.fixed_updating.push_back(c.get());
      if (hooks & Component::kUpdateHook) index_.updating.push_back(c.get());
      if (hooks & Component::kLateUpdateHook) index_.late_updating.push_back(c.get());
    }
    if (active) {
      // Neighbours mostly share a tag ("Untagged"): look the list up only when it changes.
      if (!tag_list || o.tag_ != *last_tag) {
        last_tag = &o.tag_;
        tag_list = &index_.tagged[o.tag_];
      }
      tag_list->push_back(&o);
    }
    const auto& children = o.transform_.children_;
    // Pushed in reverse because a stack gives back the last item first: children A, B go on as B,
    // A, so A and its whole subtree come out before B.
    for (auto ch = children.rbegin(); ch != children.rend(); ++ch)
      stack.push_back({&(*ch)->game_object(), active});
  }
}

void Runtime::rebuild_index() const {
  index_.active.clear();
  index_.all.clear();
  index_.fixed_updating.clear();
  index_.updating.clear();
  index_.late_updating.clear();
  // The lists of tags seen before are emptied, not dropped: most frames see the same tags.
  for (auto& entry : index_.tagged) entry.second.clear();
  for (GameObject* r : roots_) index_tree(*r);
  new_roots_.clear();
  // A new generation makes the per-type lists built from the old one stale. The patching code
  // passes over slots whose number differs.
  ++index_.generation;
  order_dirty_ = false;
}

// The roots added since the last request are the last ones: their trees go at the ends of the
// lists, and the per-type lists take the new components of their types.
void Runtime::index_new_roots() const {
  // Appending is right only if the new roots are still the tail. With roots A, B, C and new roots
  // B, C it holds; once D is attached behind them the tail is C, D and everything is walked again.
  const size_t n = new_roots_.size();
  if (roots_.size() < n ||
      !std::equal(new_roots_.begin(), new_roots_.end(),
                  roots_.end() - static_cast<std::ptrdiff_t>(n))) {
    rebuild_index();
    return;
  }
  // Positions are remembered instead of pointers, since the lists may move in memory as they grow.
  // What lies beyond these positions afterwards is exactly what was added.
  const size_t active_from = index_.active.size(), all_from = index_.all.size();
  for (GameObject* r : new_roots_) index_tree(*r);
  new_roots_.clear();
  for (auto& [type, slot] : index_.enabled_of_type)
    if (slot.items && slot.generation == index_.generation)
      slot.patch(slot, index_.active.data() + active_from, index_.active.size() - active_from,
                 true, false);
  for (auto& [type, slot] : index_.all_of_type)
    if (slot.items && slot.generation == index_.generation)
      slot.patch(slot, index_.all.data() + all_from, index_.all.size() - all_from, false, false);
}

// Erases a tree that is being destroyed from the lists, while it is still whole: false when
// the lists do not hold it as they should (then the whole tree is walked again). Trees too
// big to search this way (a scene going) are walked again as well.
bool Runtime::unindex_tree(GameObject& obj) {
  if (in_new_root(obj)) return true;  // not indexed yet: the walk will not find it
  constexpr size_t kMostComponents = 256;
  bool active = true;  // as the index saw it: activation since then would have dirtied it
  for (const Transform* t = &obj.transform_; t; t = t->parent_)
    active = active && t->game_object().active_self_;
  // Kept between calls (nothing in here calls out): a car goes every frame.
  static thread_local std::vector<Component*> all, listed_active, hooked;
  // Objects with whether they are active.
  static thread_local std::vector<std::pair<GameObject*, bool>> objects, stack;
  // The buffers are static and keep the last call's contents, so they are emptied before use while
  // their capacity is kept.
  all.clear();
  listed_active.clear();
  objects.clear();
  stack.assign(1, {&obj, active});
  while (!stack.empty()) {
    auto [o, parent_active] = stack.back();
    stack.pop_back();
    const bool on = parent_active && o->active_self_;
    objects.emplace_back(o, on);
    for (auto& c : o->components_) {
      all.push_back(c.get());
      if (on) listed_active.push_back(c.get());
    }
    // Gives up before any list has been touched.
    if (all.size() > kMostComponents) return false;
    const auto& children = o->transform_.children_;
    for (auto ch = children.rbegin(); ch != children.rend(); ++ch)
      stack.emplace_back(&(*ch)->game_object(), on);
  }
  // The components were gathered in the order index_tree lists them. From here on a false return
  // can leave some lists already cut, which is why destroy_now answers it by marking the index
  // dirty for a full rebuild.
  if (!erase_run(index_.all, all) || !erase_run(index_.active, listed_active)) return false;
  for (auto [hook, list] : {std::pair{Component::kFixedUpdateHook, &index_.fixed_updating},
                            std::pair{Component::kUpdateHook, &index_.updating},
                            std::pair{Component::kLateUpdateHook, &index_.late_updating}}) {
    hooked.clear();
    for (Component* c : listed_active)
      if (c->frame_hooks_ & hook) hooked.push_back(c);
    if (!erase_run(*list, hooked)) return false;
  }
  for (auto [o, on] : objects) {
    if (!on) continue;
    auto it = index_.tagged.find(o->tag_);
    if (it == index_.tagged.end()) return false;
    auto& list = it->second;
    // Searched from the back, where recently added objects are. A reverse iterator's base is one
    // past its element: for a hit at position 3, at.base() is position 4 and std::next(at).base()
    // is position 3, the one to erase.
    auto at = std::find(list.rbegin(), list.rend(), o);
    if (at == list.rend()) return false;
    list.erase(std::next(at).base());
  }
  for (auto& [type, slot] : index_.enabled_of_type)
    if (slot.items && slot.generation == index_.generation &&
        !slot.patch(slot, listed_active.data(), listed_active.size(), true, true))
      return false;
  for (auto& [type, slot] : index_.all_of_type)
    if (slot.items && slot.generation == index_.generation &&
        !slot.patch(slot, all.data(), all.size(), false, true))
      return false;
  return true;
}

// --- the frame ---------------------------------------------------------------------------

void Runtime::frame() {
  frame(measure_frame_time());
}

double Runtime::measure_frame_time() {
  if (options_.use_fixed_frame_time) return options_.fixed_frame_time;
  auto now = std::chrono::steady_clock::now();
  // The first call has no earlier reading to subtract, so it uses the fixed frame time.
  double dt = clock_started_ ? std::chrono::duration<double>(now - last_frame_clock_).count()
                             : options_.fixed_frame_time;
  last_frame_clock_ = now;
  clock_started_ = true;
  return dt;
}

void Runtime::frame(double unscaled_dt) {
  // While the app is paused, game time, frame count and hooks stand still. frame() still reads the
  // clock each time, so pumping it during a pause keeps that time out of the first frame
  // afterwards.
  if (app_paused_) {
    for (System* s : systems_) s->paused_tick(unscaled_dt);
    return;
  }
  run_frame(unscaled_dt);
}

void Runtime::run_frame(double unscaled_dt) {
  time_.unscaled_delta_time = unscaled_dt;
  time_.unscaled_time += unscaled_dt;
  // The cap is applied before the scale: a frame of 0.5 s with a maximum of 0.1 and a scale of 0.5
  // advances game time by 0.05, while unscaled time gets the full 0.5.
  double scaled = std::min(unscaled_dt, time_.maximum_delta_time) * time_.time_scale;
  time_.delta_time = scaled;
  time_.time += scaled;
  ++time_.frame_count;

  // Scenes are swapped before anything else runs, so the new objects get their start in this same
  // frame, ahead of the fixed steps and updates.
  complete_scene_loads();
  start_pending();
  fixed_steps();

  input_.begin_frame(static_cast<float>(unscaled_dt));
  for (System* s : systems_) s->input_phase();

  // A copy, because hooks may change the index while the loop runs. live() filters out what has
  // changed since. Objects created during this loop are not in the copy.
  std::vector<Component*> snapshot = index().updating;
  uint64_t taken = activation_changes_;
  for (Component* c : snapshot)
    if (live(*c, taken)) call_hook(*c, "update", &Component::update);

  run_routines(WaitKind::NextFrame);
  run_invokes();

  // The index is asked again, so this list reflects what update, routines and timed calls have
  // changed.
  snapshot = index().late_updating;
  taken = activation_changes_;
  for (Component* c : snapshot)
    if (live(*c, taken)) call_hook(*c, "late_update", &Component::late_update);

  for (System* s : systems_) s->render();
  end_of_frame();
}

void Runtime::start_pending() {
  // start() may activate or add components whose start must also run before their first
  // update: keep going until the queue is empty.
  for (int round = 0; round < 16 && !start_queue_.empty(); ++round) {
    std::vector<Component*> queue;
    // The queue is swapped out so that starts requested meanwhile collect for the next round.
    // After 16 rounds the remainder waits for the next frame, so components that keep creating
    // others cannot hang it.
    queue.swap(start_queue_);
    for (Component* c : queue) {
      if (c->destroyed_) continue;
      // Cleared before the test below, so a component that is disabled or inactive now is dropped
      // but can queue again when it is next enabled.
      c->start_pending_ = false;
      if (c->started_ || !c->enabled_ || !c->owner_->active_in_hierarchy()) continue;
      c->started_ = true;
      call_hook(*c, "start", &Component::start);
    }
  }
}

void Runtime::fixed_steps() {
  int steps = 0;
  // Fixed time catches up with game time in whole steps. With steps of 0.02 and both clocks at 0,
  // a frame of 0.05 runs two steps and carries 0.01 over. The small tolerance keeps rounding from
  // putting off a step that is due.
  while (time_.fixed_time + time_.fixed_delta_time <= time_.time + 1e-9) {
    if (steps++ >= options_.max_fixed_steps_per_frame) {
      time_.fixed_time = time_.time;  // too far behind: drop the rest rather than spiral
      break;
    }
    time_.fixed_time += time_.fixed_delta_time;
    time_.in_fixed_step = true;
    std::vector<Component*> snapshot = index().fixed_updating;
    const uint64_t taken = activation_changes_;
    for (Component* c : snapshot)
      if (live(*c, taken)) call_hook(*c, "fixed_update", &Component::fixed_update);
    // Systems step after all fixed_update hooks, so they act on what the hooks set, and routines
    // waiting for the step resume once it is done.
    for (System* s : systems_) s->fixed_step(static_cast<float>(time_.fixed_delta_time));
    run_routines(WaitKind::FixedStep);
    time_.in_fixed_step = false;
  }
}

void Runtime::end_of_frame() {
  // Deferred destroys that are due (a delayed destroy waits for its scaled time).
  std::vector<DeferredDestroy> due;
  for (auto it = deferred_.begin(); it != deferred_.end();) {
    if (it->at_time <= time_.time + 1e-9) {
      due.push_back(*it);
      it = deferred_.erase(it);
    } else {
      ++it;
    }
  }
  for (auto& d : due) {
    // The target may have been destroyed by other means while it waited, in which case its handle
    // gives null.
    if (GameObject* o = d.obj.get()) destroy_now(*o);
    if (Component* c = d.comp.get()) destroy_component_now(*c);
  }
  purge_graveyard();
  for (System* s : systems_) s->end_frame();
  if (prefs_) {
    prefs_->commit_frame();
    // Measured in unscaled time, so checkpoints continue when the time scale is zero.
    if (time_.unscaled_time - last_checkpoint_at_ >= kCheckpointSeconds) checkpoint_prefs();
  }
}

// Until a checkpoint, recent commits live only in the store's -wal file.
void Runtime::checkpoint_prefs() {
  last_checkpoint_at_ = time_.unscaled_time;
  prefs_->request_checkpoint();
}

// --- scenes ------------------------------------------------------------------------------

int Runtime::scene_count() const { return scene_backend_ ? scene_backend_->scene_count() : 0; }

// Only notes the request, which complete_scene_loads carries out at the start of a frame. A second
// call before then replaces the first.
void Runtime::load_scene(int build_index) { pending_scene_ = build_index; }

void Runtime::load_scene_now(int build_index) {
  if (!scene_backend_) throw std::logic_error("loading scenes needs the scene module");
  // The scene read ahead is taken out whichever scene is asked for. If it is another one, its
  // result is thrown away once the worker has finished with it, and the wanted scene is prepared
  // here.
  if (std::shared_ptr<SceneLoad> ahead = std::move(read_ahead_)) {
    scene_worker_.wait_for(ahead->task_);
    if (ahead->index_ == build_index) {
      // A failure while reading ahead was stored on the worker and surfaces here, as if the scene
      // had been read now.
      if (ahead->failure_) std::rethrow_exception(ahead->failure_);
      load_prepared_now(std::move(ahead->prepared_));
      return;
    }
  }
  std::atomic<float> progress{0};
  load_prepared_now(scene_backend_->prepare(build_index, progress));
}

void Runtime::read_scene_ahead(int build_index) {
  if (!scene_backend_) throw std::logic_error("loading scenes needs the scene module");
  // Only one scene is held ahead, so an earlier read is finished and then replaced.
  if (read_ahead_) scene_worker_.wait_for(read_ahead_->task_);
  read_ahead_ = std::make_shared<SceneLoad>();
  read_ahead_->index_ = build_index;
  post_prepare(read_ahead_);
}

void Runtime::load_prepared_now(std::unique_ptr<PreparedScene> prepared) {
  // If the swap throws, the prepared scene is freed here on the way out. Otherwise its memory is
  // freed on the worker to spare this frame.
  swap_scene(*prepared);
  release_in_background(std::move(prepared));
}

void Runtime::wait_for_background_release() { scene_worker_.wait_for(release_task_); }

void Runtime::release_in_background(std::unique_ptr<PreparedScene> prepared) {
  // The task is a std::function, which must be copyable: the file travels in a shared_ptr.
  std::shared_ptr<PreparedScene> file(std::move(prepared));
  release_task_ = scene_worker_.post([file = std::move(file)]() mutable { file.reset(); });
}

std::shared_ptr<SceneLoad> Runtime::load_scene_async(int build_index) {
  auto load = std::make_shared<SceneLoad>();
  load->index_ = build_index;
  load->requested_frame_ = time_.frame_count;
  if (!scene_backend_) {
    log::errorf("cannot load scene {}: no scene module", build_index);
    // Without a backend the caller still gets a load object, already failed, so there is no null
    // to handle.
    load->failed_ = true;
    return load;
  }
  post_prepare(load);
  loads_.push_back(load);
  return load;
}

void Runtime::post_prepare(const std::shared_ptr<SceneLoad>& load) {
  SceneBackend* backend = scene_backend_;
  const int build_index = load->index_;
  // The task shares ownership of the load, so it has somewhere to write even if the caller drops
  // its own pointer.
  load->task_ = scene_worker_.post([backend, load, build_index] {
    try {
      load->prepared_ = backend->prepare(build_index, load->progress_);
    } catch (const std::exception& e) {
      load->error_ = e.what();
      load->failure_ = std::current_exception();
    }
    // Set last, after the result or the error is in place, and on failure as well, so a load that
    // cannot be prepared still comes due and is reported.
    load->ready_ = true;
  });
}

void Runtime::abandon_scene_loads() {
  for (auto& load : loads_) scene_worker_.wait_for(load->task_);
  loads_.clear();
  if (read_ahead_) scene_worker_.wait_for(read_ahead_->task_);
  read_ahead_.reset();
}

void Runtime::complete_scene_loads() {
  if (pending_scene_) {
    int index = *pending_scene_;
    // Cleared before loading, so a hook in the new scene that calls load_scene again has its
    // request kept for the next frame.
    pending_scene_.reset();
    try {
      load_scene_now(index);
    } catch (const std::exception& e) {
      log::errorf("cannot load scene {}: {}", index, e.what());
    }
  }
  while (!loads_.empty()) {
    auto load = loads_.front();
    // A list of given frames decides first; then, with fixed frame time, a set number of frames
    // after the request; otherwise whether the worker is ready. The first two do not depend on the
    // worker's speed, so runs repeat exactly.
    bool due = !async_load_frames_.empty()     ? time_.frame_count >= async_load_frames_.front()
               : options_.use_fixed_frame_time ? time_.frame_count >=
                                                     load->requested_frame_ + kHeadlessAsyncFrames
                                               : load->ready_.load();
    // Loads finish in the order requested: one that is not due holds back those behind it, even if
    // they are ready.
    if (!due) break;
    if (!async_load_frames_.empty()) async_load_frames_.pop_front();
    if (async_load_observer_) async_load_observer_(time_.frame_count);
    // A load can come due by frame number before its file is read, and then the frame blocks here.
    scene_worker_.wait_for(load->task_);
    // Taken off the queue before the swap, since hooks run by the swap may add loads of their own.
    loads_.erase(loads_.begin());
    if (!load->error_.empty() || !load->prepared_) {
      log::errorf("cannot load scene {}: {}", load->index_, load->error_);
      load->failed_ = true;
      continue;
    }
    try {
      swap_scene(*load->prepared_);
    } catch (const std::exception& e) {
      log::errorf("cannot load scene {}: {}", load->index_, e.what());
      load->failed_ = true;
      continue;
    }
    release_in_background(std::move(load->prepared_));
    load->done_ = true;
  }
}

// The new scene is built whole before the old one goes: a file that fails to build (a bad
// value, a reference to nothing) leaves the old scene running untouched.
void Runtime::swap_scene(PreparedScene& prepared) {
  order_dirty_ = true;  // a whole new scene: one walk
  begin_building();
  std::vector<GameObject*> roots;
  try {
    roots = scene_backend_->build(prepared);
  } catch (...) {
    --building_;
    throw;
  }
  // The new roots stand aside while the old scene is destroyed, so the old scene's
  // on_disable and on_destroy never find the new objects, which have not woken yet.
  for (GameObject* r : roots) detach_root(*r);
  // Building is suspended while the old scene goes, so objects its hooks create or activate behave
  // normally. It is raised again further down because end_building lowers it once more.
  --building_;
  std::vector<GameObject*> old;
  // Collected first because destroy_now takes roots out of roots_. Persistent roots stay, and the
  // new scene's roots later go in behind them.
  for (GameObject* r : roots_)
    if (!r->persistent_) old.push_back(r);
  for (GameObject* r : old) destroy_now(*r);
  pool_.clear();  // copies of the old scene's objects
  // Objects destroyed earlier this frame but waiting are gone with the scene.
  deferred_.erase(std::remove_if(deferred_.begin(), deferred_.end(),
                                 [](const DeferredDestroy& d) { return !d.obj && !d.comp; }),
                  deferred_.end());
  for (GameObject* r : roots) roots_.push_back(r);
  ++building_;
  // Set before end_building wakes the objects, so their awake already sees the new scene as
  // active. Systems are told once the waking is over.
  active_scene_ = prepared.build_index;
  end_building(roots);
  for (System* s : systems_) s->scene_loaded(active_scene_);
  if (prefs_) {
    prefs_->commit_frame();
    checkpoint_prefs();
  }
}

// --- app state ---------------------------------------------------------------------------

void Runtime::set_app_paused(bool paused) {
  if (paused == app_paused_) return;
  app_paused_ = paused;
  // Collected first, since a handler may change the tree. Disabled components on active objects
  // are told as well; those that have not woken are not.
  std::vector<Component*> all;
  for_each_object([&](GameObject& o) {
    for (auto& c : o.components_)
      if (!c->destroyed_ && c->awoken_) all.push_back(c.get());
  }, false);
  for (Component* c : all) {
    // An earlier handler in this loop may have destroyed this component.
    if (c->destroyed_) continue;
    try {
      c->on_application_pause(paused);
    } catch (const std::exception& e) {
      log::errorf("on_application_pause of a component on {} failed: {}", c->owner_->path(),
                  e.what());
    }
  }
  for (System* s : systems_) s->app_paused(paused);
}

}  // namespace engine
