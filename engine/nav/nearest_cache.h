#pragma once
// The answers of Detour's nearest-polygon search kept by the point and the search box asked
// about. The search depends on nothing else while the mesh stands, so a kept answer is the one
// the search would give again, to the bit; clear it whenever the mesh changes.
#include <DetourNavMesh.h>

#include <cstring>
#include <cstdint>
#include <unordered_map>

#include "engine/core/math.h"

namespace engine {

class NearestCache {
 public:
  struct Answer {
    dtPolyRef ref = 0;
    float point[3] = {0, 0, 0};
  };

  const Answer* find(Vec3 p, Vec3 extents) const {
    if (!(extents == extents_)) return nullptr;
    auto it = answers_.find(key(p));
    return it == answers_.end() ? nullptr : &it->second;
  }
  void keep(Vec3 p, Vec3 extents, dtPolyRef ref, const float point[3]) {
    if (!(extents == extents_) || answers_.size() >= kMaxAnswers) {
      answers_.clear();  // the points asked about wander off: start again
      extents_ = extents;
    }
    Answer& a = answers_[key(p)];
    a.ref = ref;
    std::copy(point, point + 3, a.point);
  }
  void clear() { answers_.clear(); }

 private:
  static constexpr size_t kMaxAnswers = 4096;
  struct Key {
    uint32_t x, y, z;  // the coordinates' bits: the same point, not a nearby one
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    size_t operator()(const Key& k) const {
      uint64_t h = k.x * 0x9E3779B97F4A7C15ull;
      h ^= (h >> 29) + k.y * 0xC2B2AE3D27D4EB4Full;
      h ^= (h >> 31) + k.z * 0x165667B19E3779F9ull;
      return static_cast<size_t>(h ^ (h >> 32));
    }
  };
  // The float's bits (std::bit_cast, which not every standard library has yet).
  static uint32_t bits(float f) {
    uint32_t u = 0;
    std::memcpy(&u, &f, sizeof u);
    return u;
  }
  static Key key(Vec3 p) {
    return {bits(p.x), bits(p.y), bits(p.z)};
  }
  std::unordered_map<Key, Answer, KeyHash> answers_;
  Vec3 extents_{-1, -1, -1};
};

}  // namespace engine
