/*
 * Turns the scene's static colliders into Detour tile data with Recast, and stores that data on
 * disk under a hash of what it was built from. The collected triangles feed both nav_key, which
 * names the cache file, and build_nav_data, which checks the extent before Recast sizes its grid
 * and then goes from voxels to regions, contours and polygons. read_nav_cache expects the fields
 * in the order write_nav_cache lays them down, so the two must change together, along with
 * kFormat.
 */
#include "engine/nav/nav_build.h"

#include <DetourAlloc.h>
#include <DetourNavMeshBuilder.h>
#include <Recast.h>
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <memory>

#include "engine/core/whole_file.h"
#include "engine/nav/nav_mesh_agent.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"

namespace engine {

namespace {

constexpr char kMagic[4] = {'P', 'N', 'A', 'V'};
// Bump when the build, the settings hashed or the file layout change. 2: payload checksum.
constexpr uint32_t kFormat = 2;
// 268435456 bytes, which fits an int. It is tested before read_nav_cache allocates, so a damaged
// size field can't ask for more.
constexpr int kMaxCacheBytes = 256 << 20;

// Leaves out what may move or doesn't block: a moving body built into the mesh would leave a hole
// where it once stood. The parent lookups catch a collider on a child of such a body.
bool is_static(const Collider& c) {
  if (c.is_trigger || c.camera_only || !c.enabled()) return false;
  return !c.game_object().get_component_in_parent<Rigidbody>() &&
         !c.game_object().get_component_in_parent<NavMeshAgent>();
}

constexpr uint64_t kFnvStart = 1469598103934665603ull;
// Xors each byte in, then multiplies; the product wraps modulo 2^64, which is defined for unsigned
// types. Passing one result as the next h chains blocks as if their bytes were joined, and n of 0
// returns h unchanged.
uint64_t fnv(uint64_t h, const void* p, size_t n) {
  const auto* b = static_cast<const unsigned char*>(p);
  for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
  return h;
}

// Recast objects must go back through the free function that matches their type. Owning them this
// way lets build_nav_data return early at any stage.
struct RecastDeleter {
  void operator()(rcHeightfield* p) const { rcFreeHeightField(p); }
  void operator()(rcCompactHeightfield* p) const { rcFreeCompactHeightfield(p); }
  void operator()(rcContourSet* p) const { rcFreeContourSet(p); }
  void operator()(rcPolyMesh* p) const { rcFreePolyMesh(p); }
  void operator()(rcPolyMeshDetail* p) const { rcFreePolyMeshDetail(p); }
};
template <class T>
using RcPtr = std::unique_ptr<T, RecastDeleter>;

}  // namespace

NavGeometry collect_static_geometry(const Runtime& runtime) {
  NavGeometry g;
  runtime.for_each_object(
      [&](GameObject& obj) {
        for (Collider* c : obj.get_components<Collider>()) {
          if (!is_static(*c)) continue;
          // Three floats make a vertex: with 36 floats already stored, first is 12. A collider
          // that appends nothing gets no source.
          size_t first = g.vertices.size() / 3;
          c->append_triangles(g.vertices, g.triangles);
          size_t count = g.vertices.size() / 3 - first;
          if (count > 0) g.sources.push_back({obj.path(), first, count});
        }
      },
      false);
  return g;
}

// Hashes the bytes in the order collected, so the same geometry in another order gets another key.
// Object paths are left out, as they don't shape the mesh, and a renamed object keeps its cache
// file.
uint64_t nav_key(const NavGeometry& g, const NavSettings& s) {
  uint64_t h = kFnvStart;
  h = fnv(h, &kFormat, sizeof kFormat);
  float values[] = {s.cell_size,    s.cell_height,     s.agent_height,
                    s.agent_radius, s.agent_max_climb, s.agent_max_slope};
  h = fnv(h, values, sizeof values);
  h = fnv(h, g.vertices.data(), g.vertices.size() * sizeof(float));
  h = fnv(h, g.triangles.data(), g.triangles.size() * sizeof(int));
  return h;
}

std::string check_nav_extent(const NavGeometry& g, float cell_size) {
  float lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
  bool any = false;
  // The object whose vertex lies farthest from the origin: the one to blame for a wide grid.
  const NavGeometry::Source* farthest = nullptr;
  // Below any real reach, so that even a vertex at the origin (reach 0) becomes the farthest.
  float farthest_reach = -1;
  for (const NavGeometry::Source& src : g.sources) {
    for (size_t v = src.first_vertex; v < src.first_vertex + src.vertex_count; ++v) {
      const float* p = &g.vertices[v * 3];
      float reach = std::max({std::fabs(p[0]), std::fabs(p[1]), std::fabs(p[2])});
      if (!std::isfinite(reach) || reach > kMaxNavCoordinate)
        return fmt::format(
            "{} lies outside the navigable world (it reaches {:g} m from the "
            "origin; at most {:g} m)",
            src.object_path, reach, kMaxNavCoordinate);
      if (reach > farthest_reach) {
        farthest_reach = reach;
        farthest = &src;
      }
      for (int i = 0; i < 3; ++i) {
        // The first vertex replaces the zeros; otherwise geometry from x = 50 to 60 would be
        // measured as 0 to 60.
        lo[i] = any ? std::min(lo[i], p[i]) : p[i];
        hi[i] = any ? std::max(hi[i], p[i]) : p[i];
      }
      any = true;
    }
  }
  if (!any) return {};
  // One cell more per axis than rcCalcGridSize, which adds 0.5: 100 m in cells of 0.25 m gives 401
  // here and 400 there. The product needs long long, as two wide axes overflow an int.
  long long width = static_cast<long long>((hi[0] - lo[0]) / cell_size + 1.5f);
  long long depth = static_cast<long long>((hi[2] - lo[2]) / cell_size + 1.5f);
  if (width * depth > kMaxNavGridCells)
    return fmt::format(
        "the static colliders span {:g} x {:g} m, {} x {} cells (at most {}); "
        "farthest out: {}",
        hi[0] - lo[0], hi[2] - lo[2], width, depth, kMaxNavGridCells,
        farthest ? farthest->object_path : "?");
  return {};
}

bool build_nav_data(const NavGeometry& g, const NavSettings& s, NavData& out, std::string& error) {
  // Overwritten without freeing, so out must not own a buffer on entry.
  out = {};
  const int nverts = static_cast<int>(g.vertices.size() / 3);
  const int ntris = static_cast<int>(g.triangles.size() / 3);
  if (ntris == 0) {
    error = "no static colliders to walk on";
    return false;
  }
  if (s.cell_size <= 0 || s.cell_height <= 0) {
    error = "the cell size and height must be more than 0";
    return false;
  }
  // Needs the positive cell size checked above, since it divides by it, and must precede the
  // grid's allocation.
  error = check_nav_extent(g, s.cell_size);
  if (!error.empty()) return false;
  rcContext ctx(false);
  rcConfig cfg{};
  cfg.cs = s.cell_size;
  cfg.ch = s.cell_height;
  cfg.walkableSlopeAngle = s.agent_max_slope;
  // Metres become whole cells, rounded to the strict side: headroom and radius up, climb down.
  // With ch 0.25 a height of 1.8 is 7.2, so 8 cells, and a climb of 0.4 is 1.6, so 1 cell.
  cfg.walkableHeight = static_cast<int>(std::ceil(s.agent_height / cfg.ch));
  cfg.walkableClimb = static_cast<int>(std::floor(s.agent_max_climb / cfg.ch));
  cfg.walkableRadius = static_cast<int>(std::ceil(s.agent_radius / cfg.cs));
  cfg.maxEdgeLen = static_cast<int>(12.0f / cfg.cs);
  cfg.maxSimplificationError = 1.3f;
  // Region areas count cells: at cs 0.25 a region under 64 cells (4 square metres) is dropped when
  // isolated, and one under 400 cells (25 square metres) is merged where possible.
  cfg.minRegionArea = 8 * 8;
  cfg.mergeRegionArea = 20 * 20;
  cfg.maxVertsPerPoly = 6;
  cfg.detailSampleDist = cfg.cs * 6;
  cfg.detailSampleMaxError = cfg.ch;
  rcCalcBounds(g.vertices.data(), nverts, cfg.bmin, cfg.bmax);
  rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);

  RcPtr<rcHeightfield> solid(rcAllocHeightfield());
  if (!solid || !rcCreateHeightfield(&ctx, *solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax,
                                     cfg.cs, cfg.ch)) {
    error = "out of memory for the height field";
    return false;
  }
  // Zero means unwalkable; the marking call sets only triangles within the slope limit and leaves
  // the others as they are.
  std::vector<unsigned char> areas(static_cast<size_t>(ntris), 0);
  rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, g.vertices.data(), nverts,
                          g.triangles.data(), ntris, areas.data());
  if (!rcRasterizeTriangles(&ctx, g.vertices.data(), nverts, g.triangles.data(), areas.data(),
                            ntris, *solid, cfg.walkableClimb)) {
    error = "could not rasterize the geometry";
    return false;
  }
  // This filter makes some spans walkable again, such as kerbs within the climb, so it runs before
  // the two that only take walkability away.
  rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *solid);
  rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid);
  rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *solid);

  RcPtr<rcCompactHeightfield> chf(rcAllocCompactHeightfield());
  // Each call works on the previous one's result, and the chain stops at the first failure.
  // Eroding by the radius comes before the regions, so that an agent's centre can follow the mesh
  // edge without its body entering a wall.
  if (!chf ||
      !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid, *chf) ||
      !rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf) || !rcBuildDistanceField(&ctx, *chf) ||
      !rcBuildRegions(&ctx, *chf, 0, cfg.minRegionArea, cfg.mergeRegionArea)) {
    error = "could not build walkable regions";
    return false;
  }
  // The compact field holds all that later stages use, so the memory goes back before contours and
  // polygons are built.
  solid.reset();
  RcPtr<rcContourSet> cset(rcAllocContourSet());
  RcPtr<rcPolyMesh> pmesh(rcAllocPolyMesh());
  RcPtr<rcPolyMeshDetail> dmesh(rcAllocPolyMeshDetail());
  if (!cset || !pmesh || !dmesh ||
      !rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *cset) ||
      !rcBuildPolyMesh(&ctx, *cset, cfg.maxVertsPerPoly, *pmesh) ||
      !rcBuildPolyMeshDetail(&ctx, *pmesh, *chf, cfg.detailSampleDist, cfg.detailSampleMaxError,
                             *dmesh)) {
    error = "could not build polygons";
    return false;
  }
  if (pmesh->npolys == 0) {
    error = "nothing walkable in the static geometry";
    return false;
  }
  // Recast leaves the flags to its caller. Bit 1 is what NavSystem's query filter includes; a
  // polygon with no flag is passed over by it.
  for (int i = 0; i < pmesh->npolys; ++i)
    pmesh->flags[i] = pmesh->areas[i] == RC_WALKABLE_AREA ? 1 : 0;

  dtNavMeshCreateParams p{};
  p.verts = pmesh->verts;
  p.vertCount = pmesh->nverts;
  p.polys = pmesh->polys;
  p.polyAreas = pmesh->areas;
  p.polyFlags = pmesh->flags;
  p.polyCount = pmesh->npolys;
  p.nvp = pmesh->nvp;
  p.detailMeshes = dmesh->meshes;
  p.detailVerts = dmesh->verts;
  p.detailVertsCount = dmesh->nverts;
  p.detailTris = dmesh->tris;
  p.detailTriCount = dmesh->ntris;
  // Detour takes these three in world units, so the settings go in rather than the cell counts of
  // cfg.
  p.walkableHeight = s.agent_height;
  p.walkableRadius = s.agent_radius;
  p.walkableClimb = s.agent_max_climb;
  rcVcopy(p.bmin, pmesh->bmin);
  rcVcopy(p.bmax, pmesh->bmax);
  p.cs = cfg.cs;
  p.ch = cfg.ch;
  p.buildBvTree = true;
  if (!dtCreateNavMeshData(&p, &out.data, &out.size)) {
    error = "could not create the navigation data (too many vertices?)";
    out = {};
    return false;
  }
  return true;
}

std::filesystem::path nav_cache_file(const std::filesystem::path& dir, uint64_t key) {
  char name[40];
  // Zero-padded to 16 digits: key 0x1f gives navmesh-000000000000001f.bin, 28 characters and the
  // terminator.
  std::snprintf(name, sizeof name, "navmesh-%016llx.bin", static_cast<unsigned long long>(key));
  return dir / name;
}

bool read_nav_cache(const std::filesystem::path& file, uint64_t key, NavData& out,
                    std::string& error) {
  out = {};
  std::ifstream in(file, std::ios::binary);
  // An absent file leaves error untouched, which is how build tells it from a damaged one.
  if (!in) return false;
  char magic[4];
  uint32_t format = 0;
  uint64_t stored_key = 0;
  int32_t size = 0;
  uint64_t checksum = 0;
  in.read(magic, 4);
  in.read(reinterpret_cast<char*>(&format), sizeof format);
  in.read(reinterpret_cast<char*>(&stored_key), sizeof stored_key);
  in.read(reinterpret_cast<char*>(&size), sizeof size);
  in.read(reinterpret_cast<char*>(&checksum), sizeof checksum);
  // The stream state is tested first, because a file shorter than the header may leave magic
  // unfilled.
  if (!in || std::memcmp(magic, kMagic, 4) != 0 || format != kFormat || stored_key != key ||
      size <= 0 || size > kMaxCacheBytes) {
    error = "not a navigation mesh of this scene";
    return false;
  }
  auto* data = static_cast<unsigned char*>(dtAlloc(size, DT_ALLOC_PERM));
  if (!data) {
    error = "out of memory";
    return false;
  }
  in.read(reinterpret_cast<char*>(data), size);
  if (in.gcount() != size) {
    dtFree(data);
    error = "cut short";
    return false;
  }
  // Detour trusts the offsets inside its data: one changed byte there is a wild write.
  if (in.peek() != std::char_traits<char>::eof() ||
      fnv(kFnvStart, data, static_cast<size_t>(size)) != checksum) {
    dtFree(data);
    error = "checksum mismatch";
    return false;
  }
  out.data = data;
  out.size = size;
  return true;
}

bool write_nav_cache(const std::filesystem::path& file, uint64_t key, const NavData& d,
                     std::string& error) {
  std::error_code ec;
  std::filesystem::create_directories(file.parent_path(), ec);
  int32_t size = d.size;
  uint64_t checksum = fnv(kFnvStart, d.data, static_cast<size_t>(d.size));
  // The views point into the variable passed, so it must outlive its use by the writer.
  auto bytes = [](const auto& v) {
    return std::string_view(reinterpret_cast<const char*>(&v), sizeof v);
  };
  WholeFileWriter out(file);
  out.append(std::string_view(kMagic, 4));
  out.append(bytes(kFormat));
  out.append(bytes(key));
  out.append(bytes(size));
  out.append(bytes(checksum));
  out.append(std::string_view(reinterpret_cast<const char*>(d.data), static_cast<size_t>(d.size)));
  if (WriteResult r = out.commit(); !r) {
    error = r.error;
    return false;
  }
  return true;
}

}  // namespace engine
