#pragma once
// Turns mouse clicks and touches into button presses (and slider drags), through the same
// layout the renderer draws.
//
// A press happens on release, when the pointer comes up over the control it went down on (a
// finger that slides off a button cancels, as players expect on phones). A touch that begins
// and ends between two frames counts as a tap.
//
// Touch targets: no button is harder to hit than a 48 dp square; a smaller button takes the
// touches that land within a 48 dp square around its centre, unless something drawn above it is
// hit. 1 dp is 1/160 inch. On a desktop the window's height counts as 360 dp (a phone held
// in landscape), so 48 dp is 96 reference pixels at any window size; a platform layer that knows
// the screen's real density sets it with set_pixels_per_dp().
//
// On-screen driving controls (InputButton) are held while a pointer is down on them, and feed
// the input's screen axes and buttons; their effect shows from the next frame's input.
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/core/runtime.h"
#include "engine/ui/ui_layout.h"

namespace engine {

class UiSystem : public System {
 public:
  static constexpr float kMinTouchDp = 48.0f;
  static constexpr float kDesktopWindowDp = 360.0f;

  explicit UiSystem(Runtime& runtime);

  // Window size in pixels (headless: 1280x720); the window layer sets it on every resize.
  void set_screen_size(Vec2 size) { screen_ = size; }
  Vec2 screen_size() const { return screen_; }
  // Screen density; 0 (the default) uses the desktop rule above.
  void set_pixels_per_dp(float px) { pixels_per_dp_ = px; }
  float pixels_per_dp() const;
  float min_touch_pixels() const { return kMinTouchDp * pixels_per_dp(); }

  // A tap (press and release) at a window point, delivered in the next input phase.
  void tap(Vec2 point) { taps_.push_back(point); }
  // The taps waiting for the next input phase (recordings keep them; replays put them back).
  const std::vector<Vec2>& pending_taps() const { return taps_; }
  void set_pending_taps(std::vector<Vec2> taps) { taps_ = std::move(taps); }
  // Where a finger would tap an object: the centre of its rectangle, shown or not.
  std::optional<Vec2> tap_point(const GameObject& object) const;

  void input_phase() override;
  void scene_loaded(int index) override;

 private:
  struct Pointer {
    Ref<Button> button;
    Ref<Slider> slider;
  };
  void pointer_down(int id, Vec2 p);
  void pointer_move(int id, Vec2 p);
  void pointer_up(int id, Vec2 p);
  const std::vector<UiElement>& elements();
  void drag(Slider& slider, int element, Vec2 p);
  // Which InputButtons the pointers held now are on, into the input's screen axes and buttons.
  void hold_controls(const std::vector<Vec2>& held_points);

  Runtime& runtime_;
  Vec2 screen_{1280, 720};
  float pixels_per_dp_ = 0;
  std::vector<Vec2> taps_;
  std::map<int, Pointer> pointers_;  // pointers held down, by touch id (mouse: kMouseId)
  bool mouse_held_ = false;
  std::vector<UiElement> elements_;
  std::vector<Ref<InputButton>> held_controls_;
  std::set<std::string, std::less<>> screen_axes_, screen_buttons_;  // names written so far
  bool elements_valid_ = false;
};

}  // namespace engine
