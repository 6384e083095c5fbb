/*
 * Each frame finds the current objective, decides whether the stored route still serves, and
 * derives the bearing and distance from the vehicle's place on that route. find_objective writes
 * goal_ and the text, plan turns goal_ into route_, and update reads both, so the objective has to
 * be found before anything is planned. When there is no active vehicle or no objective, the shown
 * values and the route are cleared.
 */
#include "game/level/route_guide.h"

#include <algorithm>
#include <cmath>

#include "engine/core/runtime.h"
#include "engine/nav/nav_system.h"
#include "engine/physics/rigidbody.h"
#include "game/level/car_parking.h"
#include "game/level/g_manager.h"
#include "game/level/objective_triggers.h"

namespace game {

namespace {
using engine::Vec3;

constexpr float kGoalMoved = 1.0f;  // m: the objective has gone somewhere else
// The share of a segment that must be clear for it to count as wholly clear; just under 1 to
// tolerate rounding.
constexpr float kOnTheLine = 0.999f;

engine::GameObject* player_vehicle() {
  engine::GameObject* car = G_manager::car.get();
  return car && car->active_in_hierarchy() ? car : nullptr;
}
}  // namespace

// Tries the objectives in a fixed order, and the first hit wins: an active parking area, then a
// LevelFinish, then a Finishpoint. On false, goal_ and the text keep their old values and the
// caller clears the text.
bool RouteGuide::find_objective() {
  // A passenger ride: its parking area is the pickup, and the ride moves it to the drop-off
  // when the passenger has boarded.
  for (CarParking* p : runtime().components<CarParking>()) {
    if (!p->parkArea || !p->parkArea->active_in_hierarchy()) continue;
    G_manager* gm = G_manager::Instance();
    const bool aboard = gm && (gm->isDropOnce || gm->isDropAnim);
    objective = aboard ? kTakePassengerToDropOff : kPickUpPassenger;
    goal_ = p->parkArea->transform().position();
    return true;
  }
  for (LevelFinish* f : runtime().components<LevelFinish>()) {
    objective = kRideToFinish;
    goal_ = f->transform().position();
    return true;
  }
  for (Finishpoint* f : runtime().components<Finishpoint>()) {
    objective = kRideToFinish;
    goal_ = f->transform().position();
    return true;
  }
  return false;
}

void RouteGuide::plan(Vec3 from) {
  std::vector<Vec3> corners;
  auto* nav = runtime().system<engine::NavSystem>();
  if (nav && nav->has_mesh()) corners = nav->find_path(from, goal_);
  // No mesh, or no way over it from here: straight at it (the player may still find one).
  if (corners.size() < 2) corners = {from, goal_};
  // There are at least two corners by now, so the first and the last are different elements and
  // both can be overwritten.
  corners.front() = from;
  corners.back() = goal_;  // the zone itself, not the mesh's nearest point to it
  if (nav && nav->has_mesh()) {
    CornerSwing how;
    how.swing = cornerSwing;
    how.room = cornerRoom;
    // A moved corner is tested with two queries on the mesh: whether the straight line between two
    // points stays clear, and how much room a point has, measured up to cornerRoom.
    corners = swing_corners_wide(
        std::move(corners), how,
        [nav](Vec3 a, Vec3 b) { return nav->clear_fraction(a, b) >= kOnTheLine; },
        [nav, &how](Vec3 p) { return nav->room_around(p, how.room); });
  }
  route_ = GuideRoute(std::move(corners));
  planned_at_ = runtime().time().time;
  ++plans_;
}

void RouteGuide::update() {
  engine::GameObject* car = player_vehicle();
  // Saved first because find_objective overwrites goal_, and the comparison below needs the
  // previous place.
  const Vec3 last_goal = goal_;
  if (!car || !find_objective()) {
    objective.clear();
    bearing = distance = 0;
    // An empty route makes the next frame with a vehicle and an objective plan at once, whatever
    // the interval.
    route_ = GuideRoute();
    return;
  }
  const engine::Transform& t = car->transform();
  const Vec3 at = t.position();
  const double now = runtime().time().time;
  const bool may_plan = now - planned_at_ >= replanInterval;
  // A missing route or a goal moved by more than 1 m is planned for immediately; only leaving the
  // route waits for the interval. With the defaults, a vehicle 7 m off the route 0.1 s after a
  // plan keeps the old route until 0.25 s have passed.
  if (route_.empty() || engine::distance(goal_, last_goal) > kGoalMoved ||
      (may_plan && route_.locate(at).off > offRoute))
    plan(at);

  const RoutePlace here = route_.locate(at);
  float speed = 0;
  if (auto* body = car->get_component<engine::Rigidbody>()) speed = engine::length(body->velocity());
  // With the defaults, 3 m/s gives 6 m, so the minimum of 10 m holds; at 10 m/s the pointer aims
  // 20 m ahead.
  const float look = std::max(lookAhead, speed * lookAheadSeconds);
  bearing = bearing_degrees(t.forward(), route_.ahead(here, look) - at);
  // The way back to the route plus what remains of it: 4 m off and 30 m along a 100 m route gives
  // 74 m. The remainder is kept from going negative.
  distance = here.off + std::max(0.0f, route_.length() - here.along);
}

void RouteGuide::reflect(engine::TypeBuilder<RouteGuide>& t) {
  t.field("objective", &RouteGuide::objective)
      .field("bearing", &RouteGuide::bearing)
      .field("distance", &RouteGuide::distance)
      .field("lookAhead", &RouteGuide::lookAhead)
      .field("lookAheadSeconds", &RouteGuide::lookAheadSeconds)
      .field("offRoute", &RouteGuide::offRoute)
      .field("replanInterval", &RouteGuide::replanInterval)
      .field("cornerSwing", &RouteGuide::cornerSwing)
      .field("cornerRoom", &RouteGuide::cornerRoom)
      .property("plans", &RouteGuide::plans)
      .property("corners", &RouteGuide::corners);
}

}  // namespace game
