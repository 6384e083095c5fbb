#pragma once
// Registers the vehicle subsystem's component types for scene files.
namespace engine {
class Registry;
}
namespace game {
void register_vehicles_types(engine::Registry& registry);
}  // namespace game
