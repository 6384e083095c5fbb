/*
 * Sets one Animator flag at start; an object without an Animator is left alone.
 */
#include "game/level/pavement_walker.h"

#include "engine/render/components.h"

namespace game {

void PavementWalker::start() {
  if (auto* animator = get_component<engine::Animator>()) animator->set_bool("Grounded", true);
}

}  // namespace game
