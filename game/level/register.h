#pragma once
#include "engine/scene/registry.h"

namespace game {
// The level scene's components: G_manager, LevelManager, the objective triggers, CarParking,
// the passenger ride and the bystanders.
void register_level_types(engine::Registry& registry);
}  // namespace game
