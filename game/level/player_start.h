#pragma once
// Where a level layout starts. The vehicles, their cameras and whatever else rides with them
// stand in the level scene as they would at the city's origin (at the origin, facing +z); the
// layout's PlayerStart carries them to its own pose when the layout is shown, so each level
// can start somewhere else in the city. It runs in awake, which the layout gets as it is
// activated while the scene's objects are created: every start-up step after it (the level
// controller activating the saved vehicle, the passenger taking the camera's place) sees the
// vehicles where the level starts.
#include <vector>

#include "engine/core/component.h"
#include "engine/scene/registry.h"

namespace game {

class PlayerStart : public engine::Component {
 public:
  // Moved by this object's pose: position p, rotation q becomes start ∘ (p, q).
  std::vector<engine::Ref<engine::GameObject>> carried;

  void awake() override;
  static void reflect(engine::TypeBuilder<PlayerStart>& t);

 private:
  bool done_ = false;  // carried once, even if the layout is shown again
};

}  // namespace game
