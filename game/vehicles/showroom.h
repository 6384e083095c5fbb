#pragma once
// The garage showroom's motion and the level's small decorations: the turntable (ObjectRotate),
// the light show (TCS_LightsShowroom), a UI image changing colour (ColorChange), a spinning
// coin (Rotate_coin) and a marker arrow that slides down and jumps back up (Arrow_Updown).
// Each moves or colours only its own object or the objects configured on it.
#include <memory>
#include <vector>

#include "engine/core/component.h"
#include "engine/scene/registry.h"

namespace engine {
class Image;
class Light;
struct Material;
}  // namespace engine

namespace game {

class ObjectRotate : public engine::Component {
 public:
  float speed = 0;  // idle spin, degrees per second
  void update() override;
  void rotateRight();
  void rotateLeft();
  static void reflect(engine::TypeBuilder<ObjectRotate>& t);

 private:
  float xMinLimit = -360;
  float xMaxLimit = 360;
  float x = 0;  // the drag angle
};

class TCS_LightsShowroom : public engine::Component {
 public:
  std::shared_ptr<engine::Material> illuminMaterial;
  engine::Ref<engine::GameObject> lightsMain;
  void start() override;
  void update() override;
  void ChangeColors();
  static void reflect(engine::TypeBuilder<TCS_LightsShowroom>& t);

 private:
  std::vector<engine::Ref<engine::Light>> parentLights;
  float red = 0;
  float green = 0;
  float blue = 0;
};

class ColorChange : public engine::Component {
 public:
  float timer = 0;
  void start() override;
  void update() override;
  static void reflect(engine::TypeBuilder<ColorChange>& t);

 private:
  engine::Ref<engine::Image> image_;
};

class Rotate_coin : public engine::Component {
 public:
  void update() override;
  static void reflect(engine::TypeBuilder<Rotate_coin>& t);
};

class Arrow_Updown : public engine::Component {
 public:
  void start() override;
  void fixed_update() override;
  static void reflect(engine::TypeBuilder<Arrow_Updown>& t);

 private:
  float y = 0;  // the arrow's world height
};

}  // namespace game
