/*
 * Polls the listed panels on enabling and at each late update, and turns the canvas off while one
 * of them is active in the hierarchy.
 */
#include "game/level/hidden_under_panels.h"

#include "engine/ui/ui.h"

namespace game {

void HiddenUnderPanels::on_enable() {
  apply();
}

void HiddenUnderPanels::late_update() {
  apply();
}

void HiddenUnderPanels::apply() {
  bool covered = false;
  for (const auto& p : panels) covered = covered || (p && p->active_in_hierarchy());
  // Enabled equal to covered means the canvas is in the wrong state; otherwise it is left
  // untouched.
  if (auto* canvas = get_component<engine::Canvas>(); canvas && canvas->enabled() == covered)
    canvas->set_enabled(!covered);
}

void HiddenUnderPanels::reflect(engine::TypeBuilder<HiddenUnderPanels>& t) {
  t.field("panels", &HiddenUnderPanels::panels);
}

}  // namespace game
