/*
 * Claims the first inactive slot of a Detour crowd and makes it a fresh agent. The nearest mesh
 * point comes from the cache or from a search, then seeds the corridor and the agent's position.
 */
#include "engine/nav/crowd_placement.h"

#include <DetourCommon.h>
#include <DetourNavMeshQuery.h>

namespace engine {

int add_crowd_agent(dtCrowd& crowd, const float* pos, const dtCrowdAgentParams& params,
                    NearestCache& cache) {
  int idx = -1;
  for (int i = 0; i < crowd.getAgentCount(); ++i)
    if (!crowd.getAgent(i)->active) {
      idx = i;
      break;
    }
  if (idx == -1) return -1;
  // Comes before the search, which reads the filter type back from the slot.
  crowd.updateAgentParameters(idx, &params);
  dtCrowdAgent* ag = crowd.getEditableAgent(idx);

  // The nearest point on the mesh, where the agent stands.
  float nearest[3];
  dtPolyRef ref = 0;
  dtVcopy(nearest, pos);
  const float* half = crowd.getQueryHalfExtents();
  const Vec3 at{pos[0], pos[1], pos[2]}, box{half[0], half[1], half[2]};
  // The cache knows only the first filter's answers (the one every agent of ours uses).
  const bool cacheable = ag->params.queryFilterType == 0;
  if (const NearestCache::Answer* a = cacheable ? cache.find(at, box) : nullptr) {
    ref = a->ref;
    dtVcopy(nearest, a->point);
  } else {
    const dtStatus status = crowd.getNavMeshQuery()->findNearestPoly(
        pos, half, crowd.getFilter(ag->params.queryFilterType), &ref, nearest);
    if (dtStatusFailed(status)) {
      // A failed search leaves the agent at the requested point with ref 0, which gives the
      // invalid state below.
      dtVcopy(nearest, pos);
      ref = 0;
    } else if (ref && cacheable) {
      // Only found polygons are kept, so a point with none is searched again next time.
      cache.keep(at, box, ref, nearest);
    }
  }

  ag->corridor.reset(ref, nearest);
  ag->boundary.reset();
  ag->partial = false;
  ag->topologyOptTime = 0;
  ag->targetReplanTime = 0;
  ag->nneis = 0;
  dtVset(ag->dvel, 0, 0, 0);
  dtVset(ag->nvel, 0, 0, 0);
  dtVset(ag->vel, 0, 0, 0);
  dtVcopy(ag->npos, nearest);
  ag->desiredSpeed = 0;
  ag->state = ref ? DT_CROWDAGENT_STATE_WALKING : DT_CROWDAGENT_STATE_INVALID;
  ag->targetState = DT_CROWDAGENT_TARGET_NONE;
  ag->active = true;
  return idx;
}

}  // namespace engine
