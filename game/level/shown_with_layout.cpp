/*
 * Switches a list of objects on and off with this component, skipping empty references and objects
 * already in the wanted state.
 */
#include "game/level/shown_with_layout.h"

namespace game {

void ShownWithLayout::on_enable() {
  show(true);
}

void ShownWithLayout::on_disable() {
  show(false);
}

void ShownWithLayout::show(bool on) {
  for (const auto& o : shown)
    if (o && o->active_self() != on) o->set_active(on);
}

void ShownWithLayout::reflect(engine::TypeBuilder<ShownWithLayout>& t) {
  t.field("shown", &ShownWithLayout::shown);
}

}  // namespace game
