#include "game/level/park_gauge_frame.h"

#include <algorithm>
#include <cmath>

#include "engine/render/components.h"
#include "engine/ui/ui.h"
#include "game/level/car_parking.h"

namespace game {

namespace {
constexpr float kBeside = 230;  // reference pixels from the screen's middle line
}  // namespace

void ParkGaugeFrame::on_enable() {
  place();
}

void ParkGaugeFrame::late_update() {
  place();
}

void ParkGaugeFrame::place() {
  engine::GameObject* g = gauge.get();
  const bool shown = g && g->active_self();
  if (auto* frame = get_component<engine::Image>()) frame->set_enabled(shown);
  if (!shown) return;

  engine::Vec2 at = fallback;
  const CarParking* parking = CarParking::Instance();
  const engine::GameObject* area = nullptr;
  if (parking) area = parking->parkArea;
  const engine::Camera* cam = view ? view.get() : engine::Camera::main();
  const engine::Canvas* canvas = game_object().get_component_in_parent<engine::Canvas>();
  if (area && cam && canvas) {
    // The canvas is scaled by the screen's height, so in its reference pixels a point's place
    // depends only on the lens, whatever the window's width.
    const float half_h = canvas->reference_resolution.y / 2;
    const engine::Vec3 p = area->transform().position() + engine::Vec3::up() * height_above;
    const engine::Vec3 l = cam->transform().inverse_transform_point(p);
    const float tan_half = std::tan(cam->field_of_view / 2 * engine::kDeg2Rad);
    if (l.z > cam->near_clip && tan_half > 0) {
      at = {half_h * l.x / (l.z * tan_half), half_h * l.y / (l.z * tan_half)};
      // Kept on screen, below the clock and the route pointer at the top and above the
      // dashboard (a 4:3 screen is the narrowest).
      const float half_w = half_h * 4 / 3;
      // Parked in the area, the rider stands in the middle of the screen under it: the gauge
      // goes to the area's side of the rider rather than over the rider and the route guide.
      if (std::fabs(at.x) < kBeside) at.x = at.x < 0 ? -kBeside : kBeside;
      at.x = std::clamp(at.x, -half_w + 100, half_w - 100);
      at.y = std::clamp(at.y, -half_h + 260, half_h - 300);
    }
  }
  for (engine::GameObject* o : {&game_object(), g})
    if (auto* rect = o->get_component<engine::RectTransform>()) rect->anchored_position = at;
}

void ParkGaugeFrame::reflect(engine::TypeBuilder<ParkGaugeFrame>& t) {
  t.field("gauge", &ParkGaugeFrame::gauge)
      .field("view", &ParkGaugeFrame::view)
      .field("height_above", &ParkGaugeFrame::height_above)
      .field("fallback", &ParkGaugeFrame::fallback);
}

}  // namespace game
