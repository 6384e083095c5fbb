#pragma once
// BikeCamera: the follow camera of the motorbike kit. It stays `distance` behind the bike and
// `height` above it at any speed, swings round after the bike in turns, and looks a little
// ahead of it; disabled, it leaves its object where it is (the game then moves the camera
// itself, for its cut scenes).
#include "engine/core/component.h"
#include "engine/scene/registry.h"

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

  // The kit's camera: the last one created that still exists, enabled or not.
  static BikeCamera* current();
  void snap();

  void on_enable() override;
  void late_update() override;
  static void reflect(engine::TypeBuilder<BikeCamera>& t);

 private:
  engine::GameObject* find_target() const;
  void follow(float swing_blend, float rot_blend);
  // The camera's place relative to the bike it followed, and where that put it.
  engine::Vec3 offset_, placed_at_;
  const engine::GameObject* followed_ = nullptr;  // compared only, never used
  bool has_offset_ = false;
};

}  // namespace kits
