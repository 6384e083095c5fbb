/*
 * Polls the current bike in late_update and writes its speed and gear into two optional text
 * elements; with no bike present they read 0 and N.
 */
#include "game/level/level_hud.h"

#include <fmt/format.h>

#include <cmath>

#include "engine/ui/ui.h"
#include "game/level/kit_access.h"

namespace game {

// --- LevelHud -----------------------------------------------------------------------------------
std::string LevelHud::gear_text(int gear) {
  // Any negative gear, not just -1, reads as reverse.
  if (gear < 0) return "R";
  if (gear == 0) return "N";
  return std::to_string(gear);
}

std::string LevelHud::speed_text(float kmh) {
  // Clamped before rounding: 27.5 gives 28 and -3 gives 0.
  return fmt::format("{}", static_cast<int>(std::lround(std::max(0.0f, kmh))));
}

void LevelHud::late_update() {
  const kit::BikeReadout bike = kit::current_bike_readout();
  if (speed) speed->set_text(speed_text(bike.present ? bike.speed_kmh : 0));
  if (gear) gear->set_text(gear_text(bike.present ? bike.gear : 0));
}

void LevelHud::reflect(engine::TypeBuilder<LevelHud>& t) {
  t.field("speed", &LevelHud::speed).field("gear", &LevelHud::gear);
}

}  // namespace game
