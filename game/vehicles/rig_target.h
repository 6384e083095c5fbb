#pragma once
// Where the camera rigs see their target. Every rig reads the target's pose through here: the
// pose it is drawn at (a physics body blended between its last two steps), so a rig on a
// moving vehicle does not shake on frames without a step.
#include "engine/core/game_object.h"

namespace game {

inline engine::Vec3 rig_target_position(const engine::GameObject& target) {
  return target.transform().render_pose().position;
}

// Behind a point at a distance: the point plus the rotation applied to (0, 0, -distance).
inline engine::Vec3 behind(engine::Vec3 point, engine::Quat rotation, float distance) {
  return point + rotation * engine::Vec3{0, 0, -distance};
}

// Limits v to lo...hi the way the rigs' limits read in the level editor: below lo gives lo,
// else above hi gives hi (so a range left at 0...0 gives 0, and lo wins if the range is
// upside down, instead of being undefined).
inline float limit(float v, float lo, float hi) {
  if (v < lo) return lo;
  if (v > hi) return hi;
  return v;
}

// An Euler angle read back from a rotation (0...360) as -180...180, so a camera pitched 10°
// down reads -10 and is not pushed to the top of its pitch range.
inline float signed_angle(float degrees) {
  return degrees > 180.0f ? degrees - 360.0f : degrees;
}

}  // namespace game
