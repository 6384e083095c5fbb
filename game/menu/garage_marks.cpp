#include "game/menu/garage_marks.h"

#include "engine/core/prefs.h"
#include "engine/core/runtime.h"
#include "engine/ui/ui.h"
#include "game/menu/menumanager.h"
#include "game/progress/progress_keys.h"

namespace game {

namespace {
void set_active(const engine::Ref<engine::GameObject>& o, bool on) {
  if (o && o->active_self() != on) o->set_active(on);
}
// Hides or shows what an object draws, itself and below, leaving it active (its texts are
// still written by the garage while hidden).
void set_drawn(engine::GameObject& o, bool on) {
  for (engine::Graphic* g : o.get_components_in_children<engine::Graphic>(true))
    if (g->enabled() != on) g->set_enabled(on);
}
}  // namespace

void GarageOwnership::on_enable() {
  shown_ = -1;
  show();
}

void GarageOwnership::update() {
  show();
}

void GarageOwnership::show() {
  const Menumanager* m = garage.get();
  if (!m) return;
  const int index = characters ? m->character_counter() : m->vehicle_counter();
  const std::string key = characters ? keys::character_key(index) : keys::vehicle_key(index);
  // The garage's own rule: anything but 0 is owned (it hides the buy button and the lock).
  const bool owned = engine::prefs().get_int(key) != 0;
  const std::vector<std::string>& prices = characters ? m->CharacterPrices : m->vehiclePrices;
  const bool free = !owned && index >= 0 && index < static_cast<int>(prices.size()) &&
                    prices[static_cast<size_t>(index)] == "0";
  const int state = owned ? 1 : (free ? 2 : 0);
  if (state != shown_) {  // the row's drawing changes only with what is on show
    shown_ = state;
    for (const auto& o : price_row)
      if (o) set_drawn(*o, state == 0);
  }
  set_active(owned_badge, owned);
  set_active(free_badge, free);
}

void GarageOwnership::reflect(engine::TypeBuilder<GarageOwnership>& t) {
  t.field("garage", &GarageOwnership::garage)
      .field("characters", &GarageOwnership::characters)
      .field("price_row", &GarageOwnership::price_row)
      .field("owned_badge", &GarageOwnership::owned_badge)
      .field("free_badge", &GarageOwnership::free_badge);
}

void LevelDoneMarks::on_enable() {
  show();
}

void LevelDoneMarks::update() {
  show();
}

void LevelDoneMarks::show() {
  const engine::Prefs& prefs = engine::prefs();
  for (size_t i = 0; i < marks.size(); ++i) {
    std::string_view key = keys::level_marker_key(static_cast<int>(i) + 1);
    set_active(marks[i], !key.empty() && prefs.has_key(key));
  }
}

void LevelDoneMarks::reflect(engine::TypeBuilder<LevelDoneMarks>& t) {
  t.field("marks", &LevelDoneMarks::marks);
}

}  // namespace game
