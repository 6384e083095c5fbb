#pragma once
// Giving way in city traffic, seen from above. Every traffic car keeps a short stretch of road
// ahead of its body clear (its way ahead, toward the point it drives to): it waits while another
// car, a walker or the player's vehicle stands in it, while a junction it is about to enter is
// held by another car, or while another car turns across the street in front of it. One car's
// path holds a junction at a time; a car turning to the other lane at its route's end first
// takes the stretch of both lanes it crosses. Nothing here is random or timed: the same frames
// give the same waits, so a recorded ride replays exactly.
//
// The boxes of one frame (the cars, the walkers, the player's sensor box) are read once, by the
// first car that asks in the frame; the cars do not move between their updates.
#include <vector>

#include "engine/core/game_object.h"

namespace game {

class NavigationScript;
class TrafficJunction;

// A box seen from above: its middle, the unit direction of its length, and half its length and
// width.
struct FlatBox {
  float x = 0, z = 0;
  float ux = 0, uz = 1;
  float half_length = 0, half_width = 0;
};

bool overlap(const FlatBox& a, const FlatBox& b);
// The box of an object's BoxCollider (its size and centre, turned with the object's yaw); an
// object without one is a 0.5 m square about its position.
FlatBox footprint(const engine::GameObject& o);
// The stretch `gap` long in front of `body`, as wide as it, toward `direction` (xz).
FlatBox way_ahead(const FlatBox& body, engine::Vec3 direction, float gap);

// What a traffic car gives way to this frame. True when it must wait.
class RightOfWay {
 public:
  static constexpr float kGap = 2;  // m of clear road kept ahead of a moving car
  // The stretch a turn to the other side takes: this far along the street each way from the
  // turn's middle, and this much beyond the two lanes' middles.
  static constexpr float kCrossingReach = 10;
  static constexpr float kCrossingMargin = 2.5f;
  // Decides for one car (and takes or lets go of the junctions and crossing it needs).
  static bool must_wait(NavigationScript& car);
};

}  // namespace game
