#pragma once
// The world position of an object that rarely moves (a road's checkpoint), worked out again
// only when its transform or one on its way to the root has changed: Transform::position()
// climbs the whole chain on every call. The answer is always the one position() gives.
#include <cstdint>
#include <utility>
#include <vector>

#include "engine/core/game_object.h"

namespace game {

class StillPosition {
 public:
  engine::Vec3 of(const engine::Transform& t) {
    if (!matches(t)) {
      chain_.clear();
      for (const engine::Transform* p = &t; p; p = p->parent())
        chain_.emplace_back(p, p->version());
      position_ = t.position();
    }
    return position_;
  }

 private:
  // Every transform of the chain, in order, each at the version it had when worked out: a move,
  // turn, scale or re-parenting anywhere on it changes one of them.
  bool matches(const engine::Transform& t) const {
    size_t i = 0;
    for (const engine::Transform* p = &t; p; p = p->parent(), ++i)
      if (i >= chain_.size() || chain_[i].first != p || chain_[i].second != p->version())
        return false;
    return i == chain_.size();
  }
  std::vector<std::pair<const engine::Transform*, uint64_t>> chain_;
  engine::Vec3 position_;
};

}  // namespace game
