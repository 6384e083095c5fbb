#pragma once
// The passenger ride. After the player parks at the pickup, the passenger walks to the vehicle
// under a fixed camera and the screen fades; then the passenger counts as on board, the vehicle
// drives again and the parking zone moves to the drop-off. After parking there, Gm blackens the
// screen and shows the passenger again, who walks off under a second fixed camera, and the
// level counts as complete 3 s later. The two coordinate only through the level controller's
// flags isAnimation, isDropOnce and isDropAnim.
#include <string_view>

#include "engine/core/component.h"
#include "engine/scene/registry.h"

namespace engine {
class Animator;
class Image;
}  // namespace engine

namespace game {

class Character_Animation : public engine::Component {
 public:
  static Character_Animation* Instance() { return instance.get(); }

  engine::Ref<engine::GameObject> point;        // where the passenger walks at the drop-off
  engine::Ref<engine::GameObject> drop_pos;     // where the passenger waits, hidden, on board
  engine::Ref<engine::GameObject> vkit_cam;     // the follow camera, moved to fixed viewpoints
  engine::Ref<engine::GameObject> pos1;         // placed at the follow camera at level start
  engine::Ref<engine::GameObject> car_cam_pos;  // carries the car kit's camera
  float speed = 0;                            // the animator's "MoveSpeed" while walking
  engine::Ref<engine::Image> fadingImage;       // full-screen fade

  void awake() override;
  void start() override;
  void update() override;
  void on_destroy() override;

  engine::Routine fadingeffect();
  void Pickupdone();
  void SetComplete();
  // Shows or hides the passenger's body (the mesh in its child objects).
  void set_body_visible(bool visible);

  static void reflect(engine::TypeBuilder<Character_Animation>& t);

 private:
  void viewpoint_step(std::string_view viewpoint);

  // A Ref, so that an instance freed with its runtime (tests run several) reads as gone.
  static engine::Ref<Character_Animation> instance;
  engine::Ref<engine::GameObject> campos;  // the viewpoint found by name
  engine::Ref<engine::Animator> m_animator;
  bool m_isGrounded = false;
  bool isdone = false;  // the pickup fade has been started
};

// The drop-off: once the passenger is on board and the vehicle has parked again, blackens the
// screen, shows the passenger and starts the walk away 2 s later.
class Gm : public engine::Component {
 public:
  static Gm* Instance() { return instance.get(); }

  void awake() override;
  void start() override;
  void update() override;
  void on_destroy() override;
  void Dropdone();

  static void reflect(engine::TypeBuilder<Gm>& t);

 private:
  // A Ref, so that an instance freed with its runtime (tests run several) reads as gone.
  static engine::Ref<Gm> instance;
};

}  // namespace game
