/*
 * Turns, slides and recolours scene objects from per-frame or per-step callbacks; the components
 * share no state with each other. The idle spins and colour fades are scaled by frame time, while
 * the arrow moves a fixed amount per physics step and a finger drag follows the input axis. The
 * light show is split in two: a repeating call picks a random target colour, and update eases the
 * material and the lamps towards it.
 */
#include "game/vehicles/showroom.h"

#include "engine/core/input.h"
#include "engine/core/runtime.h"
#include "engine/core/time.h"
#include "engine/render/components.h"
#include "engine/ui/ui.h"
#include "game/vehicles/rig_target.h"

namespace game {
namespace {
using engine::Color;
using engine::Quat;
using engine::Vec3;

// Moves each channel the fraction k of the way to its target and sets alpha to 1: red 0.2 going to
// 1.0 with k = 0.1 gives 0.28.
Color eased(Color from, float r, float g, float b, float k) {
  return {engine::lerp(from.r, r, k), engine::lerp(from.g, g, k), engine::lerp(from.b, b, k), 1};
}
}  // namespace

// --- ObjectRotate --------------------------------------------------------------------------

void ObjectRotate::update() {
  const engine::Input& input = runtime().input();
  if (input.touches().empty()) {
    transform().rotate({0, speed * engine::Time::delta_time(), 0});
    return;
  }
  // Only the first finger turns the table, and only while it moves.
  if (input.touches()[0].phase != engine::TouchPhase::Moved) return;
  // A positive axis value lowers the angle: 1 gives -1.75 degrees.
  x += input.axis("Mouse X") * -250.0f * 0.007f;
  // Folds the angle past a full turn, so -365 becomes -5. With the default limits the table can
  // thus be dragged round and round instead of stopping at an end.
  if (x < -360) x += 360;
  if (x > 360) x -= 360;
  x = limit(x, xMinLimit, xMaxLimit);
  // Sets the whole rotation from x, so pitch and roll become 0.
  transform().set_rotation(Quat::euler(0, x, 0));
}

// Reverses the idle spin whichever way it is going; a second call restores it.
void ObjectRotate::rotateRight() {
  speed = -speed;
}

void ObjectRotate::rotateLeft() {}

void ObjectRotate::reflect(engine::TypeBuilder<ObjectRotate>& t) {
  t.field("speed", &ObjectRotate::speed)
      .field("xMinLimit", &ObjectRotate::xMinLimit)
      .field("xMaxLimit", &ObjectRotate::xMaxLimit)
      .field("x", &ObjectRotate::x)
      .method("rotateRight", &ObjectRotate::rotateRight)
      .method("rotateLeft", &ObjectRotate::rotateLeft);
}

// --- TCS_LightsShowroom --------------------------------------------------------------------

void TCS_LightsShowroom::start() {
  // The list is a reflected field, so it is emptied and rebuilt from the lamps enabled at this
  // moment. A lamp switched on later is not in it and keeps its own colour.
  parentLights.clear();
  if (lightsMain)
    for (engine::Light* lamp : lightsMain->get_components_in_children<engine::Light>(false))
      if (lamp->enabled()) parentLights.emplace_back(lamp);
  // The text is the name under which reflect registers the method; keep the two the same.
  invoke_repeating("ChangeColors", 3, 3);
}

// Sets only the target; the visible colours change in update.
void TCS_LightsShowroom::ChangeColors() {
  engine::Random& random = runtime().random();
  red = random.value();
  green = random.value();
  blue = random.value();
}

void TCS_LightsShowroom::update() {
  // Without a material the lamps stay as they are too, because their colour is worked out from it.
  if (!illuminMaterial) return;
  // The share of the remaining gap closed in this frame: 0.01 for a frame of 0.03 s. The fade
  // slows as it nears the target, and after three seconds about 37% of the gap is still left.
  const float k = engine::Time::delta_time() / 3.0f;
  illuminMaterial->color = eased(illuminMaterial->color, red, green, blue, k);
  // The lamps ease one step further from the material's new colour, so they lead it a little.
  // (Our renderer has no global illumination to tell about the rig's glow.)
  for (const auto& lamp : parentLights)
    if (lamp) lamp->color = eased(illuminMaterial->color, red, green, blue, k);
}

void TCS_LightsShowroom::reflect(engine::TypeBuilder<TCS_LightsShowroom>& t) {
  t.field("illuminMaterial", &TCS_LightsShowroom::illuminMaterial)
      .field("lightsMain", &TCS_LightsShowroom::lightsMain)
      .field("parentLights", &TCS_LightsShowroom::parentLights)
      .field("red", &TCS_LightsShowroom::red)
      .field("green", &TCS_LightsShowroom::green)
      .field("blue", &TCS_LightsShowroom::blue)
      .method("ChangeColors", &TCS_LightsShowroom::ChangeColors);
}

// --- ColorChange ---------------------------------------------------------------------------

void ColorChange::start() {
  image_ = get_component<engine::Image>();
}

void ColorChange::update() {
  timer += engine::Time::delta_time();
  // The timer is reflected, so a start value above 0 brings the first change sooner. Setting it to
  // 0 drops any overshoot past 3 s.
  if (timer < 3) return;
  engine::Random& random = runtime().random();
  const float r = random.value(), g = random.value(), b = random.value();
  if (image_) image_->color = Color(r, g, b, 1);
  timer = 0;
}

void ColorChange::reflect(engine::TypeBuilder<ColorChange>& t) {
  t.field("timer", &ColorChange::timer);
}

// --- Rotate_coin ---------------------------------------------------------------------------

void Rotate_coin::update() {
  transform().rotate({engine::Time::delta_time() * 100.0f, 0, 0});
}

void Rotate_coin::reflect(engine::TypeBuilder<Rotate_coin>&) {}

// --- Arrow_Updown --------------------------------------------------------------------------

void Arrow_Updown::start() {
  y = transform().position().y;
}

void Arrow_Updown::fixed_update() {
  // The heights are fixed world values, so the arrow settles into a slide from 2.2 down to about
  // 1.2, some 100 steps long, wherever it was placed. The else branch changes only y; the jump
  // shows one step later, at 2.19.
  if (y > 1.2f) {
    y -= 0.01f;
    Vec3 p = transform().position();
    transform().set_position({p.x, y, p.z});
  } else {
    y = 2.2f;
  }
}

void Arrow_Updown::reflect(engine::TypeBuilder<Arrow_Updown>& t) {
  t.field("y", &Arrow_Updown::y);
}

}  // namespace game
