#include "engine/nav/boundary_cache.h"

#include <cfloat>
#include <cstring>

namespace engine {

namespace {

uint32_t bits(float f) {
  uint32_t u = 0;
  std::memcpy(&u, &f, sizeof u);
  return u;
}

// dtLocalBoundary::reset() leaves the centre at FLT_MAX until the crowd gathers its walls.
bool reset(const dtLocalBoundary& b) {
  return b.getCenter()[0] == FLT_MAX;
}

}  // namespace

size_t BoundaryCache::KeyHash::operator()(const Key& k) const {
  uint64_t h = k.x * 0x9E3779B97F4A7C15ull;
  h ^= (h >> 29) + k.y * 0xC2B2AE3D27D4EB4Full;
  h ^= (h >> 31) + k.z * 0x165667B19E3779F9ull;
  h ^= (h >> 27) + (static_cast<uint64_t>(k.range) << 8 | k.filter) * 0x27D4EB2F165667C5ull;
  h ^= (h >> 33) + static_cast<uint64_t>(k.poly) * 0x9E3779B97F4A7C15ull;
  return static_cast<size_t>(h ^ (h >> 32));
}

void BoundaryCache::before_update(dtCrowd& crowd) {
  fresh_.clear();
  for (int i = 0; i < crowd.getAgentCount(); ++i) {
    dtCrowdAgent* ag = crowd.getEditableAgent(i);
    // The crowd gathers walls only for walking agents.
    if (!ag->active || ag->state != DT_CROWDAGENT_STATE_WALKING || !reset(ag->boundary))
      continue;
    const Key key{bits(ag->npos[0]), bits(ag->npos[1]), bits(ag->npos[2]),
                  bits(ag->params.collisionQueryRange), ag->corridor.getFirstPoly(),
                  ag->params.queryFilterType};
    auto it = kept_.find(key);
    if (it == kept_.end()) {
      fresh_.push_back({i, key});
      continue;
    }
    // The class forbids copies (it holds only numbers: a centre, segments, polygon refs).
    std::memcpy(static_cast<void*>(&ag->boundary), it->second.data(), it->second.size());
    ++hits_;
  }
}

void BoundaryCache::after_update(dtCrowd& crowd) {
  for (const Fresh& f : fresh_) {
    const dtCrowdAgent* ag = crowd.getAgent(f.index);
    const float* c = ag->boundary.getCenter();
    // Kept only when gathered where the agent stood before the update (not moved first).
    if (!ag->active || reset(ag->boundary) || bits(c[0]) != f.key.x || bits(c[1]) != f.key.y ||
        bits(c[2]) != f.key.z)
      continue;
    if (kept_.size() >= kMaxKept) kept_.clear();  // the places wander off: start again
    Bytes& b = kept_[f.key];
    std::memcpy(b.data(), static_cast<const void*>(&ag->boundary), b.size());
  }
  fresh_.clear();
}

}  // namespace engine
