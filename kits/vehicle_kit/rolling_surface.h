#pragma once
// RollingSurface: what the ground under a vehicle's wheels is like where it is not road. Put on
// the object of a static collider (a pavement slab, a lawn), it adds rolling drag that grows
// with speed, so a vehicle on it pulls away more slowly and tops out lower than on the road; a
// collider without one rolls as the road does.
#include "engine/core/component.h"
#include "engine/scene/registry.h"

namespace engine {
class Rigidbody;
class WheelCollider;
}  // namespace engine

namespace kits {

class RollingSurface : public engine::Component {
 public:
  // m/s² of drag for each m/s of speed: with the kits' 7 m/s² of pull, 0.5 tops out near
  // 50 km/h and 1 near 25 km/h.
  float drag = 0.5f;
  static void reflect(engine::TypeBuilder<RollingSurface>& t);
};

// The drag (1/s) under a vehicle: that of each grounded wheel's surface, averaged over the
// wheels on the ground (0 on the road, in the air, or with no wheels). Wheels are added one by
// one, so a controller asks each physics step without building a list.
class DragUnder {
 public:
  void add(const engine::WheelCollider* wheel);
  float drag() const { return grounded_ > 0 ? sum_ / static_cast<float>(grounded_) : 0.0f; }

 private:
  float sum_ = 0;
  int grounded_ = 0;
};

// Slows the body by drag × its speed over one physics step (never past a stop); called by the
// controller that drives, each physics step.
void apply_rolling_drag(engine::Rigidbody& body, float drag, float dt);

}  // namespace kits
