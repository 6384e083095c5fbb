#pragma once
// Adds an agent to Detour's crowd as dtCrowd::addAgent does, with the placement search (the
// nearest polygon within the crowd's placement box) answered from a cache when the same point
// was placed before. The traffic places every new car at one of a few checkpoints, twice (when
// its agent is enabled and again where the spawner drops it), and that search was half of a
// new car's navigation cost. Everything else is addAgent's own work, step for step (Detour
// 1.5.1): the first free slot, the parameters, the corridor and boundary reset, the cleared
// velocities and the walking or invalid state; tests/engine/nav/nav_test.cpp compares the two.
#include <DetourCrowd.h>

#include "engine/nav/nearest_cache.h"

namespace engine {

// The slot, or -1 when the crowd is full. `cache` belongs to this crowd's mesh (clear it with
// the mesh).
int add_crowd_agent(dtCrowd& crowd, const float* pos, const dtCrowdAgentParams& params,
                    NearestCache& cache);

}  // namespace engine
