#pragma once
// Small helpers shared by the menu's source files. Scene references may be empty (a scene
// built without some panel); every helper treats an empty one as nothing to do.
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/object.h"

namespace game::menu_detail {

// Shows or hides an object with everything under it.
inline void show(const engine::Ref<engine::GameObject>& obj, bool on) {
  if (engine::GameObject* g = obj.get()) g->set_active(on);
}

// Element i of a list of scene references, or null when i is outside the list.
template <class T>
T* at(const std::vector<engine::Ref<T>>& list, int i) {
  if (i < 0 || i >= static_cast<int>(list.size())) return nullptr;
  return list[static_cast<size_t>(i)].get();
}

inline void show_at(const std::vector<engine::Ref<engine::GameObject>>& list, int i, bool on) {
  if (engine::GameObject* g = at(list, i)) g->set_active(on);
}

}  // namespace game::menu_detail
