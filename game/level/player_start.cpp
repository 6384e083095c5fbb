/*
 * Applies this object's pose, once, to each object in the carried list.
 */
#include "game/level/player_start.h"

#include "engine/core/game_object.h"

namespace game {

void PlayerStart::awake() {
  if (done_) return;
  // A second pass would add the pose on top of itself.
  done_ = true;
  const engine::Vec3 origin = transform().position();
  const engine::Quat turn = transform().rotation();
  for (engine::GameObject* obj : carried) {
    if (!obj) continue;
    engine::Transform& t = obj->transform();
    // A start at (100, 0, 50) turned 90 degrees about y takes an object from (0, 0, 2) to (102, 0,
    // 50).
    t.set_position_and_rotation(origin + turn * t.position(), turn * t.rotation());
  }
}

void PlayerStart::reflect(engine::TypeBuilder<PlayerStart>& t) {
  t.field("carried", &PlayerStart::carried);
}

}  // namespace game
