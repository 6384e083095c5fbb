#pragma once
// Small in-play read-outs of the level: the player's speed and gear from the bike kit, kept
// apart from the bike's own dashboard. The countdown stays G_manager's `timer`.
#include <string>

#include "engine/core/component.h"
#include "engine/scene/registry.h"

namespace engine {
class Text;
}

namespace game {

class LevelHud : public engine::Component {
 public:
  engine::Text* speed = nullptr;  // whole km/h
  engine::Text* gear = nullptr;   // "N", "R" or the gear's number

  void late_update() override;

  // 0 -> "N", -1 -> "R", n -> "n".
  static std::string gear_text(int gear);
  // Rounded to whole km/h; never below 0.
  static std::string speed_text(float kmh);

  static void reflect(engine::TypeBuilder<LevelHud>& t);
};

}  // namespace game
