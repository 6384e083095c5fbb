#pragma once
// Registers the navigation component types for scene files: NavMeshAgent.
namespace engine {
class Registry;
void register_nav_types(Registry& registry);
}  // namespace engine
