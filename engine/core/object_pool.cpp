#include "engine/core/object_pool.h"

#include <new>

#include "engine/core/component.h"
#include "engine/core/game_object.h"

namespace engine {

PooledTree::~PooledTree() {
  // The objects' memory goes with their nodes; a component's memory is freed as make_unique's
  // new allocated it (the registry pools no over-aligned type).
  for (void* memory : component_memory) ::operator delete(memory);
}

std::unique_ptr<PooledTree> ObjectPool::take(uint64_t original_id) {
  // The last one put back first: its memory is the likeliest still in the cache.
  for (size_t i = ready_.size(); i-- > 0;) {
    if (ready_[i]->original_id != original_id) continue;
    std::unique_ptr<PooledTree> tree = std::move(ready_[i]);
    ready_.erase(ready_.begin() + static_cast<std::ptrdiff_t>(i));
    ++reuses_;
    return tree;
  }
  return nullptr;
}

size_t ObjectPool::ready_count(uint64_t original_id) const {
  size_t n = 0;
  for (const auto& tree : ready_) n += tree->original_id == original_id;
  return n;
}

void ObjectPool::release_memory() {
  freeing_.clear();
  for (std::unique_ptr<PooledTree>& tree : cooling_) {
    tree->component_memory.clear();
    for (size_t o = 0; o < tree->objects.size(); ++o) {
      GameObject& obj = *tree->objects[o].mapped();
      const size_t kept = tree->component_counts[o];
      for (size_t i = 0; i < obj.components_.size(); ++i) {
        if (i >= kept) {
          obj.components_[i].reset();  // added by code after the copy: freed as usual
          continue;
        }
        Component* c = obj.components_[i].release();
        void* memory = dynamic_cast<void*>(c);
        c->~Component();
        tree->component_memory.push_back(memory);
      }
      obj.components_.clear();
    }
    ready_.push_back(std::move(tree));
  }
  cooling_.clear();
}

void ObjectPool::clear() {
  ready_.clear();
  for (auto& tree : cooling_) freeing_.push_back(std::move(tree));
  cooling_.clear();
}

}  // namespace engine
