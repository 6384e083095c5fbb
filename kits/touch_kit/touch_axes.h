#pragma once
// The touch kit's virtual axes, the same on a phone and on a desktop:
//   "Mouse X", "Mouse Y"    drag of this frame: one finger's motion, or the mouse's while its
//                           left button is held (units of 10 pixels, + right and up);
//   "Mouse ScrollWheel"     zoom of this frame: two fingers spreading apart (one unit per
//                           100 pixels), or the mouse wheel (one unit a notch); + zooms in.
// A value a script holds on the engine's axis (a scenario's `axis` command) is read as it is.
// Any other name reads the engine's own axis.
#include <string_view>

namespace engine {
class Input;
}

namespace kits {

class TouchAxes {
 public:
  static constexpr float kDragPixelsPerUnit = 10.0f;
  static constexpr float kPinchPixelsPerUnit = 100.0f;

  // Through the current runtime's input.
  static float get_axis(std::string_view name);
  static float axis(const engine::Input& input, std::string_view name);
};

}  // namespace kits
