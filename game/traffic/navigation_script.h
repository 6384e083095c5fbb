#pragma once
// Waypoint drivers: each hands its navigation agent one route checkpoint after another, drives
// the route to its end and back without end, and casts a ray a few times a second to stop for
// what is in the way (agent speed 0) and go on (cruising speed) once it is clear.
//   NavigationScript   — traffic cars placed by Car_Instantiate, which fills the route; looks
//                        ahead for "2ndCollider" objects and for traffic closer than 5.
//   NavigationScript_1 — objects with a route set in the level editor; looks to their left
//                        and waits while an object tagged "PlayerBody" is there.
//   Pedestrian_movement — no route: pushes its object 0.015 along its forward axis each frame.
// The two drivers are one implementation (WaypointDriver); where their rules differ, the
// difference is a named setting of WaypointRules.
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/gizmos.h"
#include "engine/nav/nav_mesh_agent.h"
#include "engine/scene/registry.h"
#include "game/traffic/right_of_way.h"

namespace game {

// What one kind of waypoint driver does differently from the other.
struct WaypointRules {
  // --- the route ---
  // A remaining distance below this is an arrival (traffic cars 1, editor routes 5).
  float arrival = 1;
  // The forward step: advance the index, then send that entry (traffic cars: entry 0 is the
  // spawn checkpoint, so the first step sends entry 1); or send the entry at the index, then
  // advance (editor routes: the first step sends entry 0).
  bool advance_then_send = true;
  // The index at which the route turns back: the last entry (traffic cars) or one past it
  // (editor routes, whose index names the next entry to send, so after the last entry is sent
  // and reached it is sent again once before the way back). The index is kept within 0..that.
  bool turn_past_last_entry = false;
  // The backward step: on any arrival while not going forward (traffic cars), or only on an
  // arrival while going backward (editor routes).
  bool back_only_while_reversing = false;
  // The route step runs every frame (traffic cars, from update), or by a timed call every
  // route_rate seconds from route_delay after start-up (editor routes: 1 s, first after 2.5 s).
  bool route_step_every_frame = true;
  double route_delay = 0, route_rate = 0;

  // --- the ray ---
  // Where its origin comes from: the direct child "RayCast_Point", found at start-up (traffic
  // cars, whose templates carry one), or the `raycastPoint` field set in the editor.
  bool ray_origin_from_child = true;
  // Its direction in the origin's own axes and its length: ahead, 20 (traffic cars); to the
  // left, 25 (editor routes). Drawn in the editor view at drawn_ray_length.
  engine::Vec3 ray_direction = engine::Vec3::forward();
  float ray_length = 20, drawn_ray_length = 15;
  // A hit with this tag stops the driver at any range ("2ndCollider": the player's vehicle
  // ends; "PlayerBody": the player's side), logging stop_log when it is not empty.
  std::string_view stop_tag;
  std::string_view stop_log;
  // A hit with this tag stops the driver only nearer than near_gap ("Traffic_Car" closer than
  // 5 for traffic cars; none for editor routes), measured between the two objects.
  std::string_view near_stop_tag;
  float near_gap = 0;
  // What goes on at the cruising speed: only a ray that meets nothing (traffic cars: a car
  // stopped stays stopped while its ray meets anything at all), or anything but a stop
  // (editor routes).
  bool any_other_hit_resumes = false;
};

// One waypoint driver, run by the rules its type gives it.
class WaypointDriver : public engine::Component {
 public:
  std::vector<engine::Ref<engine::GameObject>> checkPoints;
  int cpCounter = 0;
  engine::Ref<engine::GameObject> raycastPoint;
  // Traffic cars on a two-way road (two_way_road.h): entry k's point on the other side of the
  // street, where the car is sent for entry k on its way back. Empty: the way back is the way
  // it came (and an entry without one is driven at its own point).
  std::vector<engine::Ref<engine::GameObject>> returnPoints;

  // The turn to the other side of the street at either end of a two-way route, from the moment
  // the point over there is sent until the car reaches it: the stretch of both lanes it crosses
  // (right_of_way.h), and whether the car holds it yet.
  struct Crossing {
    bool active = false;
    bool held = false;
    FlatBox zone;
  };
  const Crossing& crossing() const { return crossing_; }
  Crossing& crossing() { return crossing_; }

  void start() override;
  void on_draw_gizmos(engine::Gizmos& gizmos) override;
  void checkNextPoint();
  void lookForObstacles();

 protected:
  WaypointDriver(const WaypointRules& rules, int cruising_speed)
      : speed(cruising_speed), rules_(rules) {}
  // The fields under their names, the same for both drivers.
  template <class T>
  static void reflect_driver(engine::TypeBuilder<T>& t);

  engine::Ref<engine::NavMeshAgent> agent;
  int speed;  // the cruising speed given to the agent, units per second
  bool reach_0 = false;  // going forward along the route
  bool reach_1 = false;  // going backward along the route

 private:
  void send(int index, bool back);
  bool ray(engine::Vec3& from, engine::Vec3& direction) const;
  const WaypointRules& rules_;
  Crossing crossing_;
  bool on_other_side_ = false;  // the last point sent was a return point
};

class NavigationScript : public WaypointDriver {
 public:
  static const WaypointRules kRules;
  // The cruising speed is the driver's own (3), never set per car.
  NavigationScript() : WaypointDriver(kRules, 3) {}
  // Traffic cars take their route step every frame, then give way (right_of_way.h).
  void update() override {
    checkNextPoint();
    giveWay();
  }
  // Holds the agent where it is while something is in the car's way (RightOfWay), and lets
  // it go on once the way is clear; the cruising speed the ray sets is left as it is.
  void giveWay();
  static void reflect(engine::TypeBuilder<NavigationScript>& t) {
    reflect_driver(t);
    t.field("returnPoints", static_cast<std::vector<engine::Ref<engine::GameObject>>
                                NavigationScript::*>(&WaypointDriver::returnPoints));
  }
};

class NavigationScript_1 : public WaypointDriver {
 public:
  static const WaypointRules kRules;
  // The cruising speed is set per object in the editor (4 unless it says otherwise).
  NavigationScript_1() : WaypointDriver(kRules, 4) {}
  using WaypointDriver::speed;
  static void reflect(engine::TypeBuilder<NavigationScript_1>& t) { reflect_driver(t); }
};

class Pedestrian_movement : public engine::Component {
 public:
  void update() override;
  static constexpr float kStepPerFrame = 0.015f;
  static void reflect(engine::TypeBuilder<Pedestrian_movement>&) {}
};

template <class T>
void WaypointDriver::reflect_driver(engine::TypeBuilder<T>& t) {
  // A driver's member, as a member of the registered type.
  auto of = []<class M>(M WaypointDriver::*m) { return static_cast<M T::*>(m); };
  t.field("checkPoints", of(&WaypointDriver::checkPoints))
      .field("cpCounter", of(&WaypointDriver::cpCounter))
      .field("agent", of(&WaypointDriver::agent))
      .field("raycastPoint", of(&WaypointDriver::raycastPoint))
      .field("speed", of(&WaypointDriver::speed))
      .field("reach_0", of(&WaypointDriver::reach_0))
      .field("reach_1", of(&WaypointDriver::reach_1))
      .method("checkNextPoint", [](T& d) { d.checkNextPoint(); })
      .method("lookForObstacles", [](T& d) { d.lookForObstacles(); });
}

}  // namespace game
