// TEMPORARY stand-in until the kits land.
#include "game/level/kit_access.h"

#include "engine/core/game_object.h"
#include "engine/physics/rigidbody.h"

namespace game::kit {
void set_bike_camera_enabled(engine::GameObject&, bool) {}
void silence_current_bike() {}
void set_car_controller_enabled(engine::GameObject&, bool) {}
void set_car_camera_enabled(engine::GameObject&, bool) {}
void change_car_camera_view() {}
void freeze_body(engine::GameObject& vehicle) {
  if (auto* rb = vehicle.get_component<engine::Rigidbody>())
    rb->constraints = engine::Rigidbody::FreezeAll;
}
}  // namespace game::kit
