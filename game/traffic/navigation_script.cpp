/*
 * Steers navigation agents back and forth over a list of checkpoints and sets their speed from a
 * ray cast. A counter marks the place on the route, and the flags reach_0 and reach_1 remember the
 * direction between the two ends, which the counter alone cannot tell. Route checks and obstacle
 * checks run independently: the first write the agent's destination, the second its speed. The two
 * drivers count differently, so their limits must not be mixed. A separate walker uses no agent
 * and just shifts its object on every update.
 */
#include "game/traffic/navigation_script.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/physics/physics_world.h"

namespace game {

using engine::GameObject;
using engine::Vec3;

namespace {

// Both rates are handed to invoke_repeating as the interval between calls, so a smaller value
// means more frequent checks.
constexpr double kObstacleRate = 0.5;
constexpr double kRouteDelay = 2.5, kRouteRate = 1;

void send_checkpoint(engine::NavMeshAgent* agent, const std::vector<engine::Ref<GameObject>>& route,
                     int index) {
  // With a bad index or a checkpoint that is gone, no new destination is set. The caller's counter
  // has moved on regardless, so a later check can pass over the gap.
  if (!agent || index < 0 || index >= static_cast<int>(route.size())) return;
  if (GameObject* cp = route[static_cast<size_t>(index)].get())
    agent->set_destination(cp->transform().position());
}

// Where a driver's ray starts and goes; false when it has no ray origin.
bool ray_from(const engine::Ref<GameObject>& origin, Vec3 local_direction, Vec3& from,
              Vec3& direction) {
  // The direction is given in the origin object's own axes and turned with it, so the ray follows
  // the vehicle. On false, from and direction are left unset and must not be used.
  GameObject* o = origin.get();
  if (!o) return false;
  from = o->transform().position();
  direction = o->transform().transform_direction(local_direction);
  return true;
}

}  // namespace

// --- NavigationScript ----------------------------------------------------------------------

void NavigationScript::start() {
  reach_0 = true;
  engine::Transform* child = nullptr;
  // The first child with this name wins, and the result replaces any raycastPoint set before, even
  // with null.
  for (engine::Transform* c : transform().children())
    if (c->game_object().name() == "RayCast_Point") {
      child = c;
      break;
    }
  raycastPoint = child ? &child->game_object() : nullptr;
  if (!raycastPoint)
    engine::log::infof(
        "NavigationScript on {}: no child \"RayCast_Point\"; it looks for no "
        "obstacles",
        game_object().path());
  invoke_repeating("lookForObstacles", 0, kObstacleRate);
  cpCounter = 0;
  agent = get_component<engine::NavMeshAgent>();
}

void NavigationScript::send(int index) {
  send_checkpoint(agent.get(), checkPoints, index);
}

void NavigationScript::checkNextPoint() {
  const int count = static_cast<int>(checkPoints.size());
  if (count == 0 || !agent) return;
  // A counter set from outside the route is brought back onto it.
  cpCounter = std::clamp(cpCounter, 0, count - 1);
  // Here cpCounter is the checkpoint being driven to. With four checkpoints it goes 0, 1, 2, 3, 2,
  // 1, 0, 1; the flags change only at 0 and 3 and keep their value in between.
  if (cpCounter == 0) {
    reach_0 = true;
    reach_1 = false;
  } else if (cpCounter == count - 1) {
    reach_0 = false;
    reach_1 = true;
  }
  if (agent->remaining_distance_at_least(kArrival)) return;
  // A route of one checkpoint fails the second test, so the other branch keeps the counter at 0
  // and sends that checkpoint again.
  if (reach_0 && cpCounter < count - 1)
    cpCounter = std::min(cpCounter + 1, count - 1);
  else
    cpCounter = std::max(cpCounter - 1, 0);
  send(cpCounter);
}

void NavigationScript::lookForObstacles() {
  Vec3 from, dir;
  if (!agent || !ray_from(raycastPoint, Vec3::forward(), from, dir)) return;
  engine::RaycastHit hit;
  // Only a ray that hits nothing restores the cruising speed. Another tag, or traffic at a
  // distance of 5 or more, leaves the speed as it was.
  if (!engine::Physics::raycast(from, dir, kRayLength, hit)) {
    agent->speed = static_cast<float>(speed);
  } else if (hit.tag() == "2ndCollider") {
    agent->speed = 0;
  } else if (hit.tag() == "Traffic_Car") {
    // The gap is measured between the two objects' positions, not along the ray to the hit.
    if (engine::distance(transform().position(), hit.object->transform().position()) < kTrafficGap)
      agent->speed = 0;
  }
}

void NavigationScript::on_draw_gizmos(engine::Gizmos& g) {
  Vec3 from, dir;
  if (!ray_from(raycastPoint, Vec3::forward(), from, dir)) return;
  g.color = engine::Color(1, 0, 0);
  g.draw_line(from, from + dir * kDrawnRayLength);
}

void NavigationScript::reflect(engine::TypeBuilder<NavigationScript>& t) {
  // The method names have to stay in step with the strings that start passes to invoke_repeating.
  t.field("checkPoints", &NavigationScript::checkPoints)
      .field("cpCounter", &NavigationScript::cpCounter)
      .field("agent", &NavigationScript::agent)
      .field("raycastPoint", &NavigationScript::raycastPoint)
      .field("speed", &NavigationScript::speed)
      .field("reach_0", &NavigationScript::reach_0)
      .field("reach_1", &NavigationScript::reach_1)
      .method("checkNextPoint", &NavigationScript::checkNextPoint)
      .method("lookForObstacles", &NavigationScript::lookForObstacles);
}

// --- NavigationScript_1 ----------------------------------------------------------------------

void NavigationScript_1::start() {
  reach_0 = true;
  invoke_repeating("checkNextPoint", kRouteDelay, kRouteRate);
  invoke_repeating("lookForObstacles", 0, kObstacleRate);
  cpCounter = 0;
  agent = get_component<engine::NavMeshAgent>();
}

void NavigationScript_1::send(int index) {
  send_checkpoint(agent.get(), checkPoints, index);
}

void NavigationScript_1::checkNextPoint() {
  const int count = static_cast<int>(checkPoints.size());
  // An empty route has nothing to send (its first step would send an entry that is not there).
  if (count == 0 || !agent) return;
  // Here cpCounter is the next checkpoint to send, so count itself is valid and means that all
  // have been sent.
  cpCounter = std::clamp(cpCounter, 0, count);
  if (cpCounter == 0) {
    reach_0 = true;
    reach_1 = false;
  } else if (cpCounter == count) {
    reach_0 = false;
    reach_1 = true;
  }
  if (agent->remaining_distance_at_least(kArrival)) return;
  // With three checkpoints the calls send 0, 1, 2, then 2, 1, 0, then 0 again: each end is sent
  // twice, once per direction.
  if (reach_0 && cpCounter < count) {
    send(cpCounter);
    ++cpCounter;
  } else if (reach_1) {
    cpCounter = std::max(cpCounter - 1, 0);
    send(cpCounter);
  }
}

void NavigationScript_1::lookForObstacles() {
  Vec3 from, dir;
  if (!agent || !ray_from(raycastPoint, -Vec3::right(), from, dir)) return;
  engine::RaycastHit hit;
  // Unlike the other driver, any result except a hit on "PlayerBody" sets the cruising speed
  // again.
  if (engine::Physics::raycast(from, dir, kRayLength, hit) && hit.tag() == "PlayerBody") {
    agent->speed = 0;
    engine::log::info("Collider");
  } else {
    agent->speed = static_cast<float>(speed);
  }
}

void NavigationScript_1::on_draw_gizmos(engine::Gizmos& g) {
  Vec3 from, dir;
  if (!ray_from(raycastPoint, -Vec3::right(), from, dir)) return;
  g.color = engine::Color(1, 0, 0);
  g.draw_line(from, from + dir * kRayLength);
}

void NavigationScript_1::reflect(engine::TypeBuilder<NavigationScript_1>& t) {
  t.field("checkPoints", &NavigationScript_1::checkPoints)
      .field("cpCounter", &NavigationScript_1::cpCounter)
      .field("agent", &NavigationScript_1::agent)
      .field("raycastPoint", &NavigationScript_1::raycastPoint)
      .field("speed", &NavigationScript_1::speed)
      .field("reach_0", &NavigationScript_1::reach_0)
      .field("reach_1", &NavigationScript_1::reach_1)
      .method("checkNextPoint", &NavigationScript_1::checkNextPoint)
      .method("lookForObstacles", &NavigationScript_1::lookForObstacles);
}

// --- Pedestrian_movement ---------------------------------------------------------------------

void Pedestrian_movement::update() {
  // The step is not scaled by frame time: 60 updates a second add up to 0.9 units, 30 to 0.45.
  transform().translate(transform().forward() * kStepPerFrame);
}

}  // namespace game
