#pragma once
#include "engine/scene/registry.h"

namespace game {
// Menumanager, MyAudioSettings and PlaySound.
void register_menu_types(engine::Registry& registry);
}  // namespace game
