#pragma once
// Registers the car kit's component types for scene files: CarController, CarCamera.
namespace engine {
class Registry;
}
namespace kits {
void register_vehicle_kit_types(engine::Registry& registry);
}  // namespace kits
