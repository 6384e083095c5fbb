#pragma once
// Car_Instantiate: keeps city traffic going on a road of checkpoints (the descendants of
// PathParent). Each frame it removes its cars that are 60 or more from the player, places
// copies of its car templates on free checkpoints (12, 16, 20, ...) until totalCars are
// counted, hands each new car a route for its NavigationScript, and frees checkpoints more
// than 70 from the player. Checkpoints tagged "Charye" break the road into stretches: no car
// is placed on one and routes end before one; a template named "SchoolBus" is never placed
// on a checkpoint higher than 1. A copy whose template carries no NavigationScript is given
// one, so templates kept in the scene need not count as drivers.
//
// Routes are planned once per spawn checkpoint and kept: a route depends only on the road's
// checkpoints and their tags, which stay as they are (a kept route is planned again when the
// "Charye" checkpoint that ended it is gone or untagged; a checkpoint tagged later is not seen
// by routes already planned). On a road whose parent carries a TwoWayRoad, each car is also
// handed the route's points on the other side of the street, to drive its way back on.
#include <vector>

#include "engine/core/component.h"
#include "engine/scene/registry.h"
#include "game/traffic/still_position.h"

namespace game {

class NavigationScript;

class Car_Instantiate : public engine::Component {
 public:
  engine::Ref<engine::GameObject> PathParent;
  std::vector<engine::Ref<engine::GameObject>> Car =
      std::vector<engine::Ref<engine::GameObject>>(5);
  int totalCars = 8;
  std::vector<engine::Ref<engine::GameObject>> checkPoints;
  std::vector<engine::Ref<engine::GameObject>> Instantiated_Cars;

  void start() override;
  void update() override;
  void Destory_Cars();
  void Genrate_Cars();
  void remove_Car_Index();

  static constexpr int kFirstCandidate = 10;  // the first index looked at (12 is the first taken)
  static constexpr int kCandidateStep = 4;
  static constexpr float kRemoveCarAt = 60;       // and farther
  static constexpr float kFreeCheckpointAt = 70;  // farther than this
  static constexpr int kForwardSteps = 31;
  static constexpr int kShortestForwardRoute = 15;
  static constexpr int kBackwardSteps = 11;
  static constexpr int kLongBackwardRoute = 31;
  static constexpr float kSchoolBusMaxHeight = 1;
  static constexpr float kDropHeight = 2;
  // On a two-way road, entry k's way back is the point over there beside checkpoint k + this.
  static constexpr int kTurnAhead = 3;
  static void reflect(engine::TypeBuilder<Car_Instantiate>& t);

 private:
  engine::Ref<engine::GameObject> playerCar;
  std::vector<int> Car_Generated_At_Index;
  engine::Ref<NavigationScript> navScript;
  int j = 0;
  bool empty_slot_reported_ = false;
  std::vector<StillPosition> checkpoint_positions_;  // by checkpoint index
  // The other lane of a two-way road, by checkpoint index (empty on a one-way road).
  std::vector<engine::Ref<engine::GameObject>> opposite_points_;
  // Each spawn checkpoint's route as checkpoint indices, planned at its first car.
  struct PlannedRoute {
    bool planned = false;
    std::vector<int> entries;
    int ended_by = -1;  // the "Charye" checkpoint that ended it, if one did
  };
  std::vector<PlannedRoute> planned_routes_;
  const PlannedRoute& planned_route(int spawn);
  void plan_route(int spawn, PlannedRoute& plan) const;
  // Checkpoints as looked up this frame, by index: a route reads some 30 of them per new car,
  // and resolving each Ref once a frame (rather than at every look) keeps the weak reference's
  // atomics out of that loop. An entry is read again in a new frame or after destroyed
  // objects' memory was given back; in between, alive() tells whether it was destroyed.
  struct ResolvedCheckpoint {
    engine::GameObject* object = nullptr;
    uint64_t frame = UINT64_MAX;
    uint64_t releases = UINT64_MAX;
  };
  mutable std::vector<ResolvedCheckpoint> resolved_;
  // The frame and memory releases the look-ups of this call belong to: neither changes while
  // Genrate_Cars or remove_Car_Index runs (memory is given back at the end of a frame).
  uint64_t lookups_frame_ = 0, lookups_releases_ = 0;
  void begin_lookups();

  bool tagged_stretch_end(int index) const;
  engine::GameObject* checkpoint(int index) const;
  void build_route(int spawn, NavigationScript& driver);
};

}  // namespace game
