/*
 * Looks up kit components on the objects concerned and does nothing where one is absent, so
 * callers need not know which kit a vehicle uses. Switching the follow camera and silencing the
 * engine first ask driving_a_car, which reads G_manager::car; while that is unset, they take the
 * bike's path.
 */
#include "game/level/kit_access.h"

#include "engine/audio/audio.h"
#include "engine/core/runtime.h"
#include "engine/physics/rigidbody.h"
#include "game/level/g_manager.h"
#include "kits/bike_kit/bike_camera.h"
#include "kits/bike_kit/bike_control.h"
#include "kits/vehicle_kit/car_camera.h"
#include "kits/vehicle_kit/car_controller.h"

namespace game::kit {

namespace {
// The player drives the car: a vehicle with the car kit's controller and no bike kit bike.
bool driving_a_car() {
  engine::GameObject* vehicle = G_manager::car.get();
  return vehicle && !vehicle->get_component<kits::BikeControl>() &&
         vehicle->get_component<kits::CarController>();
}
}  // namespace

void set_bike_camera_enabled(engine::GameObject& camera, bool on) {
  const bool car = driving_a_car();
  auto* bike_camera = camera.get_component<kits::BikeCamera>();
  auto* car_camera = camera.get_component<kits::CarCamera>();
  // The car's path needs both the car and a CarCamera on this object; otherwise the bike camera
  // takes the switch. The camera not in use goes off even when `on` is true, so this call never
  // leaves both enabled.
  if (car && car_camera) {
    if (bike_camera) bike_camera->set_enabled(false);
    car_camera->set_enabled(on);
    return;
  }
  if (car_camera) car_camera->set_enabled(false);
  if (bike_camera) bike_camera->set_enabled(on);
}

void enable_current_bike_camera() {
  // Goes through the choice above, so on the car it is the object's car camera, if it has one,
  // that comes on.
  if (kits::BikeCamera* c = kits::BikeCamera::current()) set_bike_camera_enabled(c->game_object(), true);
}

void silence_current_bike() {
  engine::GameObject* vehicle = nullptr;
  if (driving_a_car())
    vehicle = G_manager::car.get();
  else if (kits::BikeControl* bike = kits::BikeControl::current())
    vehicle = &bike->game_object();
  if (!vehicle) return;
  if (auto* sound = vehicle->get_component<engine::AudioSource>()) sound->set_enabled(false);
}

void set_car_controller_enabled(engine::GameObject& vehicle, bool on) {
  if (auto* controller = vehicle.get_component<kits::CarController>()) controller->set_enabled(on);
}

void set_car_camera_enabled(engine::GameObject& camera, bool on) {
  if (auto* c = camera.get_component<kits::CarCamera>()) c->set_enabled(on);
}

void change_car_camera_view() {
  // The rig the passenger ride returns to and, on the car, the follow camera: both keep one view.
  for (kits::CarCamera* c : engine::runtime().components<kits::CarCamera>()) c->change_view();
}

void freeze_body(engine::GameObject& vehicle) {
  // Assigns the whole constraint set, replacing whatever was there before.
  if (auto* rb = vehicle.get_component<engine::Rigidbody>())
    rb->constraints = engine::Rigidbody::FreezeAll;
}

}  // namespace game::kit
