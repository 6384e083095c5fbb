#pragma once
// BikeCamera: the follow camera of the motorbike kit. It stays `distance` behind the bike and
// `height` above it at any speed, swings round after the bike in turns, and looks a little
// ahead of it; disabled, it leaves its object where it is (the game then moves the camera
// itself, for its cut scenes).
//
// It never enters the world: a sphere of `clear_radius` swept from the point it looks at on the
// bike out to the place it wants pulls it in front of anything solid between them (a wall, a
// tree, a post, a car), at once, and it eases back out at `ease_out_speed`. The view never
// rolls: the horizon stays level however far the bike's model leans. Rolling backward for
// `look_back_after` seconds swings it round in front of the bike, looking back the way it goes.
// With its back to a wall, where the way back is blocked close in, it rises over the rider and
// looks down instead of sitting in the rider's back.
#include "engine/core/component.h"
#include "engine/scene/registry.h"

namespace engine {
class Rigidbody;
}

namespace kits {

class BikeCamera : public engine::Component {
 public:
  engine::Ref<engine::GameObject> target;  // empty: the object of BikeControl::current()
  float distance = 4.5f;
  float height = 1.8f;
  float look_height = 1.0f;
  float look_ahead = 2.0f;        // m ahead of the bike the camera looks at
  float position_damping = 5.0f;  // 1/s: how quickly it swings round behind the bike in turns
  float rotation_damping = 8.0f;  // 1/s: how quickly it turns to look at the bike
  // Room kept round the camera: at least the corners of a 0.3 m near plane under a 60° lens.
  float clear_radius = 0.45f;
  float ease_out_speed = 3.0f;   // m/s it moves back out once the way is clear again
  float look_back_after = 0.6f;  // s of rolling backward before it looks back
  // Blocked nearer than min_clear_distance behind the rider, it rises to rise_height over the
  // point it looks at and rise_back behind it, at rise_speed (share of the way per second).
  float min_clear_distance = 1.8f;
  float rise_height = 3.4f;
  float rise_back = 0.3f;  // little: behind is where the wall is
  float rise_speed = 2.5f;
  float shake_seconds = 0.35f;   // how long a shake lasts
  float shake_degrees = 2.5f;    // how far a full shake turns the view at first

  // The kit's camera: the last one created that still exists, enabled or not.
  static BikeCamera* current();
  void snap();
  // A jolt of the view (a hit): `strength` 0...1 of shake_degrees, fading over shake_seconds;
  // a stronger jolt replaces a weaker one still running.
  void shake(float strength);

  // What the follow worked out in its last frame, for tests and the game.
  bool looking_back() const { return looking_back_; }
  float clear_distance() const { return clear_distance_; }  // from the look point, as placed
  bool pulled_in() const { return pulled_in_; }             // something stood in the way
  float rise() const { return rise_; }  // 0 behind the rider ... 1 risen over it

  void on_enable() override;
  void late_update() override;
  static void reflect(engine::TypeBuilder<BikeCamera>& t);

 private:
  engine::GameObject* find_target() const;
  void follow(float swing_blend, float rot_blend, float dt);
  float clear_along(engine::Vec3 from, engine::Vec3 to, const engine::Rigidbody* own,
                    bool* blocked) const;
  engine::Vec3 keep_clear(engine::Vec3 from, engine::Vec3 wanted, const engine::Rigidbody* own,
                          float dt, bool at_once);
  void track_reverse(const engine::GameObject& t, engine::Vec3 ahead, float dt);
  // The camera's place relative to the bike it followed (before the clearance), and where
  // that put it.
  engine::Vec3 offset_, placed_at_;
  const engine::GameObject* followed_ = nullptr;  // compared only, never used
  bool has_offset_ = false;
  float reversing_for_ = 0;
  bool looking_back_ = false;
  float clear_distance_ = 0;  // the distance out from the look point it was last allowed
  float rise_ = 0;            // 0 behind the rider ... 1 risen over it
  bool pulled_in_ = false;
  float shake_left_ = 0, shake_strength_ = 0, shake_phase_ = 0;
  engine::Quat aim_;  // the view before the shake
};

}  // namespace kits
