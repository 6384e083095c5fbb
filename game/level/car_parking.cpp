/*
 * Tracks the player through two trigger zones and fills a gauge while both are occupied. Each
 * component records only its own half, chosen by its object name, and the state of the pair is
 * read through the objects tagged "pick" and "drop". Entering shows the gauge, each stay call
 * advances it, and a full gauge stops the vehicle and raises isAnimation on G_manager. Leaving
 * lowers that flag, then empties and hides the gauge.
 */
#include "game/level/car_parking.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/physics/collider.h"
#include "engine/render/components.h"
#include "engine/ui/ui.h"
#include "game/level/g_manager.h"
#include "game/level/kit_access.h"

namespace game {

engine::Ref<CarParking> CarParking::instance;

namespace {
constexpr float kGaugeStep = 0.01f;

bool is_player(engine::Collider& other) {
  return other.game_object().compare_tag("Player");
}

CarParking* parking_on(engine::GameObject* obj) {
  return obj ? obj->get_component<CarParking>() : nullptr;
}
}  // namespace

void CarParking::awake() {
  instance = this;
}

void CarParking::on_destroy() {
  // A later component's awake may have taken over instance, so only the current holder clears it.
  if (instance.get() == this) instance = nullptr;
}

void CarParking::find_halves() {
  coll_1 = runtime().find_with_tag("pick");
  coll_2 = runtime().find_with_tag("drop");
}

// A component raises only the flag that matches its name, so park_1 is read from the pick object
// and park_2 from the drop object; a missing object counts as not parked.
bool CarParking::both_parked() const {
  CarParking* pick = parking_on(coll_1);
  CarParking* drop = parking_on(coll_2);
  return pick && drop && pick->park_1 && drop->park_2;
}

void CarParking::set_gauge(float fill) {
  // The gauge never holds more than full: the completion test below relies on it.
  if (park_image) park_image->fill_amount = std::clamp(fill, 0.0f, 1.0f);
}

void CarParking::start() {
  find_halves();
  if (park_image) park_image->game_object().set_active(false);
  park_1 = false;
  park_2 = false;
  rend = parkArea ? parkArea->get_component<engine::MeshRenderer>() : nullptr;
}

void CarParking::on_trigger_enter(engine::Collider& other) {
  find_halves();
  if (is_player(other)) {
    if (name() == "Pick_Drop_1")
      park_1 = true;
    else if (name() == "Pick_Drop_2")
      park_2 = true;
  }
  if (both_parked() && park_image) {
    park_image->game_object().set_active(true);
    engine::log::info("image");
  }
}

void CarParking::on_trigger_stay(engine::Collider&) {
  // Filling needs a visible gauge, and on_trigger_enter is what shows it here, so a hidden gauge
  // stays idle until an enter event finds both halves occupied.
  if (!both_parked() || !park_image || !park_image->game_object().active_self()) return;
  set_gauge(park_image->fill_amount + kGaugeStep);
  // The exact comparison works because set_gauge clamps: 0.995 + 0.01 is stored as 1.0, not 1.005.
  // An empty gauge needs about 100 calls to fill.
  if (park_image->fill_amount != 1.0f) return;

  if (rend) rend->material().color = engine::Color(0, 1, 0, 1);
  if (G_manager::car) kit::set_car_controller_enabled(*G_manager::car, false);
  if (G_manager* gm = G_manager::Instance()) gm->isAnimation = true;
  if (istrue && droping_point) droping_point->set_active(true);
  if (instance && instance->park_image) instance->park_image->game_object().set_active(false);
  set_gauge(0);
  if (istrue && pickup_point) pickup_point->set_active(false);
}

void CarParking::on_trigger_exit(engine::Collider& other) {
  if (is_player(other)) {
    if (name() == "Pick_Drop_1") park_1 = false;
    if (name() == "Pick_Drop_2") park_2 = false;
  }
  // While both halves still count as occupied, the exit of some other collider changes nothing.
  if (both_parked()) return;
  if (G_manager* gm = G_manager::Instance()) gm->isAnimation = false;
  set_gauge(0);
  if (park_image) park_image->game_object().set_active(false);
}

void CarParking::reflect(engine::TypeBuilder<CarParking>& t) {
  t.field("park_1", &CarParking::park_1)
      .field("park_2", &CarParking::park_2)
      .field("coll_1", &CarParking::coll_1)
      .field("coll_2", &CarParking::coll_2)
      .field("park_image", &CarParking::park_image)
      .field("pickup_point", &CarParking::pickup_point)
      .field("droping_point", &CarParking::droping_point)
      .field("istrue", &CarParking::istrue)
      .field("parkArea", &CarParking::parkArea)
      .field("dropArea", &CarParking::dropArea)
      .field("pointingarrow1", &CarParking::pointingarrow1)
      .field("pointingarrow2", &CarParking::pointingarrow2)
      .field("rend", &CarParking::rend)
      .static_field("instance", &CarParking::instance);
}

}  // namespace game
