#pragma once
// TwoWayRoad: on the parent of a road of checkpoints (a Car_Instantiate's PathParent), names the
// parent of the same road's other lane: its k-th descendant (hierarchy order, depth first, the
// parent itself as entry 0, as the checkpoints are counted) stands beside checkpoint k on the
// other side of the street. A traffic car driving its route back is sent to those points, so
// it comes back on its own right-hand side, never against the cars of the lane it came up.
#include "engine/core/component.h"
#include "engine/scene/registry.h"

namespace game {

class TwoWayRoad : public engine::Component {
 public:
  engine::Ref<engine::GameObject> Opposite;
  static void reflect(engine::TypeBuilder<TwoWayRoad>& t) {
    t.field("Opposite", &TwoWayRoad::Opposite);
  }
};

}  // namespace game
