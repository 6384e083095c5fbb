/*
 * Toggles the Light on its own object when a key is pressed, with interior_light_bool choosing
 * which of two keys counts. start() points both lamp fields at that same component, so either key
 * acts on the one lamp.
 */
#include "game/vehicles/car_light_control.h"

#include "engine/core/input.h"
#include "engine/render/components.h"

namespace game {

namespace {
void flip(engine::Light* lamp) {
  // An object without a Light ignores the keys.
  if (lamp) lamp->set_enabled(!lamp->enabled());
}
}  // namespace

void car_light_control::start() {
  light = get_component<engine::Light>();
  interior_light = get_component<engine::Light>();
  if (light) light->set_enabled(false);
}

void car_light_control::update() {
  if (engine::Input::get_key_down(engine::Key::Q) && !interior_light_bool) flip(light);
  if (engine::Input::get_key_down(engine::Key::T) && interior_light_bool) flip(interior_light);
}

void car_light_control::reflect(engine::TypeBuilder<car_light_control>& t) {
  t.field("light", &car_light_control::light)
      .field("interior_light", &car_light_control::interior_light)
      .field("interior_light_bool", &car_light_control::interior_light_bool);
}

}  // namespace game
