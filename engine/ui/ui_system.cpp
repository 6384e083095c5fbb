// Pointer handling for the UI: mouse and touches to presses.
#include "engine/ui/ui_system.h"

#include <algorithm>
#include <map>
#include <set>

namespace engine {

namespace {
constexpr int kMouseId = -1;  // touch ids from the platform are 0 or more
constexpr int kTapId = -2;    // scripted taps
}  // namespace

UiSystem::UiSystem(Runtime& runtime) : runtime_(runtime) {}

float UiSystem::pixels_per_dp() const {
  if (pixels_per_dp_ > 0) return pixels_per_dp_;
  return screen_.y > 0 ? screen_.y / kDesktopWindowDp : 1.0f;
}

std::optional<Vec2> UiSystem::tap_point(const GameObject& object) const {
  auto r = screen_rect(object, screen_);
  if (!r) return std::nullopt;
  return r->center();
}

void UiSystem::scene_loaded(int) {
  // Pointers held across a scene change refer to the old scene's controls.
  pointers_.clear();
  elements_valid_ = false;
  hold_controls({});
}

const std::vector<UiElement>& UiSystem::elements() {
  if (!elements_valid_) {
    elements_ = layout_screen(runtime_, screen_);
    elements_valid_ = true;
  }
  return elements_;
}

void UiSystem::input_phase() {
  // Layout as this frame starts; a press can show or hide panels, so it is made again after one.
  elements_valid_ = false;
  const Input& in = runtime_.input();
  std::vector<Vec2> held_points;

  const Vec3 m = in.mouse_pos();
  const Vec2 mouse{m.x, m.y};
  const bool held = in.mouse_button(0);
  if (in.mouse_button_down(0))
    pointer_down(kMouseId, mouse);
  else if (held && mouse_held_)
    pointer_move(kMouseId, mouse);
  if (!held && (mouse_held_ || in.mouse_button_down(0))) pointer_up(kMouseId, mouse);
  mouse_held_ = held;
  if (held) held_points.push_back(mouse);

  std::set<int> seen;
  for (const Touch& t : in.touches()) {
    seen.insert(t.id);
    const Vec2 p{t.x, t.y};
    const bool known = pointers_.count(t.id) > 0;
    if (!known)
      pointer_down(t.id, p);  // Began, or a touch first seen later
    else
      pointer_move(t.id, p);  // a slider follows the finger up to where it lifts
    if (t.phase == TouchPhase::Ended)
      pointer_up(t.id, p);
    else
      held_points.push_back(p);
  }
  // Touches that vanished without ending were cancelled: nothing is pressed.
  for (auto it = pointers_.begin(); it != pointers_.end();) {
    if (it->first >= 0 && !seen.count(it->first))
      it = pointers_.erase(it);
    else
      ++it;
  }

  std::vector<Vec2> taps;
  taps.swap(taps_);
  for (Vec2 p : taps) {
    pointer_down(kTapId, p);
    pointer_up(kTapId, p);
  }
  hold_controls(held_points);
}

void UiSystem::hold_controls(const std::vector<Vec2>& held_points) {
  for (const Ref<InputButton>& c : held_controls_)
    if (InputButton* b = c.get()) b->set_held(false);
  held_controls_.clear();
  std::map<std::string, float, std::less<>> axes;
  std::set<std::string, std::less<>> buttons;
  for (const std::string& name : screen_axes_) axes[name] = 0;
  if (!held_points.empty()) {
    const auto& els = elements();
    for (Vec2 p : held_points) {
      // The control the pointer is on: the topmost target or the nearest above it.
      InputButton* control = nullptr;
      for (int i = topmost_target(els, p); i >= 0 && !control; i = els[static_cast<size_t>(i)].parent) {
        auto* c = els[static_cast<size_t>(i)].object->get_component<InputButton>();
        if (c && c->enabled()) control = c;
      }
      if (!control || control->held()) continue;  // two fingers on one control push once
      control->set_held(true);
      held_controls_.emplace_back(control);
      if (!control->axis.empty()) axes[control->axis] += control->axis_value;
      if (!control->button.empty()) buttons.insert(control->button);
    }
  }
  Input& in = runtime_.input();
  for (const auto& [name, value] : axes) {
    in.set_screen_axis(name, value);
    screen_axes_.insert(name);
  }
  for (const std::string& name : screen_buttons_) in.set_screen_button(name, buttons.count(name) > 0);
  for (const std::string& name : buttons) {
    in.set_screen_button(name, true);
    screen_buttons_.insert(name);
  }
}

void UiSystem::pointer_down(int id, Vec2 p) {
  const auto& els = elements();
  UiPointerTarget t = pointer_target(els, p, min_touch_pixels());
  Pointer& ptr = pointers_[id];
  ptr.button = t.button;
  ptr.slider = nullptr;
  if (t.slider && t.slider->interactable && t.slider->is_active_and_enabled()) {
    ptr.slider = t.slider;
    drag(*t.slider, t.element, p);
  }
}

void UiSystem::pointer_move(int id, Vec2 p) {
  auto it = pointers_.find(id);
  if (it == pointers_.end()) return;
  Slider* s = it->second.slider.get();
  if (!s || !s->interactable || !s->is_active_and_enabled()) return;
  const auto& els = elements();
  for (size_t i = 0; i < els.size(); ++i)
    if (els[i].slider == s) return drag(*s, static_cast<int>(i), p);
}

void UiSystem::pointer_up(int id, Vec2 p) {
  auto it = pointers_.find(id);
  if (it == pointers_.end()) return;
  Pointer ptr = it->second;
  pointers_.erase(it);
  Button* down_on = ptr.button.get();
  if (!down_on) return;
  UiPointerTarget t = pointer_target(elements(), p, min_touch_pixels());
  if (t.button != down_on) return;  // slid off: cancelled
  if (down_on->press()) elements_valid_ = false;
}

void UiSystem::drag(Slider& slider, int element, Vec2 p) {
  if (element < 0) return;
  const Rect& r = elements()[static_cast<size_t>(element)].rect;
  if (r.width <= 0) return;
  const float t = std::clamp((p.x - r.x) / r.width, 0.0f, 1.0f);
  slider.set_value(slider.min_value + (slider.max_value - slider.min_value) * t);
  elements_valid_ = false;
}

}  // namespace engine
