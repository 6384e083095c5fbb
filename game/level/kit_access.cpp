/*
 * Finds a kit or engine component on the object given, through the kit's current instance or by a
 * search of the scene, and switches it. Every lookup may come back null; the call then does
 * nothing and reports nothing to its caller.
 */
#include "game/level/kit_access.h"

#include "engine/audio/audio.h"
#include "engine/core/runtime.h"
#include "engine/physics/rigidbody.h"
#include "kits/bike_kit/bike_camera.h"
#include "kits/bike_kit/bike_control.h"
#include "kits/vehicle_kit/car_camera.h"
#include "kits/vehicle_kit/car_controller.h"

namespace game::kit {

void set_bike_camera_enabled(engine::GameObject& camera, bool on) {
  if (auto* c = camera.get_component<kits::BikeCamera>()) c->set_enabled(on);
}

void enable_current_bike_camera() {
  if (kits::BikeCamera* c = kits::BikeCamera::current()) c->set_enabled(true);
}

void silence_current_bike() {
  kits::BikeControl* bike = kits::BikeControl::current();
  if (!bike) return;
  // The whole component is switched off, and no function here switches it back on.
  if (auto* sound = bike->game_object().get_component<engine::AudioSource>())
    sound->set_enabled(false);
}

void set_car_controller_enabled(engine::GameObject& vehicle, bool on) {
  if (auto* controller = vehicle.get_component<kits::CarController>()) controller->set_enabled(on);
}

void set_car_camera_enabled(engine::GameObject& camera, bool on) {
  if (auto* c = camera.get_component<kits::CarCamera>()) c->set_enabled(on);
}

void change_car_camera_view() {
  if (auto* c = engine::runtime().find_object_of_type<kits::CarCamera>()) c->change_view();
}

void freeze_body(engine::GameObject& vehicle) {
  // Assignment replaces whatever constraints the body had. They are not saved, so a caller that
  // wants them back must keep its own copy.
  if (auto* rb = vehicle.get_component<engine::Rigidbody>())
    rb->constraints = engine::Rigidbody::FreezeAll;
}

}  // namespace game::kit
