/*
 * Pushes one set of lighting values into the sun, the cameras and the street lamps each time the
 * component is enabled; fields changed later take effect only on the next apply.
 */
#include "game/level/daylight.h"

#include "engine/core/runtime.h"
#include "engine/render/components.h"

namespace game {

void Daylight::on_enable() {
  apply();
}

void Daylight::apply() {
  // An unassigned sun or street_lights skips just that part; the cameras are still updated.
  if (sun) {
    sun->color = sun_color;
    sun->intensity = sun_intensity;
  }
  for (engine::Camera* c : runtime().all_components<engine::Camera>()) c->background = sky;
  if (street_lights)
    for (engine::Light* l : street_lights->get_components_in_children<engine::Light>(true))
      l->set_enabled(lamps_on);
}

void Daylight::reflect(engine::TypeBuilder<Daylight>& t) {
  t.field("sun", &Daylight::sun)
      .field("sun_color", &Daylight::sun_color)
      .field("sun_intensity", &Daylight::sun_intensity)
      .field("sky", &Daylight::sky)
      .field("street_lights", &Daylight::street_lights)
      .field("lamps_on", &Daylight::lamps_on)
      .method("apply", &Daylight::apply);
}

}  // namespace game
