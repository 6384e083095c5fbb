#pragma once
// The active objects under one, depth first in hierarchy order: how a road lists its
// checkpoints and a rail its nodes.
#include <vector>

#include "engine/core/game_object.h"

namespace game {

inline void collect_active_descendants(engine::GameObject& obj,
                                       std::vector<engine::Ref<engine::GameObject>>& out) {
  for (engine::Transform* child : obj.transform().children()) {
    engine::GameObject& c = child->game_object();
    if (!c.active_in_hierarchy()) continue;
    out.emplace_back(&c);
    collect_active_descendants(c, out);
  }
}

}  // namespace game
