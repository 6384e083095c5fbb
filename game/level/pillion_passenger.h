#pragma once
#include "engine/core/component.h"
#include "engine/scene/registry.h"

namespace game {

// The seated passenger on a vehicle's pillion seat: shown while the passenger rides (after the
// pickup's hand-over, until the drop-off begins), hidden otherwise. It is only a model: the
// passenger of the ride itself stays hidden at its drop position, as the ride expects.
class PillionPassenger : public engine::Component {
 public:
  engine::Ref<engine::GameObject> seated;

  void late_update() override;
  // Riding: the pickup is done and the drop-off has not begun.
  static bool riding(bool isDropOnce, bool isAnimation, bool isDropAnim);

  static void reflect(engine::TypeBuilder<PillionPassenger>& t);
};

}  // namespace game
