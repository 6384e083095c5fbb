/*
 * Adds the kit's component classes to the caller's registry, each under its own class name.
 */
#include "kits/vehicle_kit/register.h"

#include "engine/scene/registry.h"
#include "kits/vehicle_kit/car_camera.h"
#include "kits/vehicle_kit/car_controller.h"
#include "kits/vehicle_kit/rolling_surface.h"

namespace kits {

void register_vehicle_kit_types(engine::Registry& registry) {
  registry.add<CarController>("CarController");
  registry.add<CarCamera>("CarCamera");
  // Goes on the ground's collider object, not on the vehicle; DragUnder looks it up there.
  registry.add<RollingSurface>("RollingSurface");
}

}  // namespace kits
