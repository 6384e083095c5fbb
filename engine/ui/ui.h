#pragma once
// The UI's data side: canvases, anchored rectangles, texts, images, buttons and sliders as
// components with all their state, so game logic runs and is tested with no window. The UI
// module draws them and turns mouse and touch input into presses.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/scene/method_binding.h"

namespace engine {

struct Rect {
  float x = 0, y = 0, width = 0, height = 0;  // pixels, origin bottom-left
  bool contains(Vec2 p) const {
    return p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height;
  }
  Vec2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
};

// Screen-space canvas: its children are laid out in a reference resolution scaled to the window
// (by height, so any landscape window shows the same layout).
class Canvas : public Component {
 public:
  Vec2 reference_resolution{1280, 720};
  int sort_order = 0;
  static void reflect(TypeBuilder<Canvas>& t);
};

// Anchors in 0...1 of the parent rectangle, a pivot, and an offset/size in reference pixels.
class RectTransform : public Component {
 public:
  Vec2 anchor_min{0.5f, 0.5f};
  Vec2 anchor_max{0.5f, 0.5f};
  Vec2 pivot{0.5f, 0.5f};
  Vec2 anchored_position{0, 0};
  Vec2 size_delta{100, 100};
  // The rectangle inside a parent rectangle (in the same units).
  Rect rect_in(const Rect& parent) const;
  static void reflect(TypeBuilder<RectTransform>& t);
};

// Something drawn in a rectangle with a colour; raycast targets block touches behind them.
class Graphic : public Component {
 public:
  Color color = Color::white();
  bool raycast_target = true;
  static void reflect(TypeBuilder<Graphic>& t);
};

enum class TextAlign {
  UpperLeft,
  UpperCenter,
  UpperRight,
  MiddleLeft,
  MiddleCenter,
  MiddleRight,
  LowerLeft,
  LowerCenter,
  LowerRight
};

class Text : public Graphic {
 public:
  const std::string& text() const { return text_; }
  void set_text(std::string t) { text_ = std::move(t); }
  std::string get_text() const { return text_; }
  int font_size = 24;
  TextAlign alignment = TextAlign::MiddleCenter;
  static void reflect(TypeBuilder<Text>& t);

 private:
  std::string text_;
};

enum class FillMethod { None, Horizontal, Vertical, Radial360 };

class Image : public Graphic {
 public:
  std::shared_ptr<Texture> sprite;
  FillMethod fill_method = FillMethod::None;
  float fill_amount = 1.0f;  // 0...1, used when fill_method is not None
  // Stores the amount kept within 0...1.
  void set_fill_amount(float amount);
  static void reflect(TypeBuilder<Image>& t);
};

// Pressed by a click or touch (or a script); calls its bound handlers in order, then the
// listeners added from code.
class Button : public Component {
 public:
  bool interactable = true;
  std::vector<MethodBinding> on_click;
  void add_listener(std::function<void()> fn) { listeners_.push_back(std::move(fn)); }
  // Presses the button if it can be pressed (active, enabled, interactable). True if pressed.
  bool press();
  static void reflect(TypeBuilder<Button>& t);

 private:
  std::vector<std::function<void()>> listeners_;
};

// An on-screen driving control (a steering arrow, a pedal): while a finger or the mouse holds
// it, it pushes an input axis toward `axis_value` as a held key would, and holds `button`. A
// finger that slides from one control onto another moves to that one, as on a phone. Give it a
// Graphic that is a raycast target, so it takes the touch.
class InputButton : public Component {
 public:
  std::string axis;        // "Vertical", "Horizontal"; empty for none
  float axis_value = 0;    // -1...1
  std::string button;      // "Jump"; empty for none
  bool held() const { return held_; }
  void set_held(bool on) { held_ = on; }
  static void reflect(TypeBuilder<InputButton>& t);

 private:
  bool held_ = false;
};

// A window onto something bigger (the corner map's turning streets): everything drawn under its
// object is cut to its rectangle, and a touch outside the rectangle does not reach what lies
// under it there. Its own graphic, if any, is drawn as usual.
class RectMask : public Component {
 public:
  static void reflect(TypeBuilder<RectMask>& t);
};

class Slider : public Component {
 public:
  float min_value = 0, max_value = 1;
  float value() const { return value_; }
  // Keeps the value within the range, moves the fill and calls on_value_changed on a change
  // (not while the scene is being loaded: a stored value is no change).
  void set_value(float v);
  // The value as 0...1 of the range.
  float normalized_value() const;
  bool interactable = true;
  Ref<RectTransform> fill_rect;  // stretched to show the value
  std::vector<MethodBinding> on_value_changed;
  void awake() override;
  static void reflect(TypeBuilder<Slider>& t);

 private:
  void update_fill();
  float value_ = 0;
  bool awoken_ = false;
};

void register_ui_types(Registry& registry);

}  // namespace engine
