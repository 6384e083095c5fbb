// The touch kit's drag and zoom axes from fingers, the mouse and scripts.
#include "kits/touch_kit/touch_axes.h"

#include <gtest/gtest.h>

#include "engine/core/input.h"

namespace {

using engine::Input;
using engine::Touch;
using engine::TouchPhase;
using kits::TouchAxes;

// One sample of the three axes, used both for what a case expects and for what was read, so they
// compare field by field.
struct Reading {
  float x, y, zoom;
};
Reading read(const Input& in) {
  return {TouchAxes::axis(in, "Mouse X"), TouchAxes::axis(in, "Mouse Y"),
          TouchAxes::axis(in, "Mouse ScrollWheel")};
}

TEST(TouchAxes, FingersDragAndPinch) {
  struct Case {
    const char* what;
    std::vector<Touch> touches;
    Reading want;
  };
  // Drag is a tenth of the finger's pixels, so 25 px reads 2.5. Zoom is a hundredth of the change
  // in the gap between two fingers: at x 150 and 450 after moving -50 and 50, the gap went from
  // 200 to 300, giving 1. With two fingers down both drag axes stay 0, even if just one moves.
  const Case cases[] = {
      {"one finger moving right and up",
       {{0, 300, 200, 25, -10, TouchPhase::Moved}},
       {2.5f, -1, 0}},
      {"one finger held still", {{0, 300, 200, 25, -10, TouchPhase::Stationary}}, {0, 0, 0}},
      {"two fingers spreading 100 px: zoom in",
       {{0, 150, 100, -50, 0, TouchPhase::Moved}, {1, 450, 100, 50, 0, TouchPhase::Moved}},
       {0, 0, 1}},
      {"two fingers closing 50 px: zoom out",
       {{0, 200, 100, 25, 0, TouchPhase::Moved}, {1, 300, 100, -25, 0, TouchPhase::Moved}},
       {0, 0, -0.5f}},
      {"one finger of two moving: the pinch still counts",
       {{0, 100, 100, 0, 0, TouchPhase::Stationary}, {1, 400, 100, 100, 0, TouchPhase::Moved}},
       {0, 0, 1}},
  };
  for (const Case& c : cases) {
    // A fresh Input for each case keeps one case's touches out of the next.
    Input in;
    in.set_touches(c.touches);
    Reading r = read(in);
    EXPECT_FLOAT_EQ(r.x, c.want.x) << c.what;
    EXPECT_FLOAT_EQ(r.y, c.want.y) << c.what;
    EXPECT_NEAR(r.zoom, c.want.zoom, 1e-5f) << c.what;
  }
}

TEST(TouchAxes, TheMouseDragsOnlyWithItsButtonHeldAndTheWheelZooms) {
  Input in;
  in.add_mouse_motion(30, 20);
  in.add_scroll(2);
  // Queued motion and scroll become readable once a frame begins, so this call must come before
  // the read.
  in.begin_frame(1.0f / 60);
  Reading free = read(in);
  EXPECT_EQ(free.x, 0);
  EXPECT_EQ(free.y, 0);
  EXPECT_EQ(free.zoom, 2);  // wheel away from the player zooms in

  in.set_mouse_button(0, true);
  in.add_mouse_motion(30, 20);
  in.begin_frame(1.0f / 60);
  Reading held = read(in);
  // 30 px gives 3, not 6: the motion from the frame without the button is not carried over.
  EXPECT_FLOAT_EQ(held.x, 3);
  EXPECT_FLOAT_EQ(held.y, 2);
  EXPECT_EQ(held.zoom, 0);  // the wheel's motion is per frame

  // A scripted axis is read as held, with or without fingers or buttons.
  in.set_mouse_button(0, false);
  in.begin_frame(1.0f / 60);
  in.set_axis_override("Mouse X", 0.75f);
  // This finger alone would read 50 × 0.1 = 5 on Mouse X, so 0.75 below shows the override
  // winning.
  in.set_touches({{0, 1, 1, 50, 0, TouchPhase::Moved}});
  EXPECT_FLOAT_EQ(TouchAxes::axis(in, "Mouse X"), 0.75f);
  EXPECT_FLOAT_EQ(TouchAxes::axis(in, "Mouse Y"), 0);
}

}  // namespace
