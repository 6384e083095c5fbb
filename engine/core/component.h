#pragma once
// Component: the base of every behaviour and every piece of engine state attached to an object.
// All hooks are empty by default; the runtime calls them in the frame order documented in
// docs/architecture.md. A disabled component gets no update calls, but its timed calls and
// routines keep running (they stop when its object is deactivated or destroyed).
#include <cstdint>
#include <optional>
#include <type_traits>
#include <string>
#include <string_view>

#include "engine/core/game_object.h"
#include "engine/core/routine.h"

namespace engine {

class Collider;  // engine/physics
class Gizmos;    // engine/core/gizmos.h
class Runtime;
struct TypeInfo;  // engine/scene registry

class Component : public Object {
 public:
  Component() = default;
  ~Component() override = default;

  // Lifecycle, in the order the runtime calls them.
  virtual void awake() {}
  virtual void on_enable() {}
  virtual void start() {}
  virtual void fixed_update() {}
  virtual void update() {}
  virtual void late_update() {}
  virtual void on_disable() {}
  virtual void on_destroy() {}
  virtual void on_trigger_enter(Collider& other) {}
  virtual void on_trigger_stay(Collider& other) {}
  virtual void on_trigger_exit(Collider& other) {}
  virtual void on_application_pause(bool paused) {}
  // Edit-mode hooks, called only by the editor.
  virtual void on_validate() {}
  virtual void on_draw_gizmos(Gizmos& gizmos) {}
  virtual void editor_update() {}

  GameObject& game_object() const { return *owner_; }
  Transform& transform() const { return owner_->transform(); }
  Runtime& runtime() const { return owner_->runtime(); }
  const std::string& name() const { return owner_->name(); }
  const std::string& tag() const { return owner_->tag(); }
  bool compare_tag(std::string_view t) const { return owner_->compare_tag(t); }

  bool enabled() const { return enabled_; }
  void set_enabled(bool e);
  // Enabled and on an object active in the hierarchy.
  bool is_active_and_enabled() const;
  bool destroyed() const { return destroyed_; }
  // When this component last got awake / on_enable, on its runtime's one running count: the
  // kits pick "the bike enabled last" and "the camera created last" with these.
  uint64_t awake_order() const { return awake_seq_; }
  uint64_t enable_order() const { return enable_seq_; }

  template <class T>
  T* get_component() const {
    return owner_->get_component<T>();
  }

  // Timed calls by method name, in scaled time; names resolve through the type registry.
  void invoke(std::string_view method, double delay);
  void invoke_repeating(std::string_view method, double delay, double rate);
  void cancel_invoke(std::string_view method);
  void cancel_invoke();
  bool is_invoking(std::string_view method) const;
  bool is_invoking() const;

  // Routines: runs the routine to its first wait at once.
  RoutineHandle start_routine(Routine routine);
  void stop_routine(RoutineHandle handle);
  void stop_all_routines();

  // The per-frame hooks its class overrides (kFixedUpdateHook, ...): the frame calls only
  // those. A component whose class is not known to the code that made it has all of them.
  static constexpr uint8_t kFixedUpdateHook = 1, kUpdateHook = 2, kLateUpdateHook = 4,
                           kAllFrameHooks = 7;
  uint8_t frame_hooks() const { return frame_hooks_; }
  void set_frame_hooks(uint8_t hooks) { frame_hooks_ = hooks; }

  // The registered type of this component (null for unregistered helper components).
  const TypeInfo* type_info() const { return type_info_; }
  void set_type_info(const TypeInfo* t) { type_info_ = t; }

 private:
  friend class GameObject;
  friend class Runtime;
  GameObject* owner_ = nullptr;
  const TypeInfo* type_info_ = nullptr;
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool enable_called_ = false;  // on_enable delivered and not yet matched by on_disable
  bool destroyed_ = false;
  bool start_pending_ = false;
  // A timed call was ever scheduled for it: a removal of the many that never had one (every
  // traffic car's parts) need not look through the runtime's timed calls.
  bool had_invokes_ = false;
  uint64_t awake_seq_ = 0;
  uint64_t enable_seq_ = 0;
  uint8_t frame_hooks_ = kAllFrameHooks;
};

// The per-frame hooks T overrides, known from its class: &T::update names Component's own
// when T does not override it. A hook the check cannot see (declared private) counts as
// overridden.
template <class T>
constexpr uint8_t frame_hooks_of() {
  using Hook = void (Component::*)();
  uint8_t hooks = 0;
  if constexpr (requires { &T::fixed_update; }) {
    if constexpr (!std::is_same_v<decltype(&T::fixed_update), Hook>)
      hooks |= Component::kFixedUpdateHook;
  } else {
    hooks |= Component::kFixedUpdateHook;
  }
  if constexpr (requires { &T::update; }) {
    if constexpr (!std::is_same_v<decltype(&T::update), Hook>) hooks |= Component::kUpdateHook;
  } else {
    hooks |= Component::kUpdateHook;
  }
  if constexpr (requires { &T::late_update; }) {
    if constexpr (!std::is_same_v<decltype(&T::late_update), Hook>)
      hooks |= Component::kLateUpdateHook;
  } else {
    hooks |= Component::kLateUpdateHook;
  }
  return hooks;
}

template <class T, class... Args>
T* GameObject::add_component(Args&&... args) {
  auto c = std::make_unique<T>(std::forward<Args>(args)...);
  c->set_frame_hooks(frame_hooks_of<T>());
  return static_cast<T*>(add_component(std::move(c)));
}

}  // namespace engine
