/*
 * Adds the menu's component types to the engine's registry, each under a string spelled exactly
 * like its C++ class name.
 */
#include "game/menu/register.h"

#include "game/menu/audio_settings.h"
#include "game/menu/garage_marks.h"
#include "game/menu/menumanager.h"
#include "game/menu/play_sound.h"

namespace game {
void register_menu_types(engine::Registry& registry) {
  registry.add<Menumanager>("Menumanager");
  registry.add<MyAudioSettings>("MyAudioSettings");
  registry.add<PlaySound>("PlaySound");
  registry.add<GarageOwnership>("GarageOwnership");
  registry.add<LevelDoneMarks>("LevelDoneMarks");
}
}  // namespace game
