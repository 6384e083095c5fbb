/*
 * Mirrors the ride's three flags onto a seated model in each late_update. Only isDropOnce standing
 * alone counts as riding: once isAnimation rises for the drop-off the model hides, and without a
 * G_manager it is hidden too.
 */
#include "game/level/pillion_passenger.h"

#include "game/level/g_manager.h"

namespace game {

// --- PillionPassenger -----------------------------------------------------------------------
bool PillionPassenger::riding(bool isDropOnce, bool isAnimation, bool isDropAnim) {
  return isDropOnce && !isAnimation && !isDropAnim;
}

void PillionPassenger::late_update() {
  if (!seated) return;
  const G_manager* gm = G_manager::Instance();
  const bool on = gm && riding(gm->isDropOnce, gm->isAnimation, gm->isDropAnim);
  if (seated->active_self() != on) seated->set_active(on);
}

void PillionPassenger::reflect(engine::TypeBuilder<PillionPassenger>& t) {
  t.field("seated", &PillionPassenger::seated);
}

}  // namespace game
