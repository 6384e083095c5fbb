#pragma once
#include "engine/core/component.h"
#include "engine/scene/registry.h"

namespace game {

// A trigger zone under the whole world: whatever falls into it (a vehicle off an edge, through
// a gap) fails the level as water does, by raising G_manager's failure flag.
class OutOfWorld : public engine::Component {
 public:
  void on_trigger_enter(engine::Collider& other) override;
  static void reflect(engine::TypeBuilder<OutOfWorld>& t);
};

}  // namespace game
