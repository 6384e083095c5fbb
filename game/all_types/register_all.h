#pragma once
#include "engine/scene/registry.h"

namespace game {
// Registers every component type of the engine, the kits and the game (once per registry): the
// one list the program, the tests and the fuzz targets share. A scene file, the editor and
// scenario scripts can name only what is registered here.
void register_all(engine::Registry& registry);
}  // namespace game
