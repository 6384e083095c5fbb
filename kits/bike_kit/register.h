#pragma once
// Registers the motorbike kit's component types for scene files: BikeControl, BikeCamera.
namespace engine {
class Registry;
}
namespace kits {
void register_bike_kit_types(engine::Registry& registry);
}  // namespace kits
