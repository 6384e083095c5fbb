#include "kits/touch_kit/touch_axes.h"

#include "engine/core/input.h"
#include "engine/core/runtime.h"

namespace kits {
namespace {

using engine::Touch;
using engine::TouchPhase;

bool moved(const Touch& t) {
  return t.phase == TouchPhase::Moved;
}

// How much further apart the first two fingers are than they were a frame ago, in pixels.
float pinch_pixels(const Touch& a, const Touch& b) {
  engine::Vec3 now{a.x - b.x, a.y - b.y, 0};
  engine::Vec3 before{(a.x - a.dx) - (b.x - b.dx), (a.y - a.dy) - (b.y - b.dy), 0};
  return engine::length(now) - engine::length(before);
}

}  // namespace

float TouchAxes::get_axis(std::string_view name) {
  return axis(engine::Runtime::current().input(), name);
}

float TouchAxes::axis(const engine::Input& input, std::string_view name) {
  if (input.axis_overridden(name)) return input.axis(name);
  const auto& touches = input.touches();
  const bool drag_axis = name == "Mouse X" || name == "Mouse Y";
  if (!touches.empty()) {
    if (drag_axis) {
      // Only a single finger drags; two fingers are a pinch and do not turn the view.
      if (touches.size() != 1 || !moved(touches[0])) return 0.0f;
      return (name == "Mouse X" ? touches[0].dx : touches[0].dy) / kDragPixelsPerUnit;
    }
    if (name == "Mouse ScrollWheel") {
      if (touches.size() < 2 || !(moved(touches[0]) || moved(touches[1]))) return 0.0f;
      return pinch_pixels(touches[0], touches[1]) / kPinchPixelsPerUnit;
    }
    return input.axis(name);
  }
  // The mouse: it drags only while the left button is held, so merely moving it over the
  // showroom does not swing the camera.
  if (drag_axis && !input.mouse_button(0)) return 0.0f;
  return input.axis(name);
}

}  // namespace kits
