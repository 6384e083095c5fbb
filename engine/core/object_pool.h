#pragma once
// Object trees kept for reuse: copies made with Runtime::instantiate_pooled keep their objects
// and their components' memory when destroyed, and a later copy of the same original is built
// into them instead of new ones (the traffic spawner places and removes several cars a frame).
//
// A reused tree is rebuilt exactly as a new copy: the same copy steps in the same order (new
// ids and reference tokens, every component constructed again and given the original's field
// values, awake/on_enable/start again), so nothing a script can see tells the two apart. A
// destroyed tree goes through every hook of a destroy, and its components are destructed at
// the end of that frame, when a destroyed object's memory would be freed; only the memory
// stays. A tree whose shape changed while it lived (children or components added or removed)
// is freed as any other, and a copy of an original whose shape changed is made new.
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace engine {

class GameObject;
struct TypeInfo;  // engine/scene registry: opaque here

// One copied tree and its shape, in hierarchy order (the order a copy creates its objects).
struct PooledTree {
  uint64_t original_id = 0;  // the object it is a copy of
  // The shape: each object's number of children and of the components the copy made (its
  // first ones; components added later by code are not part of the copy), and their types.
  std::vector<uint32_t> child_counts;
  std::vector<uint32_t> component_counts;
  std::vector<const TypeInfo*> component_types;
  // While pooled: the objects (the runtime's own map nodes, so taking them back allocates
  // nothing) and each component's memory, its object destructed, in the same order.
  using ObjectNode = std::unordered_map<GameObject*, std::unique_ptr<GameObject>>::node_type;
  std::vector<ObjectNode> objects;
  std::vector<void*> component_memory;
  ~PooledTree();
};

class ObjectPool {
 public:
  ObjectPool() = default;
  ObjectPool(const ObjectPool&) = delete;
  ObjectPool& operator=(const ObjectPool&) = delete;
  ~ObjectPool() { clear(); }

  // A tree ready for reuse as a copy of the object with this id, or null (a miss).
  std::unique_ptr<PooledTree> take(uint64_t original_id);
  // A destroyed tree: ready for reuse once its frame's memory is released.
  void put_back(std::unique_ptr<PooledTree> tree) { cooling_.push_back(std::move(tree)); }
  // A tree made ready up front (Runtime::reserve_pooled).
  void add_ready(std::unique_ptr<PooledTree> tree) { ready_.push_back(std::move(tree)); }
  size_t ready_count(uint64_t original_id) const;
  // The end of a frame: the trees destroyed in it destruct their components and are ready.
  void release_memory();
  // Frees every tree not in use (a scene is replaced; the runtime goes away). Trees destroyed
  // in this frame keep their memory until release_memory, as any destroyed object does.
  void clear();

  // Copies made new although the pool was asked (the first copies, or a shape that changed).
  uint64_t misses() const { return misses_; }
  uint64_t reuses() const { return reuses_; }
  void count_miss() { ++misses_; }
  size_t ready_count() const { return ready_.size(); }

 private:
  std::vector<std::unique_ptr<PooledTree>> cooling_;  // destroyed this frame
  std::vector<std::unique_ptr<PooledTree>> freeing_;  // destroyed this frame, then cleared
  std::vector<std::unique_ptr<PooledTree>> ready_;
  uint64_t misses_ = 0;
  uint64_t reuses_ = 0;
};

}  // namespace engine
