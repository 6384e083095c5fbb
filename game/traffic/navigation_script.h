#pragma once
// Waypoint drivers: each hands its navigation agent one route checkpoint after another, drives
// the route to its end and back without end, and casts a ray a few times a second to stop for
// what is in the way (agent speed 0) and go on (cruising speed) once it is clear.
//   NavigationScript   — traffic cars placed by Car_Instantiate, which fills the route; looks
//                        ahead for "2ndCollider" objects and for traffic closer than 5.
//   NavigationScript_1 — objects with a route set in the level editor; looks to their left
//                        and waits while an object tagged "PlayerBody" is there.
//   Pedestrian_movement — no route: pushes its object 0.015 along its forward axis each frame.
#include <vector>

#include "engine/core/component.h"
#include "engine/core/gizmos.h"
#include "engine/nav/nav_mesh_agent.h"
#include "engine/scene/registry.h"

namespace game {

class NavigationScript : public engine::Component {
 public:
  std::vector<engine::Ref<engine::GameObject>> checkPoints;
  int cpCounter = 0;
  engine::Ref<engine::GameObject> raycastPoint;

  void start() override;
  void update() override { checkNextPoint(); }
  void on_draw_gizmos(engine::Gizmos& gizmos) override;
  void checkNextPoint();
  void lookForObstacles();

  static constexpr float kArrival = 1;
  static constexpr float kRayLength = 20;
  static constexpr float kDrawnRayLength = 15;
  static constexpr float kTrafficGap = 5;
  static void reflect(engine::TypeBuilder<NavigationScript>& t);

 private:
  engine::Ref<engine::NavMeshAgent> agent;
  int speed = 3;
  bool reach_0 = false;
  bool reach_1 = false;
  void send(int index);
};

class NavigationScript_1 : public engine::Component {
 public:
  std::vector<engine::Ref<engine::GameObject>> checkPoints;
  int cpCounter = 0;
  engine::Ref<engine::GameObject> raycastPoint;
  int speed = 4;

  void start() override;
  void on_draw_gizmos(engine::Gizmos& gizmos) override;
  void checkNextPoint();
  void lookForObstacles();

  static constexpr float kArrival = 5;
  static constexpr float kRayLength = 25;
  static void reflect(engine::TypeBuilder<NavigationScript_1>& t);

 private:
  engine::Ref<engine::NavMeshAgent> agent;
  bool reach_0 = false;
  bool reach_1 = false;
  void send(int index);
};

class Pedestrian_movement : public engine::Component {
 public:
  void update() override;
  static constexpr float kStepPerFrame = 0.015f;
  static void reflect(engine::TypeBuilder<Pedestrian_movement>&) {}
};

}  // namespace game
