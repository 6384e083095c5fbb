#pragma once
// Shows the level chosen in the menu: the level scene holds all ten layouts, inactive, and this
// activates the one named by "LevelLoad" while the scene's objects are being created, so that
// every start-up step (the level controller's time table first of all) sees it.
#include <vector>

#include "engine/core/component.h"
#include "engine/scene/registry.h"

namespace game {

class LevelManager : public engine::Component {
 public:
  std::vector<engine::Ref<engine::GameObject>> Levels;        // entry n-1 is level n
  engine::Ref<engine::GameObject> nextLevelButton;  // hidden after the last level

  void awake() override;
  static void reflect(engine::TypeBuilder<LevelManager>& t);
};

}  // namespace game
