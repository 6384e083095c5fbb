/*
 * Turns Escape and the app's loss of the foreground into calls on G_manager. Two predicates over
 * its flags and panels decide what applies: playing needs the pause panel hidden and
 * paused_on_panel needs it shown, so at most one holds. With only a result panel up, neither does
 * and Escape is ignored.
 */
#include "game/level/level_input.h"

#include "engine/core/input.h"
#include "engine/core/time.h"
#include "game/level/g_manager.h"

namespace game {

namespace {
bool shown(const engine::GameObject* panel) {
  // A panel that is not set counts as hidden.
  return panel && panel->active_in_hierarchy();
}
}  // namespace

bool LevelInput::playing(const G_manager& gm) {
  return gm.isgame && engine::Time::time_scale() > 0 && !shown(gm.levelpause_panel) &&
         !shown(gm.levelfailed_panel) && !shown(gm.levelcomplete_panel) &&
         !shown(gm.rateuspanel) && !shown(gm.loading_bar);
}

bool LevelInput::paused_on_panel(const G_manager& gm) {
  return shown(gm.levelpause_panel) && !shown(gm.loading_bar);
}

void LevelInput::update() {
  if (!engine::Input::get_key_down(engine::Key::Escape)) return;
  G_manager* gm = G_manager::Instance();
  if (!gm) return;
  if (playing(*gm))
    gm->Pause();
  else if (paused_on_panel(*gm))
    gm->Resume();
}

void LevelInput::on_application_pause(bool paused) {
  G_manager* gm = G_manager::Instance();
  // Coming back to the app does nothing here, so the level stays paused.
  if (paused && gm && playing(*gm)) gm->pause_play();
}

void LevelInput::reflect(engine::TypeBuilder<LevelInput>&) {}

}  // namespace game
