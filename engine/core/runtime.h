#pragma once
// The Runtime owns the object tree, time, input, the store, timed calls and routines, scenes,
// and the engine systems (physics, audio, rendering) plugged into its frame. One frame:
//   1. scene load completion (a pending or finished background load is swapped in)
//   2. start of components that have not started
//   3. fixed steps: fixed_update, systems' physics step (triggers), routines on next_fixed_step
//   4. input
//   5. update
//   6. routines waiting for the next frame / seconds / a condition; timed calls that are due
//   7. late_update
//   8. render (systems)
//   9. end of frame: deferred destroys, the store's commit of this frame's keys
// awake/on_enable run when an object first becomes active: at scene load after every object of
// the scene exists, or at once for set_active, instantiate and add_component during a frame.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/component_index.h"
#include "engine/core/game_object.h"
#include "engine/core/input.h"
#include "engine/core/object_pool.h"
#include "engine/core/platform.h"
#include "engine/core/random.h"
#include "engine/core/scene_worker.h"
#include "engine/core/time.h"

namespace engine {

class Prefs;

// An engine module plugged into the frame (physics, navigation, audio, rendering, UI input).
class System {
 public:
  virtual ~System() = default;
  virtual void fixed_step(float dt) {}      // inside each fixed step, after fixed_update
  virtual void input_phase() {}             // after the input state is latched, before update
  virtual void render() {}                  // after late_update
  virtual void end_frame() {}               // after deferred destroys
  virtual void scene_loaded(int index) {}   // after a scene's objects got awake/on_enable
  virtual void app_paused(bool paused) {}
  // Called instead of a frame while the app is paused (ads on screen keep their own clock).
  virtual void paused_tick(double unscaled_dt) {}
  // An object is being destroyed (bodies, agents and voices let go of it).
  virtual void object_destroyed(GameObject& obj) {}
};

// A scene parsed (possibly on a worker thread) and ready to be built on the main thread.
struct PreparedScene {
  virtual ~PreparedScene() = default;
  int build_index = -1;
};

// What the scene module provides to the core: loading scene files, copying objects and calling
// handler methods by name, all through the type registry.
class SceneBackend {
 public:
  virtual ~SceneBackend() = default;
  // May run on a worker thread: must not touch the object tree. Throws on a bad file.
  virtual std::unique_ptr<PreparedScene> prepare(int build_index, std::atomic<float>& progress) = 0;
  // Main thread: creates the scene's objects as roots (inactive ones included), without
  // calling awake; returns the new roots.
  virtual std::vector<GameObject*> build(PreparedScene& scene) = 0;
  virtual GameObject* clone(const GameObject& original, Transform* parent) = 0;
  // The same copy, with its shape kept in `tree` (an empty tree), or built into the objects and
  // component memory `tree` holds from an earlier copy of `original` (when fits() says so).
  virtual GameObject* clone_pooled(const GameObject& original, Transform* parent,
                                   PooledTree& tree) {
    return clone(original, parent);  // no shape kept: the copy is not taken back
  }
  // Whether `original` still has the shape of the tree copied from it.
  virtual bool fits(const GameObject& original, const PooledTree& tree) const { return false; }
  // Gives an empty tree the shape of a copy of `original` and memory for its components (its
  // objects are the runtime's to make); false when its copies cannot be pooled.
  virtual bool reserve(const GameObject& original, PooledTree& tree) { return false; }
  virtual bool has_method(const Component& c, std::string_view method) const = 0;
  // Calls a handler; false when the method is unknown (nothing is called then).
  virtual bool call_method(Component& c, std::string_view method, std::optional<int> arg) = 0;
  virtual int scene_count() const = 0;
};

// Progress of a background scene load.
class SceneLoad {
 public:
  float progress() const { return done_ ? 1.0f : std::min(progress_.load(), 0.9f); }
  bool is_done() const { return done_; }
  // The scene could not be loaded (the reason is in the log); the old scene stays.
  bool failed() const { return failed_; }
  int build_index() const { return index_; }

 private:
  friend class Runtime;
  int index_ = -1;
  std::atomic<float> progress_{0};
  std::atomic<bool> ready_{false};
  bool done_ = false;
  bool failed_ = false;
  uint64_t requested_frame_ = 0;
  std::unique_ptr<PreparedScene> prepared_;
  std::string error_;
  std::exception_ptr failure_;  // what the worker's prepare threw, for load_scene_now to throw
  uint64_t task_ = 0;  // its task on the runtime's scene worker
};

struct RuntimeOptions {
  bool headless = true;
  // Headless runs use this fixed frame time and are deterministic.
  double fixed_frame_time = 1.0 / 60.0;
  bool use_fixed_frame_time = true;
  uint64_t seed = 1;
  int max_fixed_steps_per_frame = 8;
  std::filesystem::path data_dir;
  Prefs* prefs = nullptr;
  AddressLauncher* launcher = nullptr;  // null: a RecordingLauncher owned by the runtime
};

class Runtime {
 public:
  explicit Runtime(RuntimeOptions options = {});
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  // The runtime game code talks to (the last one constructed and not yet destroyed).
  static Runtime& current();
  static bool has_current();

  // --- objects ---
  GameObject* create_object(std::string name, Transform* parent = nullptr);
  // Copy of an object with its children, components and field values; references inside the
  // copied tree point to the copies. Goes through the registry.
  GameObject* instantiate(const GameObject& original, Transform* parent = nullptr);
  GameObject* instantiate(const GameObject& original, Vec3 position, Quat rotation,
                          Transform* parent = nullptr);
  // The same copy, built into the objects of an earlier copy of `original` destroyed since
  // (their memory kept in the runtime's pool) when there is one: no script can tell the two
  // apart (see object_pool.h). When destroyed, the copy's objects go back to the pool.
  GameObject* instantiate_pooled(const GameObject& original, Vec3 position, Quat rotation,
                                 Transform* parent = nullptr);
  // Makes the memory of this many copies of `original` at once (a spawner at a level's start,
  // for as many as it ever holds), so that none is made while the level plays: no object is
  // created, no hook or id is spent.
  void reserve_pooled(const GameObject& original, int copies);
  const ObjectPool& pool() const { return pool_; }
  // Deferred: the object still exists until the end of the frame.
  void destroy(GameObject* obj, double delay = 0);
  void destroy(Component* c);
  void destroy_immediate(GameObject* obj);
  void destroy_immediate(Component* c);

  // First active object with the tag, in hierarchy order (an index lookup, not a search).
  GameObject* find_with_tag(std::string_view tag) const;
  std::vector<GameObject*> find_objects_with_tag(std::string_view tag) const;
  std::vector<GameObject*> find_all_with_tag(std::string_view tag) const {
    return find_objects_with_tag(tag);
  }

  // The components of type T (or derived) that are enabled on objects active in the
  // hierarchy, in hierarchy order: the per-frame lists of systems and game code.
  template <class T>
  ComponentList<T> components() const {
    return typed_list<T>(index().active, index_.enabled_of_type, true);
  }
  // Every live component of type T, disabled ones and inactive objects included.
  template <class T>
  ComponentList<T> all_components() const {
    return typed_list<T>(index().all, index_.all_of_type, false);
  }
  // First active object with the name; a path "/A/B" also finds inactive ones.
  GameObject* find(std::string_view name) const;
  GameObject* find_by_path(std::string_view path) const;
  const std::vector<GameObject*>& roots() const { return roots_; }
  // Moves a root to another place among the roots (Transform::set_sibling_index of a root).
  void set_root_index(GameObject& obj, int index);
  // Every live object in hierarchy order.
  void for_each_object(const std::function<void(GameObject&)>& fn, bool include_inactive) const;
  template <class T>
  T* find_object_of_type(bool include_inactive = false) const {
    T* found = nullptr;
    for (GameObject* r : roots_) {
      found = r->get_component_in_children<T>(include_inactive);
      if (found) break;
    }
    return found;
  }
  template <class T>
  std::vector<T*> find_objects_of_type(bool include_inactive = false) const {
    std::vector<T*> out;
    for (GameObject* r : roots_)
      for (T* t : r->get_components_in_children<T>(include_inactive)) out.push_back(t);
    return out;
  }

  // --- frames ---
  // One frame of the given unscaled length (headless: the fixed frame time by default).
  void frame();
  void frame(double unscaled_dt);
  // The length frame() would give the coming frame: the clock's time since the last one
  // (headless: the fixed frame time). Recordings keep it and pass it to frame(dt).
  double measure_frame_time();
  TimeState& time() { return time_; }
  Input& input() { return input_; }
  Random& random() { return random_; }
  Prefs& prefs();
  bool has_prefs() const { return prefs_ != nullptr; }
  AddressOpener& addresses() { return *addresses_; }
  const RuntimeOptions& options() const { return options_; }
  const std::filesystem::path& data_dir() const { return options_.data_dir; }

  // --- systems ---
  void add_system(System* s) { systems_.push_back(s); }
  void remove_system(System* s);
  template <class T>
  T* system() const {
    for (System* s : systems_)
      if (auto* t = dynamic_cast<T*>(s)) return t;
    return nullptr;
  }
  void set_scene_backend(SceneBackend* b) { scene_backend_ = b; }
  SceneBackend* scene_backend() const { return scene_backend_; }

  // --- scenes ---
  // Replaces the scene at the end of the frame (objects marked persistent stay).
  void load_scene(int build_index);
  // Loads now, before any frame runs (app launch, tests). Throws on a bad scene file.
  void load_scene_now(int build_index);
  // Starts reading and parsing a scene on the scene worker for a load_scene_now of the same
  // scene to come: the game's first scene is read while its window and GL context open.
  // load_scene_now of another scene drops it; its errors are thrown by load_scene_now.
  void read_scene_ahead(int build_index);
  // The same with a scene the backend has prepared already (a file outside the build list).
  void load_prepared_now(std::unique_ptr<PreparedScene> prepared);
  // Prepares the scene on a worker thread and swaps it in when ready.
  std::shared_ptr<SceneLoad> load_scene_async(int build_index);
  int active_scene() const { return active_scene_; }
  // Waits until the last swapped-in scene's parsed file is freed (a soak counts the process's
  // memory, and should not catch that at work).
  void wait_for_background_release();
  // Waits for background loads still being prepared and drops them (the scene module is going
  // away, or the app is shutting down).
  void abandon_scene_loads();
  int scene_count() const;
  // Frames of a background load in headless runs: the swap happens this many frames after the
  // request (waiting for the worker if needed), so runs stay deterministic.
  static constexpr int kHeadlessAsyncFrames = 3;
  // Recordings: told the frame number each time a background load takes its turn (swaps in,
  // or fails), which in a window depends on the worker's speed.
  void set_async_load_observer(std::function<void(uint64_t frame)> observer) {
    async_load_observer_ = std::move(observer);
  }
  // Replays: background loads take their turns at these frames, in order (waiting for the
  // worker), as they did in the recorded run; once the list is used up, the usual rule.
  void set_async_load_frames(std::deque<uint64_t> frames) { async_load_frames_ = std::move(frames); }
  // Live objects, inactive and persistent ones included (the soak watches it for leaks).
  size_t object_count() const { return objects_.size(); }
  // Ids only grow: an object whose id is at least this one was made after this call.
  uint64_t next_object_id() const { return next_object_id_; }
  // Bumped on every change of any transform (Transform::changed): while it stands, no object
  // has moved, so physics can pass over a second ray's sync in the same frame.
  uint64_t transform_changes() const { return transform_changes_; }
  void note_transform_change() { ++transform_changes_; }
  // Bumped each time destroyed objects' memory is given back (the end of a frame): a pointer
  // read from a Ref since the last bump can still be read, and its alive() tells whether the
  // object was destroyed since (a loop can then look targets up without a weak reference).
  uint64_t memory_releases() const { return memory_releases_; }

  // --- timed calls and routines (used through Component) ---
  void schedule_invoke(Component& c, std::string_view method, double delay, double rate);
  void cancel_invokes(const Component& c, std::optional<std::string_view> method);
  bool has_invoke(const Component& c, std::optional<std::string_view> method) const;
  RoutineHandle start_routine(Component& c, Routine r);
  void stop_routine(RoutineHandle h);
  void stop_routines(const Component& c);
  size_t routine_count() const;
  // The routines of one component that have not finished.
  size_t routine_count(const Component& owner) const;
  size_t invoke_count() const { return invokes_.size(); }
  // Calls a handler by name through the registry; logs and returns false when unknown.
  bool call_method(Component& c, std::string_view method, std::optional<int> arg = std::nullopt);

  // --- app state ---
  // The app goes to the background (true) or comes back (false); every component hears
  // on_application_pause on each real change. While paused, frame() runs no game frame.
  void set_app_paused(bool paused);
  bool app_paused() const { return app_paused_; }
  // The scene is open in the level editor and not playing: components that run in the editor
  // (node paths) lay themselves out instead of playing. Set by the editor.
  bool editing() const { return editing_; }
  void set_editing(bool editing) { editing_ = editing; }
  void quit() { quit_requested_ = true; }
  bool quit_requested() const { return quit_requested_; }
  bool open_url(std::string_view address);

  // --- used by the scene module while it builds objects ---
  // Between these, new objects and components get no awake/on_enable; end_building activates
  // the given new roots in order (unless edit mode asks not to).
  void begin_building() { ++building_; }
  // create_object for an object of a pooled tree: the same object as a new one, in the memory
  // of the one the node holds (the node is taken).
  GameObject* revive_object(PooledTree::ObjectNode& node, std::string name, Transform* parent);
  void end_building(const std::vector<GameObject*>& new_objects, bool activate = true);

  // --- used by GameObject/Component ---
  void on_object_activation_changed(GameObject& obj, bool was_active);
  void on_component_added(Component& c);
  void on_component_enabled_changed(Component& c);
  // The tree changed in a way the index cannot follow by itself (re-parenting, new sibling
  // order): the next request walks the whole tree.
  void mark_order_dirty() { order_dirty_ = true; }
  // Something in `obj`'s tree changed (a tag, a component, activation): a tree not indexed
  // yet is walked when asked for; any other means a whole walk.
  void note_index_change(const GameObject& obj);
  void attach_root(GameObject& obj);
  void detach_root(GameObject& obj);

 private:
  struct Invoke;
  struct RoutineEntry;
  void run_frame(double dt);
  void complete_scene_loads();
  void swap_scene(PreparedScene& prepared);
  void start_pending();
  void fixed_steps();
  GameObject* copy_object(const GameObject& original, Transform* parent,
                          const std::pair<Vec3, Quat>* pose);
  void run_routines(WaitKind kind);
  void resume_routine(RoutineEntry& e);
  void run_invokes();
  void end_of_frame();
  void activate_tree(GameObject& obj);
  void deactivate_tree(GameObject& obj);
  void enable_component(Component& c);
  void disable_component(Component& c);
  void destroy_now(GameObject& obj);
  void link_new_object(GameObject& obj, Transform* parent);
  bool keeps_shape(const GameObject& root, const PooledTree& tree) const;
  void take_back(GameObject& root);
  void destroy_component_now(Component& c);
  void purge_graveyard();
  void call_hook(Component& c, const char* what, void (Component::*hook)());
  void destroy_subtree(GameObject& obj);
  // Whether a component of a frame's list (taken when activation_changes_ was `taken`) gets
  // its hook: every one listed was on an active object then, so while nothing has been
  // activated or deactivated since, no walk up its ancestors is needed.
  bool live(const Component& c, uint64_t taken) const {
    return !c.destroyed_ && c.enabled_ && c.started_ &&
           (activation_changes_ == taken || c.owner_->active_in_hierarchy());
  }
  const ComponentIndex& index() const;
  void rebuild_index() const;
  void index_tree(GameObject& root) const;
  void index_new_roots() const;
  bool in_new_root(const GameObject& obj) const;
  bool unindex_tree(GameObject& obj);
  template <class T>
  static bool is_a(ComponentIndex::TypeList& slot, Component* c) {
    const std::type_info* concrete = &typeid(*c);
    auto known = slot.is_a.find(concrete);
    if (known == slot.is_a.end())
      known = slot.is_a.emplace(concrete, dynamic_cast<T*>(c) != nullptr).first;
    return known->second;
  }
  template <class T>
  static bool patch_list(ComponentIndex::TypeList& slot, Component* const* components,
                         size_t count, bool enabled_only, bool erase) {
    // Kept between calls: this runs for every type list at every copy and removal.
    static thread_local std::vector<T*> wanted;
    wanted.clear();
    for (size_t i = 0; i < count; ++i) {
      Component* c = components[i];
      // Erased ones are destroyed by now: they were listed when they were live.
      if ((!erase && c->destroyed()) || (enabled_only && !c->enabled())) continue;
      if (is_a<T>(slot, c)) wanted.push_back(dynamic_cast<T*>(c));
    }
    if (wanted.empty()) return true;
    auto listed = std::static_pointer_cast<const std::vector<T*>>(slot.items);
    std::shared_ptr<std::vector<T*>> items;
    if (slot.items.use_count() == 2) {  // the slot's and ours: nobody holds it
      items = std::const_pointer_cast<std::vector<T*>>(listed);
    } else {
      items = std::make_shared<std::vector<T*>>(*listed);
    }
    listed.reset();
    if (!erase) {
      items->insert(items->end(), wanted.begin(), wanted.end());
    } else if (!erase_run(*items, wanted)) {
      return false;
    }
    slot.items = std::move(items);
    return true;
  }
  // Erases `tree` (the listed items of a destroyed tree, in order) from `list`, where they
  // stand together: looked for from the back, where new trees are. False when they are not
  // there as a run.
  template <class P>
  static bool erase_run(std::vector<P*>& list, const std::vector<P*>& tree) {
    if (tree.empty()) return true;
    auto last = std::find(list.rbegin(), list.rend(), tree.back());
    if (last == list.rend()) return false;
    const size_t end = static_cast<size_t>(list.rend() - last);
    if (end < tree.size()) return false;
    auto first = list.begin() + static_cast<std::ptrdiff_t>(end - tree.size());
    if (!std::equal(tree.begin(), tree.end(), first)) return false;
    list.erase(first, first + static_cast<std::ptrdiff_t>(tree.size()));
    return true;
  }
  template <class T>
  ComponentList<T> typed_list(const std::vector<Component*>& from,
                              std::unordered_map<std::type_index, ComponentIndex::TypeList>& cache,
                              bool enabled_only) const {
    ComponentIndex::TypeList& slot = cache[std::type_index(typeid(T))];
    if (!slot.items || slot.generation != index_.generation) {
      auto items = std::make_shared<std::vector<T*>>();
      // Whether a component is a T depends on its concrete type only: asked once per type
      // (a failed dynamic_cast over every component of a level cost more than the walk).
      // Keyed by the type_info's address: a type_index would hash the type's name each time.
      const std::type_info* last_type = nullptr;
      bool last_is_a = false;
      for (Component* c : from) {
        if (c->destroyed() || (enabled_only && !c->enabled())) continue;
        const std::type_info* concrete = &typeid(*c);
        if (concrete != last_type) {
          auto known = slot.is_a.find(concrete);
          if (known == slot.is_a.end())
            known = slot.is_a.emplace(concrete, dynamic_cast<T*>(c) != nullptr).first;
          last_type = concrete;
          last_is_a = known->second;
        }
        if (last_is_a) items->push_back(dynamic_cast<T*>(c));
      }
      slot.generation = index_.generation;
      slot.items = std::move(items);
      slot.patch = &Runtime::patch_list<T>;
    }
    return ComponentList<T>(std::static_pointer_cast<const std::vector<T*>>(slot.items));
  }

  RuntimeOptions options_;
  Runtime* previous_current_ = nullptr;
  TimeState time_;
  Input input_;
  Random random_;
  Prefs* prefs_ = nullptr;
  // The store is checkpointed at every scene change and at least this often (unscaled time).
  static constexpr double kCheckpointSeconds = 30;
  double last_checkpoint_at_ = 0;
  void checkpoint_prefs();
  std::unique_ptr<AddressLauncher> own_launcher_;
  std::unique_ptr<AddressOpener> addresses_;
  std::vector<System*> systems_;
  SceneBackend* scene_backend_ = nullptr;

  std::vector<GameObject*> roots_;
  std::unordered_map<GameObject*, std::unique_ptr<GameObject>> objects_;  // owns all, any depth
  int building_ = 0;  // while a scene or copy is built, activation hooks wait
  std::vector<std::unique_ptr<GameObject>> graveyard_;
  std::vector<std::unique_ptr<Component>> component_graveyard_;
  ObjectPool pool_;
  mutable ComponentIndex index_;
  mutable bool order_dirty_ = true;
  // Roots added since the index was last up to date, last in hierarchy order: walked alone
  // at the next request (see component_index.h).
  mutable std::vector<GameObject*> new_roots_;
  uint64_t activation_seq_ = 0;  // stamps awake and on_enable, for "the one enabled last"
  uint64_t activation_changes_ = 0;  // objects activated, deactivated or re-parented
  std::vector<Component*> start_queue_;
  struct DeferredDestroy {
    Ref<GameObject> obj;
    Ref<Component> comp;
    double at_time = 0;
  };
  std::vector<DeferredDestroy> deferred_;

  std::vector<std::unique_ptr<Invoke>> invokes_;
  uint64_t invoke_seq_ = 0;
  std::vector<std::unique_ptr<RoutineEntry>> routines_;
  uint64_t routine_seq_ = 0;

  int active_scene_ = -1;
  std::optional<int> pending_scene_;
  std::vector<std::shared_ptr<SceneLoad>> loads_;
  std::shared_ptr<SceneLoad> read_ahead_;  // read_scene_ahead's, until load_scene_now takes it
  // Posts the load's scene to the scene worker to be read and parsed.
  void post_prepare(const std::shared_ptr<SceneLoad>& load);
  // Parses scene files for background loads and frees them once they are built (a city's takes
  // milliseconds, which would lengthen the frame that swaps the scene in).
  SceneWorker scene_worker_;
  uint64_t release_task_ = 0;
  void release_in_background(std::unique_ptr<PreparedScene> prepared);
  std::function<void(uint64_t)> async_load_observer_;
  std::deque<uint64_t> async_load_frames_;

  bool app_paused_ = false;
  bool editing_ = false;
  bool quit_requested_ = false;
  uint64_t next_object_id_ = 1;
  uint64_t transform_changes_ = 0;
  uint64_t memory_releases_ = 0;
  std::chrono::steady_clock::time_point last_frame_clock_;
  bool clock_started_ = false;
};

// Shorthands for game code.
inline Runtime& runtime() { return Runtime::current(); }
Prefs& prefs();

}  // namespace engine
