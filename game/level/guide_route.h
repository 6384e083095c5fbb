#pragma once
// The geometry of the way the route guide shows: a line of corner points over the ground from
// the vehicle to the objective, where along it the vehicle is, the point a little further on
// that the HUD's pointer turns toward, and how far is left. Seen from above: heights are
// carried along but never measured.
#include <cstddef>
#include <functional>
#include <vector>

#include "engine/core/math.h"

namespace game {

// Says whether a straight line between two points can be ridden (stays on the ground that the
// navigation mesh covers).
using ClearLine = std::function<bool(engine::Vec3 from, engine::Vec3 to)>;
// How far a point is from the edge of the ridden ground (the mesh's edge at a wall).
using RoomAround = std::function<float(engine::Vec3 at)>;

// The shortest way over the mesh hugs the inside of every turn, half a metre from the building
// on the corner, over the pavement. Each corner is moved toward the outside of its turn, by no
// more than `swing` metres, until it has `room` metres to the nearest edge (out in the
// street), keeping the lines to its neighbours clear; short of that, to where it had the most
// room. A corner left hugging a wall that the way no longer needs (its neighbours see each
// other) is dropped. The first and last points stay where they are.
struct CornerSwing {
  float swing = 12.0f;  // m at most
  float room = 8.0f;    // m from the edge: enough
  float step = 0.5f;    // m between the places tried
};
std::vector<engine::Vec3> swing_corners_wide(std::vector<engine::Vec3> corners,
                                             const CornerSwing& how, const ClearLine& clear,
                                             const RoomAround& room);

// Where a point lies against the route: the nearest point on it.
struct RoutePlace {
  size_t segment = 0;   // from corner `segment` to corner `segment + 1`
  float along = 0;      // metres along the whole route to `point`
  engine::Vec3 point;   // the nearest point on the route
  float off = 0;        // metres from the route to the point asked about
};

class GuideRoute {
 public:
  GuideRoute() = default;
  explicit GuideRoute(std::vector<engine::Vec3> corners);

  bool empty() const { return corners_.size() < 2; }
  const std::vector<engine::Vec3>& corners() const { return corners_; }
  float length() const { return lengths_.empty() ? 0.0f : lengths_.back(); }
  engine::Vec3 end() const { return corners_.empty() ? engine::Vec3{} : corners_.back(); }

  // The nearest point of the route to `at`.
  RoutePlace locate(engine::Vec3 at) const;
  // The point `metres` further along the route than `place` (the end, past it).
  engine::Vec3 ahead(const RoutePlace& place, float metres) const;

 private:
  std::vector<engine::Vec3> corners_;
  std::vector<float> lengths_;  // metres along the route to each corner
};

// Signed angle in degrees from `forward` to the direction `to`, seen from above: positive to the
// right (clockwise), within -180...180; 0 when either has no length over the ground.
float bearing_degrees(engine::Vec3 forward, engine::Vec3 to);

}  // namespace game
