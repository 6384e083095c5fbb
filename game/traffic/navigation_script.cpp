/*
 * Steers navigation agents back and forth along a route of checkpoints and halts them for
 * obstacles. One shared driver does the work, following a constant table of rules for its type.
 * The route step sends a new destination on arrival, while a separate timed ray cast sets the
 * agent's speed to zero or cruising. Traffic cars also use the agent's stopped flag to give way,
 * so speed and flag must both allow movement. start must run first, since it finds the agent both
 * steps need.
 */
#include "game/traffic/navigation_script.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/physics/physics_world.h"

namespace game {

using engine::GameObject;
using engine::Vec3;

namespace {

constexpr double kObstacleRate = 0.5;

WaypointRules traffic_car_rules() {
  WaypointRules r;
  r.arrival = 1;
  r.advance_then_send = true;
  r.turn_past_last_entry = false;
  r.back_only_while_reversing = false;
  r.route_step_every_frame = true;
  r.ray_origin_from_child = true;
  r.ray_direction = Vec3::forward();
  r.ray_length = 20;
  r.drawn_ray_length = 15;
  r.stop_tag = "2ndCollider";
  r.near_stop_tag = "Traffic_Car";
  r.near_gap = 5;
  r.any_other_hit_resumes = false;
  return r;
}

WaypointRules editor_route_rules() {
  WaypointRules r;
  r.arrival = 5;
  r.advance_then_send = false;
  r.turn_past_last_entry = true;
  r.back_only_while_reversing = true;
  r.route_step_every_frame = false;
  r.route_delay = 2.5;
  r.route_rate = 1;
  r.ray_origin_from_child = false;
  r.ray_direction = -Vec3::right();
  r.ray_length = 25;
  r.drawn_ray_length = 25;
  r.stop_tag = "PlayerBody";
  r.stop_log = "Collider";
  r.any_other_hit_resumes = true;
  return r;
}

}  // namespace

const WaypointRules NavigationScript::kRules = traffic_car_rules();
const WaypointRules NavigationScript_1::kRules = editor_route_rules();

void WaypointDriver::start() {
  reach_0 = true;
  if (rules_.ray_origin_from_child) {
    engine::Transform* child = nullptr;
    for (engine::Transform* c : transform().children())
      if (c->game_object().name() == "RayCast_Point") {
        child = c;
        break;
      }
    // Replaces whatever the field held, with null when no child matches; ray then returns false
    // and the timed look leaves the agent's speed alone.
    raycastPoint = child ? &child->game_object() : nullptr;
    if (!raycastPoint)
      engine::log::infof("{} on {}: no child \"RayCast_Point\"; it looks for no obstacles",
                         engine::type_name_of(this), game_object().path());
  }
  if (!rules_.route_step_every_frame)
    invoke_repeating("checkNextPoint", rules_.route_delay, rules_.route_rate);
  invoke_repeating("lookForObstacles", 0, kObstacleRate);
  cpCounter = 0;
  agent = get_component<engine::NavMeshAgent>();
}

void WaypointDriver::send(int index, bool back) {
  engine::NavMeshAgent* a = agent.get();
  // Both early returns keep the old destination and crossing. checkNextPoint still moves its
  // counter, so a missing checkpoint is passed over at the next step if the agent still counts as
  // arrived.
  if (!a || index < 0 || index >= static_cast<int>(checkPoints.size())) return;
  const size_t k = static_cast<size_t>(index);
  GameObject* cp = nullptr;
  bool other_side = false;
  if (back && k < returnPoints.size()) {
    cp = returnPoints[k].get();
    other_side = cp != nullptr;
  }
  if (!cp) cp = checkPoints[k].get();
  if (!cp) return;
  const Vec3 target = cp->transform().position();
  // Reaching the point sent before ends a turn to the other side; sending one over there (or
  // back again) starts one.
  crossing_ = {};
  if (other_side != on_other_side_) {
    const Vec3 here = transform().position();
    Vec3 along = transform().forward();
    along.y = 0;
    along = engine::length(along) > 1e-4f ? engine::normalize(along) : Vec3::forward();
    const Vec3 d = target - here;
    // The size of the flat cross product is the sideways distance to the target: heading x 0, z 1
    // and offset x 6, z 4 give |0 * 4 - 1 * 6| = 6. The zone takes half because its centre is the
    // midpoint.
    const float across = std::abs(along.x * d.z - along.z * d.x);
    crossing_.active = true;
    crossing_.zone = {(here.x + target.x) / 2, (here.z + target.z) / 2, along.x, along.z,
                      RightOfWay::kCrossingReach, across / 2 + RightOfWay::kCrossingMargin};
  }
  on_other_side_ = other_side;
  a->set_destination(target);
}

// Four traffic checkpoints turn at index 3 and send 1, 2, 3, 2, 1, 0, 1. Three editor checkpoints
// also turn at 3 but send 0, 1, 2, 2, 1, 0, 0, 1, each end going out twice.
void WaypointDriver::checkNextPoint() {
  const int count = static_cast<int>(checkPoints.size());
  // An empty route has nothing to send (an editor route's first step would send an entry that
  // is not there).
  if (count == 0 || !agent) return;
  const int turn_at = rules_.turn_past_last_entry ? count : count - 1;
  // A counter set from outside the route is brought back onto it.
  cpCounter = std::clamp(cpCounter, 0, turn_at);
  // Only the two ends change the direction flags. In between they keep their value, which is how a
  // counter of 2 is known as outbound or homebound.
  if (cpCounter == 0) {
    reach_0 = true;
    reach_1 = false;
  } else if (cpCounter == turn_at) {
    reach_0 = false;
    reach_1 = true;
  }
  if (agent->remaining_distance_at_least(rules_.arrival)) return;
  if (reach_0 && cpCounter < turn_at) {
    if (rules_.advance_then_send) {
      ++cpCounter;
      send(cpCounter, false);
    } else {
      send(cpCounter, false);
      ++cpCounter;
    }
  } else if (!rules_.back_only_while_reversing || reach_1) {
    cpCounter = std::max(cpCounter - 1, 0);
    send(cpCounter, true);
  }
}

bool WaypointDriver::ray(Vec3& from, Vec3& direction) const {
  GameObject* o = raycastPoint.get();
  if (!o) return false;
  from = o->transform().position();
  direction = o->transform().transform_direction(rules_.ray_direction);
  return true;
}

// The tests run in order, and a hit may match none of them. A traffic car that meets another 8
// units away is beyond the gap of 5, yet the ray met something, so its speed stays as it was, zero
// or cruising.
void WaypointDriver::lookForObstacles() {
  Vec3 from, dir;
  if (!agent || !ray(from, dir)) return;
  engine::RaycastHit hit;
  const bool met = engine::Physics::raycast(from, dir, rules_.ray_length, hit);
  const std::string tag = met ? hit.tag() : std::string();
  if (met && tag == rules_.stop_tag) {
    agent->speed = 0;
    if (!rules_.stop_log.empty()) engine::log::info(std::string(rules_.stop_log));
  } else if (met && !rules_.near_stop_tag.empty() && tag == rules_.near_stop_tag &&
             engine::distance(transform().position(), hit.object->transform().position()) <
                 rules_.near_gap) {
    agent->speed = 0;
  } else if (!met || rules_.any_other_hit_resumes) {
    agent->speed = static_cast<float>(speed);
  }
}

void WaypointDriver::on_draw_gizmos(engine::Gizmos& g) {
  Vec3 from, dir;
  if (!ray(from, dir)) return;
  g.color = engine::Color(1, 0, 0);
  g.draw_line(from, from + dir * rules_.drawn_ray_length);
}

void NavigationScript::giveWay() {
  if (engine::NavMeshAgent* a = agent.get()) a->is_stopped = RightOfWay::must_wait(*this);
}

// --- Pedestrian_movement ---------------------------------------------------------------------

void Pedestrian_movement::update() {
  // The step is not scaled by frame time, so the pace follows the frame rate: 60 frames a second
  // make 0.9 units.
  transform().translate(transform().forward() * kStepPerFrame);
}

}  // namespace game
