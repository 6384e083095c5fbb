#pragma once
// Daylight: the hour a level is played at. Each layout carries one; when the layout is shown it
// sets the sun's colour and strength, the sky (every camera's background, which is also the
// fog's colour) and switches the street lamps on for the evening levels and off by day.
#include "engine/core/component.h"
#include "engine/scene/registry.h"

namespace engine {
class Light;
}  // namespace engine

namespace game {

class Daylight : public engine::Component {
 public:
  engine::Ref<engine::Light> sun;
  engine::Color sun_color = engine::Color(1.0f, 0.9f, 0.76f, 1);
  float sun_intensity = 1.15f;
  engine::Color sky = engine::Color(0.64f, 0.75f, 0.88f, 1);
  engine::Ref<engine::GameObject> street_lights;  // every Light under it follows lamps_on
  bool lamps_on = false;

  void on_enable() override;
  void apply();
  static void reflect(engine::TypeBuilder<Daylight>& t);
};

}  // namespace game
