/*
 * Adds the agent component to the caller's registry under its scene-file name.
 */
#include "engine/nav/register.h"

#include "engine/nav/nav_mesh_agent.h"
#include "engine/scene/registry.h"

namespace engine {

void register_nav_types(Registry& registry) {
  registry.add<NavMeshAgent>("NavMeshAgent");
}

}  // namespace engine
