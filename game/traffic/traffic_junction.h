#pragma once
// TrafficJunction: where two streets cross, a box (`size`, about its object, turned with the
// object's yaw) that one traffic car's path holds at a time. A car whose way ahead reaches the
// box takes it if it is free, joins the cars in it when they all drive its way (one behind the
// other through it), and otherwise waits short of it; the car lets it go once neither its body
// nor its way ahead is in the box. See right_of_way.h.
#include <vector>

#include "engine/core/component.h"
#include "engine/scene/registry.h"

namespace game {

class TrafficJunction : public engine::Component {
 public:
  engine::Vec3 size{12, 4, 12};
  // The cars that hold the junction, in the order they took it (none: it is free).
  std::vector<engine::Ref<engine::GameObject>> heldBy;
  static void reflect(engine::TypeBuilder<TrafficJunction>& t) {
    t.field("size", &TrafficJunction::size).field("heldBy", &TrafficJunction::heldBy);
  }
};

}  // namespace game
