#pragma once
// Registers the physics component types for scene files: Rigidbody, BoxCollider,
// SphereCollider, CapsuleCollider, MeshCollider, WheelCollider, TriggerProbe.
namespace engine {
class Registry;
void register_physics_types(Registry& registry);
}  // namespace engine
