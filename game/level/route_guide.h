#pragma once
// The route guide: which objective the level asks for next, the way to it over the navigation
// mesh from the player's vehicle, and what the HUD shows of it — the objective in words, the
// bearing the pointer turns to (where the route goes next) and the distance left. It plans
// again when the vehicle leaves the route (at most a few times a second) or the objective
// moves. The HUD's pointer and corner map (GuideHud, CornerMap) only draw what it holds, and
// its fields are what scripts read.
#include <string>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/scene/registry.h"
#include "game/level/guide_route.h"

namespace game {

// The objective texts, as the HUD shows them.
inline constexpr const char* kRideToFinish = "Ride to the finish gate";
inline constexpr const char* kPickUpPassenger = "Pick up your passenger";
inline constexpr const char* kTakePassengerToDropOff = "Take your passenger to the drop-off";

class RouteGuide : public engine::Component {
 public:
  // --- what the guide shows ---
  // One of the texts above; empty when there is nothing to ride to (no vehicle or objective).
  std::string objective;
  // Degrees from the vehicle's heading to where the route goes next, seen from above: positive
  // to the right, -180...180. The HUD's pointer turns by it.
  float bearing = 0;
  // Metres to the objective along the route (from the vehicle's nearest point on it).
  float distance = 0;

  // --- settings ---
  // The pointer aims this far down the route, and further at speed (lookAheadSeconds of the
  // vehicle's speed when that is more), so a turn shows before the corner.
  float lookAhead = 10.0f;
  float lookAheadSeconds = 2.0f;
  float offRoute = 6.0f;         // metres from the route before it is planned again
  float replanInterval = 0.25f;  // seconds between plans at least
  // The route's corners move out of the turns' insides (over the pavement at the corner's
  // building) by up to cornerSwing metres, until they have cornerRoom metres to the edge of the
  // ridden ground: into the street.
  float cornerSwing = 12.0f;
  float cornerRoom = 8.0f;

  void update() override;

  // The way as planned: corner points from where the vehicle was to the objective.
  const GuideRoute& route() const { return route_; }
  // The objective's place (valid while `objective` is not empty).
  engine::Vec3 objective_position() const { return goal_; }
  // Plans made since the level started, and the corners of the last (read-only fields, so
  // scripts and dumps see the re-planning and the way).
  int plans() const { return plans_; }
  std::vector<engine::Vec3> corners() const { return route_.corners(); }

  static void reflect(engine::TypeBuilder<RouteGuide>& t);

 private:
  bool find_objective();
  void plan(engine::Vec3 from);

  GuideRoute route_;
  engine::Vec3 goal_;
  double planned_at_ = -1e9;
  int plans_ = 0;
};

}  // namespace game
