#pragma once
// One object as the scenario runner's `dump` prints it: one line of JSON with its path, whether
// it is active, its world position and rotation, its velocity (with a rigid body) and every
// component's fields in the order the type registers them. Recordings keep a digest of each.
#include <string>

#include "engine/core/game_object.h"
#include "engine/scene/scene_system.h"

namespace app::scenario {

std::string dump_line(const engine::SceneSystem& scenes, const engine::GameObject& obj);

}  // namespace app::scenario
