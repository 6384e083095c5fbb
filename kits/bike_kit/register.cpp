/*
 * Ties each component type to the string name under which the registry is to know it.
 */
#include "kits/bike_kit/register.h"

#include "engine/scene/registry.h"
#include "kits/bike_kit/bike_camera.h"
#include "kits/bike_kit/bike_control.h"

namespace kits {

void register_bike_kit_types(engine::Registry& registry) {
  registry.add<BikeControl>("BikeControl");
  registry.add<BikeCamera>("BikeCamera");
}

}  // namespace kits
