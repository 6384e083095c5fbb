/*
 * Creates a reddish text line under the scene's canvas when the progress store is failing, and
 * logs the same error; while the store works, the first test ends the call.
 */
#include "game/menu/unsaved_progress_notice.h"

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/prefs.h"
#include "engine/core/runtime.h"
#include "engine/ui/ui.h"

namespace game {

void show_unsaved_progress_notice_once(engine::Runtime& runtime) {
  if (!runtime.has_prefs() || !runtime.prefs().failing()) return;
  engine::GameObject* canvas = runtime.find_by_path("/Canvas");
  // The canvas is tested first, so a scene without one does not use up the once-only notice.
  if (!canvas || !runtime.prefs().first_failure_notice()) return;
  engine::GameObject* line =
      runtime.create_object("UnsavedProgressNotice", &canvas->transform());
  auto* rect = line->add_component<engine::RectTransform>();
  // Across the bottom of the screen, clear of the menu's buttons.
  rect->anchor_min = {0, 0};
  rect->anchor_max = {1, 0};
  rect->pivot = {0.5f, 0};
  rect->anchored_position = {0, 8};
  // Width is relative to the stretched anchors: a canvas 1280 wide gives a line of 1240, 20 in
  // from either side.
  rect->size_delta = {-40, 36};
  auto* text = line->add_component<engine::Text>();
  text->set_text("Progress cannot be saved: " + runtime.prefs().last_error());
  text->font_size = 22;
  text->color = engine::Color{1.0f, 0.35f, 0.3f, 1.0f};
  text->raycast_target = false;  // the buttons under it still take touches
  engine::log::infof("Told the player that progress cannot be saved ({})",
                     runtime.prefs().last_error());
}

}  // namespace game
