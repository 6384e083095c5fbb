/*
 * Handles a body entering the zone: logs the path of its object, reports LeftCity, then raises the
 * failure flag if a controller exists. No tag is checked, so any body counts, not just the
 * player's.
 */
#include "game/level/out_of_world.h"

#include "engine/core/log.h"
#include "engine/physics/collider.h"
#include "game/level/failure_reason.h"
#include "game/level/g_manager.h"

namespace game {

// --- OutOfWorld -------------------------------------------------------------------------------
void OutOfWorld::on_trigger_enter(engine::Collider& other) {
  engine::log::infof("Fell out of the world: {}", other.game_object().path());
  FailureReason::report(FailureReason::Why::LeftCity);
  if (G_manager* gm = G_manager::Instance()) gm->isLevelFailed = true;
}

void OutOfWorld::reflect(engine::TypeBuilder<OutOfWorld>&) {}

}  // namespace game
