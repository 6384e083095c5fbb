#pragma once
// Building a Detour mesh from triangles with Recast, and keeping built meshes on disk.
// Private to engine/nav.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/nav/nav_system.h"

namespace engine {

struct NavGeometry {
  std::vector<float> vertices;  // x, y, z per vertex, world space
  std::vector<int> triangles;   // three vertex indices per triangle
  // Which object each run of vertices came from, for messages about the geometry.
  struct Source {
    std::string object_path;
    size_t first_vertex = 0;
    size_t vertex_count = 0;
  };
  std::vector<Source> sources;
};

// The mesh covers at most this far from the origin, and at most this many grid cells; a
// collider beyond either is refused by name instead of overrunning Recast.
constexpr float kMaxNavCoordinate = 10000.0f;  // m
constexpr long long kMaxNavGridCells = 4ll << 20;

// Empty when the geometry fits the limits above; otherwise the reason, naming the object.
std::string check_nav_extent(const NavGeometry& geometry, float cell_size);

// The static geometry of the running scene: solid, enabled colliders of active objects with no
// Rigidbody and no NavMeshAgent on them or above them.
NavGeometry collect_static_geometry(const Runtime& runtime);

// Identifies a mesh built from this geometry with these settings.
uint64_t nav_key(const NavGeometry& geometry, const NavSettings& settings);

// Detour tile data allocated with dtAlloc; the caller hands it to a dtNavMesh or frees it.
struct NavData {
  unsigned char* data = nullptr;
  int size = 0;
};
// False with the reason when nothing walkable came out.
bool build_nav_data(const NavGeometry& geometry, const NavSettings& settings, NavData& out,
                    std::string& error);

std::filesystem::path nav_cache_file(const std::filesystem::path& dir, uint64_t key);
// Reads a cached mesh; false when absent. A damaged file gives false with `error` set: the
// header carries a checksum of the whole payload, checked before Detour sees a byte of it.
bool read_nav_cache(const std::filesystem::path& file, uint64_t key, NavData& out,
                    std::string& error);
// Writes atomically (a temporary file renamed into place); false with the reason on failure.
bool write_nav_cache(const std::filesystem::path& file, uint64_t key, const NavData& data,
                     std::string& error);

}  // namespace engine
