// The navigation mesh, the crowd and the agents' objects.
#include "engine/nav/nav_system.h"

#include <DetourAlloc.h>
#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/nav/nav_build.h"
#include "engine/nav/nav_mesh_agent.h"
#include "engine/nav/boundary_cache.h"
#include "engine/nav/crowd_placement.h"
#include "engine/nav/nearest_cache.h"

namespace engine {

namespace {

// Longer corridors are cut off: Detour fills the buffer and returns the part that fits.
constexpr int kMaxPathPolys = 512;
// Corners per path; at three floats each, the buffer takes 3072 bytes of stack.
constexpr int kMaxStraight = 256;

// What the crowd does for an agent: steering round others and being pushed apart from them
// each as the agent asks.
unsigned char update_flags(const NavMeshAgent& a) {
  // These three shape how the agent follows its own path, so they stay on whatever it asks about
  // others.
  unsigned char flags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO;
  if (a.obstacle_avoidance) flags |= DT_CROWD_OBSTACLE_AVOIDANCE;
  if (a.separation) flags |= DT_CROWD_SEPARATION;
  return flags;
}

float max_speed(const NavMeshAgent& a) {
  // Stopping is a speed limit of 0, which leaves the crowd's target and path in place. A negative
  // speed counts as 0.
  return a.is_stopped ? 0.0f : std::max(a.speed, 0.0f);
}

// Adds up the versions from the object to its root, so that moving a parent shows as well as
// moving the object. Versions 3, 5 and 2 give 10; if the parent goes from 5 to 6, the sum is 11.
// Callers only test whether it differs from the stored one.
uint64_t chain_version(const Transform& t) {
  uint64_t v = 0;
  for (const Transform* p = &t; p; p = p->parent()) v += p->version();
  return v;
}

// Detour allocates these with its own functions, so they must be released by the matching ones and
// not by delete.
struct MeshDeleter {
  void operator()(dtNavMesh* m) const { dtFreeNavMesh(m); }
  void operator()(dtNavMeshQuery* q) const { dtFreeNavMeshQuery(q); }
  void operator()(dtCrowd* c) const { dtFreeCrowd(c); }
};

Vec3 vec(const float* p) {
  return {p[0], p[1], p[2]};
}

}  // namespace

// Holds what one mesh needs while it stands. The order of the first three members matters: they
// are destroyed in reverse, so the crowd and the query go before the mesh they point into.
struct NavSystem::Impl {
  std::unique_ptr<dtNavMesh, MeshDeleter> mesh;
  std::unique_ptr<dtNavMeshQuery, MeshDeleter> query;
  std::unique_ptr<dtCrowd, MeshDeleter> crowd;
  dtQueryFilter filter;
  // True from the start, so the first call that needs a mesh builds it.
  bool needs_build = true;
  bool from_cache = false;
  // Not owned: add and remove keep the list in step with the enabled agents.
  std::vector<NavMeshAgent*> agents;
  // Remaining distances, worked out at most once per step per agent.
  uint64_t step = 0;
  // Indexed by crowd slot; each entry pairs the step it was worked out in, plus 1, with the
  // length. Mutable because const queries fill it.
  mutable std::vector<std::pair<uint64_t, float>> remaining;

  // Takes the data over (frees it on failure).
  bool init_mesh(NavData& data) {
    mesh.reset(dtAllocNavMesh());
    // DT_TILE_FREE_DATA makes the mesh free the buffer when it goes, so after success the caller
    // must not free it either.
    if (mesh && dtStatusSucceed(mesh->init(data.data, data.size, DT_TILE_FREE_DATA))) return true;
    dtFree(data.data);
    data = {};
    mesh.reset();
    return false;
  }
  // The traffic asks about the same few points again and again (its checkpoints, where the
  // spawner puts each new car): answers found are kept while the mesh stands.
  mutable NearestCache nearest_cache;
  // The same for the crowd's own search when an agent is added (its box and filter).
  NearestCache placement_cache;
  // The walls the crowd gathers round each agent placed where one was placed before.
  BoundaryCache boundary_cache;

  // Users of the mesh go before the mesh. The caches go too, because the polygon refs they hold
  // belong to it.
  void clear() {
    crowd.reset();
    query.reset();
    mesh.reset();
    nearest_cache.clear();
    placement_cache.clear();
    boundary_cache.clear();
  }
  // Returns 0 when there is no mesh, the search fails or no polygon lies within the search
  // extents; out is then not to be used. Detour reports success with ref 0 when the box is empty,
  // which is why the ref is tested before it is kept.
  dtPolyRef nearest(const NavSettings& s, Vec3 p, float out[3]) const {
    if (!query) return 0;
    if (const NearestCache::Answer* a = nearest_cache.find(p, s.search_extents)) {
      std::copy(a->point, a->point + 3, out);
      return a->ref;
    }
    dtPolyRef ref = 0;
    float center[3] = {p.x, p.y, p.z};
    float ext[3] = {s.search_extents.x, s.search_extents.y, s.search_extents.z};
    if (dtStatusFailed(query->findNearestPoly(center, ext, &filter, &ref, out))) return 0;
    if (ref) nearest_cache.keep(p, s.search_extents, ref, out);
    return ref;
  }
};

NavSystem::NavSystem(Runtime& runtime, NavSettings settings)
    : runtime_(runtime), settings_(std::move(settings)), impl_(std::make_unique<Impl>()) {
  // Matches the flag build_nav_data gives walkable polygons. This filter serves the queries made
  // here; the crowd plans with filters of its own.
  impl_->filter.setIncludeFlags(1);
  impl_->filter.setExcludeFlags(0);
}

NavSystem::~NavSystem() {
  // Agents may outlive the system; with nav_ null their later calls take the branch without
  // navigation.
  for (NavMeshAgent* a : impl_->agents) a->nav_ = nullptr, a->index_ = -1;
  if (Runtime::has_current() && &Runtime::current() == &runtime_) runtime_.remove_system(this);
}

void NavSystem::scene_loaded(int) {
  // Built before the next physics step, after start-up has switched on its layouts.
  impl_->needs_build = true;
}

// May build the mesh, so the first call after a scene load can take long.
bool NavSystem::has_mesh() const {
  ensure_mesh();
  return impl_->mesh != nullptr;
}

// Tells of the last build and starts none, so it is false before the first.
bool NavSystem::built_from_cache() const {
  return impl_->from_cache;
}

void NavSystem::ensure_mesh() const {
  // The cast lets const queries build on demand, so the system itself must not be a const object.
  if (impl_->needs_build) const_cast<NavSystem*>(this)->build();
}

// Replaces the mesh and all that hangs on it: drops the old one, looks for stored data under the
// geometry's key, builds and saves if there is none, then makes the query and the crowd and places
// the agents again. On failure no mesh stands and the agents stay registered without a slot.
bool NavSystem::build() {
  Impl& m = *impl_;
  // Cleared before the work, because set_destination below calls ensure_mesh, which would
  // otherwise start this build again. It also means that a failed build is not repeated at every
  // query.
  m.needs_build = false;
  m.from_cache = false;
  // The indices point into the crowd about to be destroyed. Resetting them first keeps the rule
  // that an index of 0 or more implies a live crowd.
  for (NavMeshAgent* a : m.agents) a->index_ = -1;
  m.clear();
  m.remaining.clear();

  NavGeometry geometry = collect_static_geometry(runtime_);
  uint64_t key = nav_key(geometry, settings_);
  std::string error;
  // A mesh built before for the same geometry, shipped with the game or cached.
  for (const auto& dir : {settings_.prebuilt_dir, settings_.cache_dir}) {
    // The prebuilt directory comes first; once it has given a mesh, the cache directory is not
    // read.
    if (dir.empty() || m.mesh) continue;
    auto file = nav_cache_file(dir, key);
    NavData data;
    error.clear();
    bool read = read_nav_cache(file, key, data, error);
    // Three outcomes besides success: data read but refused by Detour (error empty), a damaged
    // file (error set), and an absent file, which is passed over silently.
    if (read && m.init_mesh(data)) {
      m.from_cache = true;
    } else if (read || !error.empty()) {
      log::infof("Navigation cache {} is damaged ({}); building the mesh again", file.string(),
                 error.empty() ? "refused by Detour" : error);
    }
  }
  if (!m.mesh) {
    if (geometry.triangles.empty()) return false;  // a scene with nothing to walk on (menus)
    NavData data;
    if (!build_nav_data(geometry, settings_, data, error)) {
      log::infof("No navigation mesh: {}", error);
      return false;
    }
    if (!settings_.cache_dir.empty()) {
      std::string werr;
      // Saved while data still owns its buffer, since init_mesh takes it over or frees it. A
      // failed save costs only a rebuild next time.
      if (!write_nav_cache(nav_cache_file(settings_.cache_dir, key), key, data, werr))
        log::infof("Navigation cache not saved: {}", werr);
    }
    if (!m.init_mesh(data)) {
      log::info("No navigation mesh: Detour refused the data");
      return false;
    }
  }
  m.query.reset(dtAllocNavMeshQuery());
  m.crowd.reset(dtAllocCrowd());
  float max_radius = settings_.agent_radius;
  // The crowd sizes its neighbour grid and placement box by the largest radius it is told of:
  // agents of 0.5 and 3 give 3, while smaller ones alone give the floor of 2.
  for (NavMeshAgent* a : m.agents) max_radius = std::max(max_radius, a->radius);
  if (!m.query || dtStatusFailed(m.query->init(m.mesh.get(), 4096)) || !m.crowd ||
      !m.crowd->init(settings_.max_agents, std::max(max_radius, 2.0f), m.mesh.get())) {
    log::info("No navigation mesh: out of memory for the crowd");
    m.clear();
    return false;
  }
  // Obstacle avoidance as Detour's own samples do it, at their "good" quality.
  dtObstacleAvoidanceParams params = *m.crowd->getObstacleAvoidanceParams(0);
  params.velBias = 0.5f;
  params.adaptiveDivs = 7;
  params.adaptiveRings = 2;
  params.adaptiveDepth = 3;
  m.crowd->setObstacleAvoidanceParams(0, &params);
  for (NavMeshAgent* a : m.agents) {
    a->off_mesh_reported_ = false;
    // The new crowd knows no targets, so the destination is requested again and snapped to the new
    // mesh. An agent that can't be placed keeps its destination for a later try.
    Vec3 dest = a->destination_;
    bool had = a->has_destination_;
    if (!place(*a)) continue;
    if (had) set_destination(*a, dest);
  }
  return true;
}

// Null while no mesh stands, and starts no build. The pointer holds only until the next build.
dtCrowd* NavSystem::detour_crowd() {
  return impl_->crowd.get();
}

std::optional<Vec3> NavSystem::sample_position(Vec3 near) const {
  ensure_mesh();
  float p[3];
  if (!impl_->nearest(settings_, near, p)) return std::nullopt;
  return vec(p);
}

std::vector<Vec3> NavSystem::find_path(Vec3 from, Vec3 to) const {
  ensure_mesh();
  const Impl& m = *impl_;
  std::vector<Vec3> out;
  float a[3], b[3];
  dtPolyRef ra = m.nearest(settings_, from, a), rb = m.nearest(settings_, to, b);
  if (!ra || !rb) return out;
  dtPolyRef polys[kMaxPathPolys];
  int npolys = 0;
  // An unreachable end still gives a path: Detour returns the polygons leading to the one closest
  // to it, so the last point may lie short of `to`.
  m.query->findPath(ra, rb, a, b, &m.filter, polys, &npolys, kMaxPathPolys);
  if (npolys == 0) return out;
  float pts[kMaxStraight * 3];
  int n = 0;
  m.query->findStraightPath(a, b, polys, npolys, pts, nullptr, nullptr, &n, kMaxStraight);
  for (int i = 0; i < n; ++i) out.push_back(vec(pts + 3 * i));
  return out;
}

// How far along the line from the start's mesh point to `to` one can go before a mesh edge: a wall
// 4 m into a 10 m line gives 0.4. A start off the mesh gives 0.
float NavSystem::clear_fraction(Vec3 from, Vec3 to) const {
  ensure_mesh();
  const Impl& m = *impl_;
  float a[3];
  dtPolyRef ra = m.nearest(settings_, from, a);
  if (!ra) return 0.0f;
  const float b[3] = {to.x, to.y, to.z};
  float t = 0, normal[3];
  dtPolyRef visited[kMaxPathPolys];
  int nvisited = 0;
  if (dtStatusFailed(m.query->raycast(ra, a, b, &m.filter, &t, normal, visited, &nvisited,
                                      kMaxPathPolys)))
    return 0.0f;
  return std::min(t, 1.0f);  // FLT_MAX: nothing in the way
}

float NavSystem::room_around(Vec3 at, float max_distance) const {
  ensure_mesh();
  const Impl& m = *impl_;
  float a[3];
  dtPolyRef ra = m.nearest(settings_, at, a);
  constexpr float kOnMesh = 0.25f;  // m between the point and the mesh's nearest point to it
  // Only x and z count, so height doesn't matter: a point 0.2 m outside the edge is measured from
  // the edge point, one 0.3 m outside has no room.
  if (!ra || std::hypot(a[0] - at.x, a[2] - at.z) > kOnMesh) return 0.0f;
  float d = max_distance, hit[3], normal[3];
  if (dtStatusFailed(m.query->findDistanceToWall(ra, a, max_distance, &m.filter, &d, hit, normal)))
    return 0.0f;
  // With no wall in range Detour gives the search radius back, by way of a square root; the
  // minimum keeps rounding from exceeding max_distance.
  return std::min(d, max_distance);
}

// --- agents ------------------------------------------------------------------------------

void NavSystem::add(NavMeshAgent& a) {
  a.nav_ = this;
  a.index_ = -1;
  impl_->agents.push_back(&a);
  // While a build is pending the agent only joins the list, and build places it with the others.
  if (!impl_->needs_build && impl_->mesh) place(a);
}

void NavSystem::remove(NavMeshAgent& a) {
  if (a.index_ >= 0 && impl_->crowd) impl_->crowd->removeAgent(a.index_);
  a.index_ = -1;
  a.nav_ = nullptr;
  std::erase(impl_->agents, &a);
}

// Gives the agent a crowd slot at the mesh point nearest to its object and moves the object there.
// It expects index_ to be -1, as a slot still held would be lost. It requests no target; callers
// do that afterwards.
bool NavSystem::place(NavMeshAgent& a) {
  Impl& m = *impl_;
  if (!m.crowd) return false;
  // The mesh lies base_offset below the object. With an offset of 0.5, an object at y 1.5 is
  // searched for at 1.0; if the mesh is at 0.9, the object ends at 1.4.
  Vec3 at = a.transform().position() - Vec3{0, a.base_offset, 0};
  float p[3];
  if (!m.nearest(settings_, at, p)) {
    if (!a.off_mesh_reported_)
      log::infof("NavMeshAgent on {} is not on the navigation mesh", a.game_object().path());
    a.off_mesh_reported_ = true;
    // Remembered so that fixed_step tries again only after the object has moved, and not at every
    // step.
    a.chain_version_ = chain_version(a.transform());
    return false;
  }
  dtCrowdAgentParams params{};
  params.radius = a.radius;
  params.height = a.height;
  params.maxAcceleration = a.acceleration;
  params.maxSpeed = max_speed(a);
  // Ranges grow with the agent: a radius of 0.5 gives 6 m and 15 m. fixed_step applies the same
  // factors when the radius changes, so keep them equal.
  params.collisionQueryRange = a.radius * 12.0f;
  params.pathOptimizationRange = a.radius * 30.0f;
  params.updateFlags = update_flags(a);
  params.obstacleAvoidanceType = 0;
  params.separationWeight = 2.0f;
  a.index_ = add_crowd_agent(*m.crowd, p, params, m.placement_cache);
  if (a.index_ < 0) {
    log::infof("NavMeshAgent on {}: too many agents (at most {})", a.game_object().path(),
               settings_.max_agents);
    return false;
  }
  // The limit after is_stopped and clamping, which is the value fixed_step compares with.
  a.applied_speed_ = params.maxSpeed;
  a.applied_acceleration_ = a.acceleration;
  a.applied_radius_ = a.radius;
  a.applied_height_ = a.height;
  a.applied_avoidance_ = a.obstacle_avoidance;
  a.applied_separation_ = a.separation;
  // The object stands on the mesh from now on.
  Vec3 snapped = vec(p) + Vec3{0, a.base_offset, 0};
  if (distance(snapped, a.transform().position()) > 1e-4f) a.transform().set_position(snapped);
  // Read after the move above, or the system's own write would look like a move by hand and cause
  // a warp.
  a.chain_version_ = chain_version(a.transform());
  return true;
}

bool NavSystem::set_destination(NavMeshAgent& a, Vec3 target) {
  ensure_mesh();
  Impl& m = *impl_;
  float p[3];
  dtPolyRef ref = m.nearest(settings_, target, p);
  if (!ref) return false;
  // The snapped point is stored, not the one asked for. An agent without a slot keeps it until
  // placed; when no polygon is near, the old destination stays.
  a.destination_ = vec(p);
  a.has_destination_ = true;
  if (a.index_ >= 0) m.crowd->requestMoveTarget(a.index_, ref, p);
  return true;
}

void NavSystem::reset_path(NavMeshAgent& a) {
  a.has_destination_ = false;
  if (a.index_ >= 0 && impl_->crowd) impl_->crowd->resetMoveTarget(a.index_);
}

bool NavSystem::warp(NavMeshAgent& a, Vec3 position) {
  ensure_mesh();
  Impl& m = *impl_;
  // Giving up the slot and taking one anew resets corridor, boundary and velocity together. It
  // also loses the target, which is why the destination is requested again below.
  if (a.index_ >= 0) m.crowd->removeAgent(a.index_);
  a.index_ = -1;
  // `position` is a point at mesh height, so the offset is added here and place takes it off
  // again.
  a.transform().set_position(position + Vec3{0, a.base_offset, 0});
  a.off_mesh_reported_ = false;
  if (!place(a)) return false;
  if (a.has_destination_) set_destination(a, a.destination_);
  return true;
}

bool NavSystem::path_pending(const NavMeshAgent& a) const {
  if (a.index_ < 0 || !impl_->crowd) return false;
  unsigned char s = impl_->crowd->getAgent(a.index_)->targetState;
  // A failed request is not pending, nor is an agent without a target.
  return s == DT_CROWDAGENT_TARGET_REQUESTING || s == DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE ||
         s == DT_CROWDAGENT_TARGET_WAITING_FOR_PATH;
}

Vec3 NavSystem::velocity(const NavMeshAgent& a) const {
  if (a.index_ < 0 || !impl_->crowd) return {};
  return vec(impl_->crowd->getAgent(a.index_)->vel);
}

float NavSystem::remaining_distance(const NavMeshAgent& a) const {
  if (!a.has_destination_) return 0.0f;
  const Impl& m = *impl_;
  Vec3 here = a.transform().position() - Vec3{0, a.base_offset, 0};
  if (a.index_ < 0 || !m.crowd) return distance(here, a.destination_);
  const dtCrowdAgent* ag = m.crowd->getAgent(a.index_);
  if (ag->targetState != DT_CROWDAGENT_TARGET_VALID) {
    // Not planned yet (or no way there): never less than the straight distance.
    return distance(vec(ag->npos), a.destination_);
  }
  auto& cache = m.remaining;
  if (cache.size() <= static_cast<size_t>(a.index_)) cache.resize(a.index_ + 1, {0, 0});
  // New entries hold step 0, so the stamp is step + 1: otherwise an empty entry would pass for an
  // answer before the first step.
  if (cache[a.index_].first == m.step + 1) return cache[a.index_].second;
  const dtPathCorridor& corridor = ag->corridor;
  float pts[kMaxStraight * 3];
  int n = 0;
  m.query->findStraightPath(ag->npos, corridor.getTarget(), corridor.getPath(),
                            corridor.getPathCount(), pts, nullptr, nullptr, &n, kMaxStraight);
  float total = 0;
  Vec3 last = vec(ag->npos);
  // The first point is the agent's own place and adds about nothing; corners at (0,0), (3,0) and
  // (3,4) make 0 + 3 + 4 = 7.
  for (int i = 0; i < n; ++i) {
    total += distance(last, vec(pts + 3 * i));
    last = vec(pts + 3 * i);
  }
  total += distance(last, vec(corridor.getTarget()));  // a path longer than the buffer
  cache[a.index_] = {m.step + 1, total};
  return total;
}

bool NavSystem::remaining_distance_at_least(const NavMeshAgent& a, float d) const {
  const Impl& m = *impl_;
  if (a.has_destination_ && a.index_ >= 0 && m.crowd) {
    const dtCrowdAgent* ag = m.crowd->getAgent(a.index_);
    if (ag->targetState == DT_CROWDAGENT_TARGET_VALID) {
      // The path runs from the agent to the corridor's target, so it is at least as long as the
      // straight line between them. The margin covers the rounding of the path's float sum (at
      // most kMaxStraight + 1 lengths, under 2e-5 of it all told): past it the sum cannot come
      // out below d either, so the answer is the one the full length gives.
      const float straight = distance(vec(ag->npos), vec(ag->corridor.getTarget()));
      // For d = 10 the line must reach about 10.001; one of 10.0005 goes on to the full sum. The
      // fixed 1e-6 keeps a margin when d is 0.
      if (straight >= d * (1.0f + 1e-4f) + 1e-6f) return true;
    }
  }
  return remaining_distance(a) >= d;
}

// --- each step ---------------------------------------------------------------------------

void NavSystem::fixed_step(float dt) {
  ensure_mesh();
  Impl& m = *impl_;
  // No crowd means no mesh could be built, so the objects stay where they are.
  if (!m.crowd || dt <= 0) return;
  for (NavMeshAgent* a : m.agents) {
    uint64_t cv = chain_version(a->transform());
    if (a->index_ < 0) {
      // Off the mesh: try again once code has moved it.
      if (cv != a->chain_version_) {
        a->off_mesh_reported_ = false;
        if (place(*a) && a->has_destination_) set_destination(*a, a->destination_);
      }
      continue;
    }
    if (cv != a->chain_version_) {
      // Moved by hand since the last step: the agent follows the object. warp adds the offset
      // back, and place records the current parameters, so nothing is left to compare this step.
      warp(*a, a->transform().position() - Vec3{0, a->base_offset, 0});
      continue;
    }
    float speed = max_speed(*a);
    if (speed != a->applied_speed_ || a->acceleration != a->applied_acceleration_ ||
        a->radius != a->applied_radius_ || a->height != a->applied_height_ ||
        a->obstacle_avoidance != a->applied_avoidance_ || a->separation != a->applied_separation_) {
      // Starts from the crowd's copy, so that the avoidance set and separation weight given in
      // place survive the update.
      dtCrowdAgentParams params = m.crowd->getAgent(a->index_)->params;
      params.maxSpeed = speed;
      params.maxAcceleration = a->acceleration;
      params.radius = a->radius;
      params.height = a->height;
      params.collisionQueryRange = a->radius * 12.0f;
      params.pathOptimizationRange = a->radius * 30.0f;
      params.updateFlags = update_flags(*a);
      m.crowd->updateAgentParameters(a->index_, &params);
      a->applied_speed_ = speed;
      a->applied_acceleration_ = a->acceleration;
      a->applied_radius_ = a->radius;
      a->applied_height_ = a->height;
      a->applied_avoidance_ = a->obstacle_avoidance;
      a->applied_separation_ = a->separation;
    }
  }
  // These two calls bracket the update and must stay paired round it.
  m.boundary_cache.before_update(*m.crowd);
  m.crowd->update(dt, nullptr);
  m.boundary_cache.after_update(*m.crowd);
  // The agents have moved, so distances stamped with the old count no longer match and are worked
  // out again when asked for.
  ++m.step;
  for (NavMeshAgent* a : m.agents) {
    if (a->index_ < 0) continue;
    const dtCrowdAgent* ag = m.crowd->getAgent(a->index_);
    Transform& t = a->transform();
    // The pose before this step's writes, which record_step needs once they are done.
    const Vec3 from_position = t.position();
    const Quat from_rotation = t.rotation();
    Vec3 pos = vec(ag->npos) + Vec3{0, a->base_offset, 0};
    bool moved = false;
    if (distance(pos, from_position) > 1e-6f) t.set_position(pos), moved = true;
    // The vertical part is dropped so that the object turns without tilting on slopes.
    Vec3 v{ag->vel[0], 0, ag->vel[2]};
    // At 0.1 m/s or less the heading says little, so the object keeps the way it faces.
    if (a->update_rotation && length(v) > 0.1f) {
      Quat want = Quat::look_rotation(v);
      // At 120 degrees per second and a dt of 0.02 this turns at most 2.4 degrees a step.
      t.set_rotation(rotate_towards(t.rotation(), want, a->angular_speed * dt));
      moved = true;
    }
    if (moved) t.record_step(from_position, from_rotation);
    // Taken after the writes, so that the next step sees only changes made by others.
    a->chain_version_ = chain_version(t);
  }
}

}  // namespace engine
