/*
 * Binds each physics component class to the string under which the registry knows it; scene files
 * refer to a type by that string, so changing one breaks the scenes that already use it.
 */
#include "engine/physics/register.h"

#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/trigger_probe.h"
#include "engine/physics/wheel_collider.h"
#include "engine/scene/registry.h"

namespace engine {

void register_physics_types(Registry& registry) {
  registry.add<Rigidbody>("Rigidbody");
  registry.add<BoxCollider>("BoxCollider");
  registry.add<SphereCollider>("SphereCollider");
  registry.add<CapsuleCollider>("CapsuleCollider");
  registry.add<MeshCollider>("MeshCollider");
  registry.add<WheelCollider>("WheelCollider");
  registry.add<TriggerProbe>("TriggerProbe");
}

}  // namespace engine
