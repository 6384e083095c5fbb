#pragma once
#include "engine/scene/registry.h"

namespace app {
// Registers every component type of the engine, the kits and the game (once per process).
void register_all(engine::Registry& registry);
}  // namespace app
