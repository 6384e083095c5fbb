/*
 * Reads the saved level number once in awake, switches on the matching layout and, for the last
 * level, switches off the next-level button.
 */
#include "game/level/level_manager.h"

#include "engine/core/prefs.h"
#include "engine/core/runtime.h"
#include "game/progress/progress_keys.h"

namespace game {

void LevelManager::awake() {
  int n = engine::prefs().get_int(keys::kLevelLoad);
  if (n < 1 || n > keys::kLevelCount) return;  // no level chosen: nothing is shown
  // Level 3 is Levels[2]. A list shorter than kLevelCount or an empty slot shows no layout.
  if (n <= static_cast<int>(Levels.size()) && Levels[static_cast<size_t>(n - 1)])
    Levels[static_cast<size_t>(n - 1)]->set_active(true);
  if (n == keys::kLevelCount && nextLevelButton) nextLevelButton->set_active(false);
}

void LevelManager::reflect(engine::TypeBuilder<LevelManager>& t) {
  t.field("Levels", &LevelManager::Levels).field("nextLevelButton", &LevelManager::nextLevelButton);
}

}  // namespace game
