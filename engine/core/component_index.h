#pragma once
// The runtime's index of its own components and tags. Systems and game code ask the runtime
// that owns the objects (`runtime.components<AudioSource>()`) instead of keeping process-wide
// instance lists: two runtimes (a test beside another, the editor and its play) never see each
// other's objects, and nothing walks the tree every frame to find a camera or a tag.
//
// The index is brought up to date lazily, the first time it is asked for after a change, so a
// frame with no change costs nothing. Most changes (an object or component activated, enabled,
// re-parented, re-tagged, added to a tree already indexed) mean one walk of the whole tree.
// Two are cheap, as object copies make and remove them every frame: a new root tree (a copy,
// however it changes before the next request) is walked alone and appended, since it comes
// last in hierarchy order; a destroyed tree's components and tags are erased from the lists,
// where they stand together.
#include <memory>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <vector>

namespace engine {

class Component;
class GameObject;

// A snapshot of the components of one type. It stays valid while the caller iterates, even
// when the loop body enables, adds or destroys components (the next request sees those).
// Components destroyed meanwhile keep their memory to the end of the frame; check destroyed().
template <class T>
class ComponentList {
 public:
  ComponentList() : items_(std::make_shared<const std::vector<T*>>()) {}
  explicit ComponentList(std::shared_ptr<const std::vector<T*>> items) : items_(std::move(items)) {}
  auto begin() const { return items_->begin(); }
  auto end() const { return items_->end(); }
  size_t size() const { return items_->size(); }
  bool empty() const { return items_->empty(); }
  T* operator[](size_t i) const { return (*items_)[i]; }
  T* front() const { return items_->empty() ? nullptr : items_->front(); }
  T* back() const { return items_->empty() ? nullptr : items_->back(); }
  const std::vector<T*>& vector() const { return *items_; }

 private:
  std::shared_ptr<const std::vector<T*>> items_;
};

// What one walk of the tree produces; the per-type lists are filtered from it on demand.
struct ComponentIndex {
  uint64_t generation = 0;  // bumped by every rebuild
  // Components of objects active in the hierarchy, in hierarchy order (enabled or not).
  std::vector<Component*> active;
  // Of those, the ones whose class has each per-frame hook (fixed_update, update,
  // late_update): the frame's own lists.
  std::vector<Component*> fixed_updating, updating, late_updating;
  // Every live component, inactive objects included, in hierarchy order.
  std::vector<Component*> all;
  // Objects active in the hierarchy by tag, in hierarchy order.
  std::unordered_map<std::string, std::vector<GameObject*>> tagged;

  struct TypeList {
    uint64_t generation = 0;
    std::shared_ptr<const void> items;  // a std::vector<T*>
    std::unordered_map<const std::type_info*, bool> is_a;  // concrete type -> is a T
    // Follows the index without filtering it again: appends the T's among new components, or
    // erases those of a destroyed tree (the list's items of it stand together). A list handed
    // out is never changed: the change goes to a copy. False when the components to erase are
    // not where they should be (the caller then rebuilds everything).
    bool (*patch)(TypeList& self, Component* const* components, size_t count, bool enabled_only,
                  bool erase) = nullptr;
  };
  std::unordered_map<std::type_index, TypeList> enabled_of_type;
  std::unordered_map<std::type_index, TypeList> all_of_type;
};

}  // namespace engine
