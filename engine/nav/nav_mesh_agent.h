#pragma once
// NavMeshAgent: walks its object over the navigation mesh to a destination, at `speed`, around
// obstacles and other agents (Detour's crowd). The NavSystem moves the object each physics
// step: the position follows the agent, and the object turns toward where it goes. Code that
// moves the object by hand places the agent there.
#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/scene/registry.h"

namespace engine {

class NavSystem;

class NavMeshAgent : public Component {
 public:
  float speed = 3.5f;            // m/s; 0 stops the agent where it is (it slows at acceleration)
  float angular_speed = 120.0f;  // degrees per second the object turns toward its heading
  float acceleration = 8.0f;     // m/s²
  float radius = 0.5f;
  float height = 2.0f;
  float base_offset = 0.0f;  // the object's height above the mesh
  bool update_rotation = true;
  // Steers round the other agents near it and the mesh's edges (Detour's obstacle avoidance,
  // the crowd's dearest work); off, it keeps to its path and is only kept apart from others
  // (for walkers that keep to lines of their own).
  bool obstacle_avoidance = true;
  // Pushed away from the other agents near it (Detour's separation); off as well, it keeps to
  // the straight way between its path's corners and leaves keeping apart to its driver:
  // traffic in a lane that must never swerve into the other one.
  bool separation = true;
  // Held where it is (it slows at `acceleration`) without losing its path or its `speed`.
  bool is_stopped = false;

  // Sends the agent toward the point of the mesh nearest to `target`; false (and the agent
  // keeps its old path) when no mesh is near it.
  bool set_destination(Vec3 target);
  Vec3 destination() const { return destination_; }
  bool has_destination() const { return has_destination_; }
  // Distance left along the path: 0 before any destination; while the path is still being
  // planned, the straight distance to the destination.
  float remaining_distance() const;
  // remaining_distance() >= d, always the same answer, but without working out the path's
  // length when the straight distance to the path's end already reaches d (no path is shorter).
  bool remaining_distance_at_least(float d) const;
  bool path_pending() const;
  Vec3 velocity() const;
  bool is_on_nav_mesh() const;
  // Puts the agent at the mesh point nearest to `position` (keeps the destination).
  bool warp(Vec3 position);
  void reset_path();

  void on_enable() override;
  void on_disable() override;
  static void reflect(TypeBuilder<NavMeshAgent>& t);

 private:
  friend class NavSystem;
  NavSystem* nav_ = nullptr;
  int index_ = -1;  // in the crowd
  Vec3 destination_;
  bool has_destination_ = false;
  uint64_t chain_version_ = 0;  // of the transform as the system last wrote it
  // Parameters as last given to the crowd.
  float applied_speed_ = -1, applied_acceleration_ = -1, applied_radius_ = -1, applied_height_ = -1;
  bool applied_avoidance_ = true, applied_separation_ = true;
  bool off_mesh_reported_ = false;
};

}  // namespace engine
