#pragma once
// Where the UI is on screen: window rectangles of every shown element under the canvases, in
// draw order, and what a pointer at a window point reaches. The renderer draws the list as it
// is; the UI system uses the same list for touches, so what is pressed is what is seen.
//
// A canvas fills the window. Its layout is made in reference pixels (1280x720 by default) scaled
// by the window height, so any landscape window shows the same layout: wider windows get more
// room at the sides, anchored elements stay at their edges. Window pixels have their origin at
// the bottom-left, like touches and the mouse.
#include <optional>
#include <vector>

#include "engine/ui/ui.h"

namespace engine {

class Runtime;

struct UiElement {
  GameObject* object = nullptr;
  RectTransform* rect_transform = nullptr;  // null: the object takes its parent's rectangle
  Canvas* canvas = nullptr;                 // the screen canvas this element is drawn on
  Graphic* graphic = nullptr;               // first Graphic on the object (Text, Image), if any
  Button* button = nullptr;
  Slider* slider = nullptr;
  Rect rect;           // window pixels
  float scale = 1.0f;  // window pixels per reference pixel here (font sizes scale by this)
  int depth = 0;       // 0 for the canvas object itself
  int parent = -1;     // index of the parent element in the same list, -1 for a canvas
  // The object's own turn about the screen axis (its local Z rotation), degrees
  // counter-clockwise about its pivot: a dial's needle. Drawing turns the element's own
  // graphic only; children and touches keep the unturned rectangle.
  float rotation = 0;
  Vec2 pivot;  // window pixels
  // Set under an enabled RectMask: the window rectangle the element is cut to (the masks'
  // rectangles overlapped). What lies outside is neither drawn nor touched.
  std::optional<Rect> clip;

  // Drawn: the Graphic is enabled (inactive objects are never in the list).
  bool drawn() const { return graphic && graphic->enabled(); }
};

// The part two rectangles share (no width or height when they do not meet).
Rect overlap(const Rect& a, const Rect& b);

// Window pixels per reference pixel for a canvas in a window of this size (by height).
float canvas_scale(const Canvas& canvas, Vec2 window);

// The shown elements of one canvas, in draw order: parents before their children, earlier
// siblings before later ones (so later siblings are on top). Empty when the canvas is inactive
// or disabled.
std::vector<UiElement> layout_canvas(Canvas& canvas, Vec2 window);

// Every shown screen canvas of the runtime (the runtime's enabled ones), ordered by
// sort_order, then by hierarchy order.
std::vector<UiElement> layout_screen(const Runtime& runtime, Vec2 window);
// The same for canvases found another way: the editor's scene is never awake, so it passes
// runtime.find_objects_of_type<Canvas>(). Canvases under another canvas are skipped.
std::vector<UiElement> layout_canvases(const std::vector<Canvas*>& canvases, const Runtime& runtime,
                                       Vec2 window);

// The window rectangle of one UI element whether or not it is shown (scripts tap where a button
// would be); nullopt when it is not under a canvas.
std::optional<Rect> screen_rect(const GameObject& object, Vec2 window);

// What a pointer reaches. Pointer targets are elements with an enabled Graphic whose
// raycast_target is set, and buttons or sliders without any Graphic. The topmost target under
// the point wins and blocks everything behind it; the press goes to the nearest Button or
// Slider at or above that target in the hierarchy (a button's label presses the button, a
// panel's background presses nothing).
struct UiPointerTarget {
  int element = -1;  // the element hit, -1 for none
  Button* button = nullptr;
  Slider* slider = nullptr;
};
// The topmost pointer target exactly under the point, or -1.
int topmost_target(const std::vector<UiElement>& elements, Vec2 point);
// As topmost_target, then: when the point reaches no control exactly, a button drawn above what
// was hit whose rectangle is smaller than min_size pixels counts as min_size (centred on the
// button) and takes the touch; the nearest such button wins.
UiPointerTarget pointer_target(const std::vector<UiElement>& elements, Vec2 point,
                               float min_size = 0.0f);

}  // namespace engine
