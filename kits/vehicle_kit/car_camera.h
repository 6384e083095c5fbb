#pragma once
// CarCamera: follows the vehicle from behind, in one of several views (distance behind and
// height above the target); change_view() steps to the next one, going round.
#include <vector>

#include "engine/core/component.h"
#include "engine/scene/registry.h"

namespace kits {

class CarCamera : public engine::Component {
 public:
  engine::Ref<engine::GameObject> target;  // empty: the active object tagged "Player"
  // One entry per view; the defaults are chase, high and close.
  std::vector<float> view_distances{6.0f, 11.0f, 3.8f};
  std::vector<float> view_heights{2.2f, 5.5f, 1.5f};
  float look_height = 1.0f;     // the point looked at, above the target's origin
  float follow_damping = 6.0f;  // 1/s: how quickly the camera catches up
  int view = 0;

  void change_view();
  int view_count() const;
  // Jumps straight to the view's place (at enable, and after a change of view).
  void snap();

  void on_enable() override;
  void late_update() override;
  static void reflect(engine::TypeBuilder<CarCamera>& t);

 private:
  engine::GameObject* find_target() const;
  void place(float blend);
};

}  // namespace kits
