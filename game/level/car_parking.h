#pragma once
// One half of a parking zone. A passenger boards or leaves only when the player's vehicle sits
// inside both halves at once ("Pick_Drop_1", tagged "pick", and "Pick_Drop_2", tagged "drop")
// and stays there while the gauge fills. A full gauge stops the vehicle, turns the area green
// and starts the passenger ride through the level controller's isAnimation flag.
#include "engine/core/component.h"
#include "engine/scene/registry.h"

namespace engine {
class Image;
class MeshRenderer;
}  // namespace engine

namespace game {

class CarParking : public engine::Component {
 public:
  static CarParking* Instance() { return instance.get(); }

  bool park_1 = false;                  // the player is inside, on "Pick_Drop_1"
  bool park_2 = false;                  // the player is inside, on "Pick_Drop_2"
  engine::Ref<engine::Image> park_image;  // the gauge: fill 0 (empty) ... 1 (full)
  engine::Ref<engine::GameObject> pickup_point;
  engine::Ref<engine::GameObject> droping_point;
  bool istrue = false;  // a full gauge here also swaps the pickup marker for the drop marker
  engine::Ref<engine::GameObject> parkArea;        // the visible area; the passenger ride moves it
  engine::Ref<engine::GameObject> dropArea;        // where the area goes after the pickup
  engine::Ref<engine::GameObject> pointingarrow1;  // the guide arrow
  engine::Ref<engine::GameObject> pointingarrow2;  // the arrow's pose after the pickup

  void awake() override;
  void start() override;
  void on_destroy() override;
  void on_trigger_enter(engine::Collider& other) override;
  void on_trigger_stay(engine::Collider& other) override;
  void on_trigger_exit(engine::Collider& other) override;

  static void reflect(engine::TypeBuilder<CarParking>& t);

 private:
  void find_halves();
  bool both_parked() const;
  void set_gauge(float fill);

  // A Ref, so that an instance freed with its runtime (tests run several) reads as gone.
  static engine::Ref<CarParking> instance;
  engine::Ref<engine::GameObject> coll_1;  // the object tagged "pick"
  engine::Ref<engine::GameObject> coll_2;  // the object tagged "drop"
  engine::Ref<engine::MeshRenderer> rend;  // parkArea's renderer
};

}  // namespace game
