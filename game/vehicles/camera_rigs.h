#pragma once
// The small camera rigs: CameraRotate (a steady circle with vertical drag), TCS_OrbitCamera (the
// showroom's smoothed circle), Cam_move_zoom (looks at its target while circling it),
// followCar (a fixed offset above the "Player") and RotationCamera (spins in place). Each moves
// its own object only.
#include "engine/core/component.h"
#include "engine/scene/registry.h"

namespace engine {
class Rigidbody;
}

namespace game {

class CameraRotate : public engine::Component {
 public:
  engine::Ref<engine::GameObject> target;
  float distance = 5;
  float xSpeed = 120;
  float ySpeed = 120;
  float yMinLimit = -20;
  float yMaxLimit = 80;
  float distanceMin = 0;
  float distanceMax = 0;

  void start() override;
  void late_update() override;
  static void reflect(engine::TypeBuilder<CameraRotate>& t);

 private:
  engine::Rigidbody* rigidbody_ = nullptr;  // the own body, its rotation frozen at start
  float x = 0;
  float y = 0;
  bool warned_ = false;
};

class TCS_OrbitCamera : public engine::Component {
 public:
  engine::Ref<engine::GameObject> target;
  float distance = 10;
  float xSpeed = 5;
  float ySpeed = 120;     // kept for the scene; the circle does not use it
  float yMinLimit = -20;  // likewise
  float yMaxLimit = 80;   // likewise
  float x = 0;
  float y = 0;
  float smoothX = 0;
  float smoothY = 0;

  void start() override;
  void late_update() override;
  static void reflect(engine::TypeBuilder<TCS_OrbitCamera>& t);
};

class Cam_move_zoom : public engine::Component {
 public:
  engine::Ref<engine::GameObject> target;
  void update() override;
  static void reflect(engine::TypeBuilder<Cam_move_zoom>& t);
};

class followCar : public engine::Component {
 public:
  engine::Vec3 offset{0, 7.5f, 0};
  void start() override;
  void late_update() override;
  static void reflect(engine::TypeBuilder<followCar>& t);

 private:
  engine::Ref<engine::GameObject> target;
};

class RotationCamera : public engine::Component {
 public:
  float speed = 0;  // degrees per second
  void update() override;
  static void reflect(engine::TypeBuilder<RotationCamera>& t);
};

}  // namespace game
