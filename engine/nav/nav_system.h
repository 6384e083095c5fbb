#pragma once
// NavSystem: the navigation mesh and the crowd of NavMeshAgents.
//
// The mesh is built from the scene's static geometry — the enabled, solid colliders of active
// objects that have no Rigidbody and no NavMeshAgent above them — once per scene load, before
// the first physics step (so that layouts switched on at start-up count). Building a city takes
// a good part of a second, so a built mesh is kept in the cache folder under a hash of its input
// and loaded from there (or from the prebuilt folder shipped with the game) next time; a damaged
// cache file is logged and rebuilt.
//
// Each physics step the crowd moves the agents and the system writes their positions to their
// objects. Add it before the PhysicsWorld so that kinematic bodies on agents move in the same
// step: NavSystem nav(runtime); runtime.add_system(&nav); then the PhysicsWorld.
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/runtime.h"

class dtCrowd;

namespace engine {

class NavMeshAgent;

struct NavSettings {
  float cell_size = 0.5f;  // m, horizontal voxel size
  float cell_height = 0.2f;
  float agent_height = 2.0f;
  float agent_radius = 0.5f;  // the mesh keeps this far from walls
  float agent_max_climb = 0.5f;
  float agent_max_slope = 45.0f;  // degrees
  int max_agents = 128;
  // How far around a destination or an agent's position the mesh is searched.
  Vec3 search_extents{5, 10, 5};
  std::filesystem::path cache_dir;     // read and written; empty: no cache
  std::filesystem::path prebuilt_dir;  // read only; empty: none
};

class NavSystem : public System {
 public:
  explicit NavSystem(Runtime& runtime, NavSettings settings = {});
  ~NavSystem() override;
  NavSystem(const NavSystem&) = delete;
  NavSystem& operator=(const NavSystem&) = delete;

  void scene_loaded(int index) override;
  void fixed_step(float dt) override;

  // Builds (or loads from the cache) the mesh of the current static geometry now. False, logged,
  // when there is nothing walkable.
  bool build();
  bool has_mesh() const;
  bool built_from_cache() const;
  // Nearest mesh point within the search extents.
  std::optional<Vec3> sample_position(Vec3 near) const;
  // Corner points of the shortest path over the mesh (empty when there is none).
  std::vector<Vec3> find_path(Vec3 from, Vec3 to) const;
  // How far along the straight line from `from` to `to` (0...1) the mesh holds without a
  // wall or an edge in the way, seen from above: 1 when the whole line is on the mesh, 0 when
  // `from` has no mesh near it.
  float clear_fraction(Vec3 from, Vec3 to) const;
  // How far a point on the mesh is from the mesh's nearest edge (a wall, a drop), seen from
  // above, up to `max_distance`; 0 for a point off the mesh.
  float room_around(Vec3 at, float max_distance) const;
  const NavSettings& settings() const { return settings_; }
  // Detour's crowd itself (benchmarks, debugging); null while there is no mesh.
  dtCrowd* detour_crowd();

  // --- used by NavMeshAgent ---
  void add(NavMeshAgent& agent);
  void remove(NavMeshAgent& agent);
  bool set_destination(NavMeshAgent& agent, Vec3 target);
  float remaining_distance(const NavMeshAgent& agent) const;
  bool remaining_distance_at_least(const NavMeshAgent& agent, float d) const;
  bool path_pending(const NavMeshAgent& agent) const;
  Vec3 velocity(const NavMeshAgent& agent) const;
  bool warp(NavMeshAgent& agent, Vec3 position);
  void reset_path(NavMeshAgent& agent);

 private:
  struct Impl;
  void ensure_mesh() const;
  bool place(NavMeshAgent& agent);
  Runtime& runtime_;
  NavSettings settings_;
  std::unique_ptr<Impl> impl_;
};

}  // namespace engine
