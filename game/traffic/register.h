#pragma once
#include "engine/scene/registry.h"

namespace game {
// City traffic and paths: NodeScript, CarPath, Car_Instantiate, NavigationScript,
// NavigationScript_1, Pedestrian_movement, Move_Path and Move.
void register_traffic_types(engine::Registry& registry);
}  // namespace game
