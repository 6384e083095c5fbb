#include "game/traffic/turn_back.h"

#include "engine/physics/collider.h"
#include "game/traffic/navigation_script.h"

namespace game {

void TurnBack::on_trigger_enter(engine::Collider& other) {
  auto* walker = other.game_object().get_component_in_parent<Pedestrian_movement>();
  if (!walker) return;
  engine::Transform& t = walker->transform();
  // Turned about the world's vertical, so a walker never tips whatever its pose.
  t.set_rotation(engine::Quat::angle_axis(180, engine::Vec3::up()) * t.rotation());
  ++turned_;
}

}  // namespace game
