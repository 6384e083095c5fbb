#pragma once
// TurnBack: a zone at the end of a straight stretch of pavement. A straight-ahead walker
// (Pedestrian_movement, which only ever walks forward) that walks into it is turned round
// about the vertical, so it walks back the way it came until the zone at the other end turns
// it again. The walker needs a collider on a kinematic body for the zone to see it.
#include "engine/core/component.h"
#include "engine/scene/registry.h"

namespace game {

class TurnBack : public engine::Component {
 public:
  void on_trigger_enter(engine::Collider& other) override;
  int turned() const { return turned_; }
  static void reflect(engine::TypeBuilder<TurnBack>&) {}

 private:
  int turned_ = 0;
};

}  // namespace game
