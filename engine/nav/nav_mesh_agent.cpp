/*
 * Passes the agent's calls on to the NavSystem that holds it, and gives a simple answer when there
 * is none. The system sets nav_ when on_enable registers the agent and clears it on removal or on
 * its own destruction, so the calls test it first.
 */
#include "engine/nav/nav_mesh_agent.h"

#include "engine/core/runtime.h"
#include "engine/nav/nav_system.h"

namespace engine {

void NavMeshAgent::on_enable() {
  if (NavSystem* nav = runtime().system<NavSystem>()) nav->add(*this);
}

void NavMeshAgent::on_disable() {
  if (nav_) nav_->remove(*this);
}

bool NavMeshAgent::set_destination(Vec3 target) {
  if (!nav_) {
    // Without navigation the agent still remembers where it was sent.
    destination_ = target;
    // No path is requested here; the system plans to this point once the agent is added and
    // placed.
    has_destination_ = true;
    return false;
  }
  return nav_->set_destination(*this, target);
}

float NavMeshAgent::remaining_distance() const {
  if (!has_destination_) return 0.0f;
  if (!nav_) return distance(transform().position(), destination_);
  return nav_->remaining_distance(*this);
}

bool NavMeshAgent::remaining_distance_at_least(float d) const {
  // These cases have no path length to save, so the plain comparison serves.
  if (!has_destination_ || !nav_) return remaining_distance() >= d;
  return nav_->remaining_distance_at_least(*this, d);
}

bool NavMeshAgent::path_pending() const {
  return nav_ && nav_->path_pending(*this);
}
Vec3 NavMeshAgent::velocity() const {
  return nav_ ? nav_->velocity(*this) : Vec3{};
}
bool NavMeshAgent::is_on_nav_mesh() const {
  // A registered agent can still have index_ -1: off the mesh, refused by a full crowd, or waiting
  // for a build.
  return nav_ && index_ >= 0;
}

bool NavMeshAgent::warp(Vec3 position) {
  if (!nav_) {
    transform().set_position(position);
    return false;
  }
  return nav_->warp(*this, position);
}

void NavMeshAgent::reset_path() {
  if (nav_)
    nav_->reset_path(*this);
  else
    has_destination_ = false;
}

void NavMeshAgent::reflect(TypeBuilder<NavMeshAgent>& t) {
  t.field("speed", &NavMeshAgent::speed)
      .field("angular_speed", &NavMeshAgent::angular_speed)
      .field("acceleration", &NavMeshAgent::acceleration)
      .field("radius", &NavMeshAgent::radius)
      .field("height", &NavMeshAgent::height)
      .field("base_offset", &NavMeshAgent::base_offset)
      .field("update_rotation", &NavMeshAgent::update_rotation)
      .field("obstacle_avoidance", &NavMeshAgent::obstacle_avoidance)
      .field("separation", &NavMeshAgent::separation)
      .field("is_stopped", &NavMeshAgent::is_stopped);
}

}  // namespace engine
