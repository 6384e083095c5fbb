#pragma once
// car_light_control: one lamp of a vehicle, switched on and off by a key — Q for a headlamp,
// T for an interior lamp. The lamp starts off.
#include "engine/core/component.h"
#include "engine/scene/registry.h"

namespace engine {
class Light;
}

namespace game {

class car_light_control : public engine::Component {
 public:
  bool interior_light_bool = false;  // false: a headlamp (Q); true: an interior lamp (T)

  void start() override;
  void update() override;
  static void reflect(engine::TypeBuilder<car_light_control>& t);

 private:
  // Both are the lamp on this object, found before the first frame.
  engine::Ref<engine::Light> light;
  engine::Ref<engine::Light> interior_light;
};

}  // namespace game
