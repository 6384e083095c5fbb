/*
 * Reshapes a list of corners and answers where a point lies along the resulting line. A GuideRoute
 * keeps the running length at each corner, which locate uses to turn the nearest point into a
 * distance along the way; ahead then walks on from the place locate returned. Distances are
 * measured with y dropped, while returned points keep their heights.
 */
#include "game/level/guide_route.h"

#include <algorithm>
#include <cmath>

namespace game {

namespace {
using engine::Vec3;

Vec3 flat(Vec3 v) {
  return {v.x, 0, v.z};
}

float flat_distance(Vec3 a, Vec3 b) {
  return engine::length(flat(b - a));
}
}  // namespace

std::vector<Vec3> swing_corners_wide(std::vector<Vec3> corners, const CornerSwing& how,
                                     const ClearLine& clear, const RoomAround& room) {
  if (how.step <= 0) return corners;
  for (size_t i = 1; i + 1 < corners.size(); ++i) {
    const Vec3 in = engine::normalize(flat(corners[i] - corners[i - 1]));
    const Vec3 out = engine::normalize(flat(corners[i + 1] - corners[i]));
    // Heading +z and turning to +x gives (0,0,1) - (1,0,0) = (-1,0,1), away from the inside of the
    // turn. A straight run gives about zero and is left alone.
    const Vec3 outside = in - out;  // toward the outside of the turn
    if (engine::length(outside) < 1e-3f) continue;
    const Vec3 dir = engine::normalize(outside);
    Vec3 best = corners[i];
    float best_room = room(best);
    for (float s = how.step; s <= how.swing + 1e-4f && best_room < how.room; s += how.step) {
      const Vec3 moved = corners[i] + dir * s;
      const float r = room(moved);
      // A blocked place is skipped without ending the search, as one further out may be clear
      // again. The previous corner has already had its move here, the next one has not.
      if (r <= best_room || !clear(corners[i - 1], moved) || !clear(moved, corners[i + 1]))
        continue;
      best = moved;
      best_room = r;
    }
    corners[i] = best;
  }
  // The mesh's way often turns at two corners close together (the kerb's, the wall's): with
  // one of them out in the street, the other still hugging the wall may be passed by.
  for (size_t i = 1; i + 1 < corners.size();) {
    // After a removal i stays put, so the corner that slid into its place is tested against the
    // same predecessor.
    if (room(corners[i]) < how.room && clear(corners[i - 1], corners[i + 1]))
      corners.erase(corners.begin() + static_cast<long>(i));
    else
      ++i;
  }
  return corners;
}

GuideRoute::GuideRoute(std::vector<Vec3> corners) : corners_(std::move(corners)) {
  lengths_.reserve(corners_.size());
  float total = 0;
  for (size_t i = 0; i < corners_.size(); ++i) {
    if (i > 0) total += flat_distance(corners_[i - 1], corners_[i]);
    lengths_.push_back(total);
  }
}

RoutePlace GuideRoute::locate(Vec3 at) const {
  RoutePlace best;
  if (corners_.empty()) return best;
  best.point = corners_.front();
  best.off = flat_distance(at, best.point);
  for (size_t i = 0; i + 1 < corners_.size(); ++i) {
    const Vec3 a = corners_[i], b = corners_[i + 1];
    const Vec3 ab = flat(b - a);
    const float len2 = engine::dot(ab, ab);
    // The fraction along the segment, held to its ends; two corners at one spot give 0 instead of
    // a division by zero.
    const float t = len2 > 0 ? std::clamp(engine::dot(flat(at - a), ab) / len2, 0.0f, 1.0f) : 0;
    const Vec3 p = a + (b - a) * t;
    const float d = flat_distance(at, p);
    if (d < best.off) {
      best.segment = i;
      best.point = p;
      best.off = d;
      best.along = lengths_[i] + std::sqrt(len2) * t;
    }
  }
  return best;
}

Vec3 GuideRoute::ahead(const RoutePlace& place, float metres) const {
  if (corners_.empty()) return place.point;
  Vec3 from = place.point;
  float left = metres;
  for (size_t i = place.segment + 1; i < corners_.size(); ++i) {
    const float seg = flat_distance(from, corners_[i]);
    // Asked for 10 m with the next corner 4 m away, the walk carries 6 m over to the segment after
    // it.
    if (seg >= left) return from + (corners_[i] - from) * (seg > 0 ? left / seg : 0.0f);
    left -= seg;
    from = corners_[i];
  }
  return corners_.back();
}

float bearing_degrees(Vec3 forward, Vec3 to) {
  forward = flat(forward);
  to = flat(to);
  if (engine::length(forward) < 1e-5f || engine::length(to) < 1e-5f) return 0;
  // Seen from above with x east and z north, "right" of a heading along +z is +x.
  const float side = engine::cross(forward, to).y;
  return std::atan2(side, engine::dot(forward, to)) * engine::kRad2Deg;
}

}  // namespace game
