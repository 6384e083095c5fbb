#pragma once
// The local boundaries (the mesh's walls within an agent's collision range) that Detour's crowd
// gathers for each agent in its first update after the agent is placed, kept by where the
// agent stands, its polygon and its range. The traffic places every new car at one of a few
// checkpoints, and gathering those walls was half of the crowd's step (a neighbourhood search
// and its wall segments, about 26,000 instructions a car). A boundary depends on nothing else
// while the mesh stands, so the kept one is what the crowd would gather again, to the bit: an
// agent given it before the update keeps it (it is centred where the agent stands and its
// polygons are valid), and the crowd walks it exactly as before; tests/engine/nav/nav_test.cpp
// compares the two. Clear it whenever the mesh changes.
#include <DetourCrowd.h>

#include <array>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace engine {

class BoundaryCache {
 public:
  // Around dtCrowd::update: before it, every agent placed since the last update (its boundary
  // reset) that stands where one stood before is given that one's boundary; after it, the
  // boundaries the crowd gathered for the others are kept.
  void before_update(dtCrowd& crowd);
  void after_update(dtCrowd& crowd);
  void clear() { kept_.clear(); }
  size_t hits() const { return hits_; }

 private:
  static constexpr size_t kMaxKept = 1024;
  struct Key {
    uint32_t x, y, z, range;  // bits of the position and the collision range
    dtPolyRef poly;
    unsigned char filter;
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    size_t operator()(const Key& k) const;
  };
  using Bytes = std::array<unsigned char, sizeof(dtLocalBoundary)>;
  struct Fresh {
    int index;
    Key key;
  };
  std::unordered_map<Key, Bytes, KeyHash> kept_;
  std::vector<Fresh> fresh_;  // agents the crowd gathers a boundary for in this update
  size_t hits_ = 0;
};

}  // namespace engine
