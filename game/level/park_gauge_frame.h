#pragma once
// ParkGaugeFrame: the frame and track behind the parking gauge, and the gauge's place on the
// screen. The gauge itself (the ring the parking zones fill, shown and hidden by them) is a
// later sibling, so it is drawn over this frame; the frame shows while the gauge does. Both
// stand on the screen just above the parking area they belong to, where the player looks while
// parking (beside the rider when the rider is in it), kept on the screen when the area is out of
// the view.
#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/scene/registry.h"

namespace engine {
class Camera;
}

namespace game {

class ParkGaugeFrame : public engine::Component {
 public:
  engine::Ref<engine::GameObject> gauge;    // the gauge's object (CarParking's park_image)
  engine::Ref<engine::Camera> view;         // empty: the main camera
  float height_above = 2.2f;                // m above the area's centre
  engine::Vec2 fallback{0, 60};             // where it stands when the area is not in view

  void on_enable() override;
  void late_update() override;
  static void reflect(engine::TypeBuilder<ParkGaugeFrame>& t);

 private:
  void place();
};

}  // namespace game
