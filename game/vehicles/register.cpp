/*
 * Enters the vehicle components in the registry, each under a text name equal to its class name.
 * The names are written out as strings, so renaming a class does not rename its entry, and a
 * changed string no longer matches scene files that use the old one.
 */
#include "game/vehicles/register.h"

#include "engine/scene/registry.h"
#include "game/vehicles/basicmovement.h"
#include "game/vehicles/bike_gui.h"
#include "game/vehicles/camera_move.h"
#include "game/vehicles/camera_rigs.h"
#include "game/vehicles/car_light_control.h"
#include "game/vehicles/crash_sound.h"
#include "game/vehicles/showroom.h"
#include "game/vehicles/take_snapshot.h"

namespace game {

// A new component type needs its own line here and its header included above, since add is a
// template on the class.
void register_vehicles_types(engine::Registry& registry) {
  // Dashboard and bike switching.
  registry.add<BikeGUI>("BikeGUI");
  registry.add<GUIManager>("GUIManager");
  // Camera rigs.
  registry.add<CameraMove>("CameraMove");
  registry.add<CameraRotate>("CameraRotate");
  registry.add<TCS_OrbitCamera>("TCS_OrbitCamera");
  registry.add<Cam_move_zoom>("Cam_move_zoom");
  registry.add<followCar>("followCar");
  registry.add<RotationCamera>("RotationCamera");
  // Showroom and decorations.
  registry.add<ObjectRotate>("ObjectRotate");
  // This type and the next three are declared in showroom.h, together with ObjectRotate.
  registry.add<TCS_LightsShowroom>("TCS_LightsShowroom");
  registry.add<ColorChange>("ColorChange");
  registry.add<Rotate_coin>("Rotate_coin");
  registry.add<Arrow_Updown>("Arrow_Updown");
  // Screenshots.
  registry.add<TakeSnapshot>("TakeSnapshot");
  // The game's own vehicle and its lamps.
  registry.add<Basicmovement>("Basicmovement");
  registry.add<car_light_control>("car_light_control");
  // The bang of a hit.
  registry.add<CrashSound>("CrashSound");
}

}  // namespace game
