#pragma once
// PavementWalker: a person on the pavements (a route walker or a straight-ahead one) tells the
// Animator on its object, once at start, that it stands on its feet ("Grounded"). The
// Animator's Character controller then plays "Walk" while the walker's object moves and
// "Idle" while it waits at a kerb, the walk advancing with the distance walked.
#include "engine/core/component.h"
#include "engine/scene/registry.h"

namespace game {

class PavementWalker : public engine::Component {
 public:
  void start() override;
  static void reflect(engine::TypeBuilder<PavementWalker>&) {}
};

}  // namespace game
