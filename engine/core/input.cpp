/*
 * Keeps two layers of input state: raw values that the setters write at any moment, and the
 * frame's state that begin_frame derives from them. Keys, buttons, mouse buttons and the keys'
 * part of an axis change for readers only when begin_frame runs, which compares the raw layer with
 * what was held before to find presses and releases. Axis overrides, controller axes, the mouse
 * position and touches skip that step and are read as last written. The static functions forward
 * to the current runtime's instance.
 */
#include "engine/core/input.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "engine/core/runtime.h"

namespace engine {
namespace {

struct KeyNameEntry {
  Key key;
  std::string_view name;
};

// Searched in both directions, by key_from_name and by key_name. Letters and digits need no row
// because both functions compute them from the enum's order.
constexpr KeyNameEntry kNamed[] = {
    {Key::Escape, "Escape"}, {Key::Space, "Space"},         {Key::Return, "Return"},
    {Key::Left, "Left"},     {Key::Right, "Right"},         {Key::Up, "Up"},
    {Key::Down, "Down"},     {Key::Backspace, "Backspace"}, {Key::Tab, "Tab"},
    {Key::LeftShift, "LeftShift"}, {Key::F1, "F1"}, {Key::F2, "F2"}, {Key::F11, "F11"},
};

// Keys move an axis toward +-1 at this many units a second and back to 0 just as fast.
constexpr float kAxisSpeed = 3.0f;
// Mouse axes: pixels of motion per unit.
constexpr float kMousePixelsPerUnit = 10.0f;

}  // namespace

// Names are case-sensitive: "C" gives Key::A + 2, while "c" gives nullopt. The arithmetic needs A
// to Z and Num0 to Num9 to stay contiguous and in order in the enum.
std::optional<Key> key_from_name(std::string_view name) {
  for (const auto& e : kNamed)
    if (e.name == name) return e.key;
  if (name.size() == 1) {
    char c = name[0];
    if (c >= 'A' && c <= 'Z') return static_cast<Key>(static_cast<int>(Key::A) + (c - 'A'));
    if (c >= '0' && c <= '9') return static_cast<Key>(static_cast<int>(Key::Num0) + (c - '0'));
  }
  return std::nullopt;
}

std::string_view key_name(Key key) {
  // Static, because the returned views point into these strings and must outlive the call.
  static const std::string letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  static const std::string digits = "0123456789";
  for (const auto& e : kNamed)
    if (e.key == key) return e.name;
  int k = static_cast<int>(key);
  if (k >= static_cast<int>(Key::A) && k <= static_cast<int>(Key::Z))
    return std::string_view(letters).substr(static_cast<size_t>(k - static_cast<int>(Key::A)), 1);
  if (k >= static_cast<int>(Key::Num0) && k <= static_cast<int>(Key::Num9))
    return std::string_view(digits).substr(static_cast<size_t>(k - static_cast<int>(Key::Num0)), 1);
  // Reached by Key::None and Key::Count. key_from_name does not turn this text back into a key.
  return "None";
}

// Take the snapshot before begin_frame, which clears the pressed flags, the mouse motion and the
// scroll. A field added here must also be put back in set_sources.
InputSources Input::sources() const {
  InputSources s;
  s.keys = raw_;
  s.pressed = pressed_;
  s.axis_overrides = overrides_;
  s.controller_axes = controller_axes_;
  s.buttons = raw_buttons_;
  s.controller_buttons = controller_buttons_;
  s.mouse_dx = mouse_dx_;
  s.mouse_dy = mouse_dy_;
  s.scroll = scroll_;
  s.mouse_position = mouse_pos_;
  s.mouse_buttons = mouse_raw_;
  s.mouse_pressed = mouse_pressed_;
  s.touches = touches_;
  return s;
}

// Replaces the written state instead of merging into it. The held state from the last frame stays,
// so the next begin_frame finds presses and releases against it.
void Input::set_sources(const InputSources& s) {
  raw_ = s.keys;
  pressed_ = s.pressed;
  overrides_ = s.axis_overrides;
  controller_axes_ = s.controller_axes;
  raw_buttons_ = s.buttons;
  controller_buttons_ = s.controller_buttons;
  mouse_dx_ = s.mouse_dx;
  mouse_dy_ = s.mouse_dy;
  scroll_ = s.scroll;
  mouse_pos_ = s.mouse_position;
  mouse_raw_ = s.mouse_buttons;
  mouse_pressed_ = s.mouse_pressed;
  touches_ = s.touches;
}

void Input::set_key(Key k, bool held) {
  // Only a change from up to down counts as a press, so repeated held reports add nothing. A
  // release leaves the flag set until begin_frame has seen it.
  if (held && !raw_[idx(k)]) pressed_[idx(k)] = true;
  raw_[idx(k)] = held;
}
void Input::set_button(std::string_view name, bool held) { raw_buttons_[std::string(name)] = held; }
void Input::set_axis_override(std::string_view name, float value) {
  overrides_[std::string(name)] = value;
}
void Input::clear_axis_override(std::string_view name) {
  auto it = overrides_.find(name);
  if (it != overrides_.end()) overrides_.erase(it);
}
void Input::set_mouse_button(int b, bool held) {
  // Button numbers outside 0 to 2 are ignored, which keeps the array index in range.
  if (b < 0 || b >= 3) return;
  auto i = static_cast<size_t>(b);
  if (held && !mouse_raw_[i]) mouse_pressed_[i] = true;
  mouse_raw_[i] = held;
}

// Touches only the raw state, so the next begin_frame reports key_up for the keys that were held.
// Named buttons, axes and touches are left as they are.
void Input::release_keys_and_mouse() {
  raw_.fill(false);
  mouse_raw_.fill(false);
}

void Input::set_controller_axis(std::string_view name, float value) {
  controller_axes_[std::string(name)] = std::clamp(value, -1.0f, 1.0f);
}
void Input::set_controller_button(std::string_view name, bool held) {
  controller_buttons_[std::string(name)] = held;
}
// Stored apart from screen_targets_, which begin_frame copies, so a change made in mid-frame does
// not alter what axis_raw returns until the next frame.
void Input::set_screen_axis(std::string_view name, float target) {
  screen_axes_[std::string(name)] = std::clamp(target, -1.0f, 1.0f);
}
void Input::set_screen_button(std::string_view name, bool held) {
  screen_buttons_[std::string(name)] = held;
}

// Opposite keys cancel to 0, and a second key on the same side adds nothing. The screen control is
// added before clamping: Up with a screen value of -0.4 gives 0.6, and with 0.5 it gives 1.
float Input::key_target(const KeyAxis& a) const {
  auto held = [&](Key k) { return held_[idx(k)]; };
  bool pos = std::any_of(a.positive.begin(), a.positive.end(), held);
  bool neg = std::any_of(a.negative.begin(), a.negative.end(), held);
  float target = (pos ? 1.0f : 0.0f) - (neg ? 1.0f : 0.0f);
  if (auto it = screen_targets_.find(a.name); it != screen_targets_.end()) target += it->second;
  return std::clamp(target, -1.0f, 1.0f);
}

float Input::with_controller(std::string_view name, float key_value) const {
  auto it = controller_axes_.find(name);
  if (it == controller_axes_.end()) return key_value;
  // Compares sizes without sign, so a key value of 0.4 loses to a stick at -0.7. On a tie the
  // keys' value stands.
  return std::abs(it->second) > std::abs(key_value) ? it->second : key_value;
}

// Call once per frame, after the sources have written: a second call would wipe the down and up
// flags and the mouse motion. Keys come first because "Jump" and the axes read held_.
void Input::begin_frame(float dt) {
  for (size_t i = 0; i < kKeys; ++i) {
    // A tap that began and ended between frames has raw_ false and pressed_ true: it gives down
    // now, and up on the next frame, once pressed_ is cleared.
    bool now = raw_[i] || pressed_[i];
    down_[i] = now && !held_[i];
    up_[i] = !now && held_[i];
    held_[i] = now;
    pressed_[i] = false;
  }
  // A button is held while any source holds it; "Jump" also follows Space.
  std::set<std::string, std::less<>> names{"Jump"};
  // The button setters store false instead of erasing, so a released name is still visited here
  // and gets its up flag.
  for (const auto* m : {&raw_buttons_, &controller_buttons_, &screen_buttons_})
    for (const auto& [name, held] : *m) names.insert(name);
  auto held_in = [](const auto& m, const std::string& name) {
    auto it = m.find(name);
    return it != m.end() && it->second;
  };
  const bool space = held_[idx(Key::Space)];
  for (const std::string& name : names) {
    bool now = held_in(raw_buttons_, name) || held_in(controller_buttons_, name) ||
               held_in(screen_buttons_, name) || (name == "Jump" && space);
    bool before = buttons_[name];
    buttons_down_[name] = now && !before;
    buttons_up_[name] = !now && before;
    buttons_[name] = now;
  }
  // Must come before the axis loop, where key_target reads this copy.
  screen_targets_ = screen_axes_;
  for (size_t b = 0; b < 3; ++b) {
    bool now = mouse_raw_[b] || mouse_pressed_[b];
    mouse_down_[b] = now && !mouse_held_[b];
    mouse_held_[b] = now;
    mouse_pressed_[b] = false;
  }
  for (KeyAxis& a : key_axes_) {
    float target = key_target(a);
    // A key against the current direction snaps the axis through zero first.
    if ((target > 0 && a.value < 0) || (target < 0 && a.value > 0)) a.value = 0;
    // At dt 0.02 the step is 0.06, so a full push takes about a third of a second. The min and max
    // below stop the value exactly on the target.
    float step = kAxisSpeed * dt;
    if (target > a.value)
      a.value = std::min(target, a.value + step);
    else if (target < a.value)
      a.value = std::max(target, a.value - step);
  }
  // Motion is a distance already gathered over the frame, so it is not scaled by dt: 25 pixels
  // read as 2.5.
  mouse_x_axis_ = mouse_dx_ / kMousePixelsPerUnit;
  mouse_y_axis_ = mouse_dy_ / kMousePixelsPerUnit;
  scroll_axis_ = scroll_;
  // Emptied so that the next frame counts only new motion.
  mouse_dx_ = mouse_dy_ = scroll_ = 0;
}

// The first match wins: override, key axis blended with the controller, controller alone, then the
// mouse names. An unknown name reads 0.
float Input::axis(std::string_view name) const {
  if (auto it = overrides_.find(name); it != overrides_.end()) return it->second;
  for (const KeyAxis& a : key_axes_)
    if (a.name == name) return with_controller(name, a.value);
  if (auto it = controller_axes_.find(name); it != controller_axes_.end()) return it->second;
  if (name == "Mouse X") return mouse_x_axis_;
  if (name == "Mouse Y") return mouse_y_axis_;
  if (name == "Mouse ScrollWheel") return scroll_axis_;
  return 0;
}

// Skips the ramp: on the frame Up goes down, axis may read 0.06 while this reads 1. Names without
// keys give the same value as axis.
float Input::axis_raw(std::string_view name) const {
  if (auto it = overrides_.find(name); it != overrides_.end()) return it->second;
  for (const KeyAxis& a : key_axes_)
    if (a.name == name) return with_controller(name, key_target(a));
  return axis(name);
}

bool Input::button(std::string_view name) const {
  // Uses find, so asking for an unknown name returns false without adding an entry.
  auto it = buttons_.find(name);
  return it != buttons_.end() && it->second;
}
bool Input::button_down(std::string_view name) const {
  auto it = buttons_down_.find(name);
  return it != buttons_down_.end() && it->second;
}
bool Input::button_up(std::string_view name) const {
  auto it = buttons_up_.find(name);
  return it != buttons_up_.end() && it->second;
}

namespace {
Input& cur() { return Runtime::current().input(); }
}  // namespace

bool Input::get_key(Key k) { return cur().key(k); }
bool Input::get_key_down(Key k) { return cur().key_down(k); }
bool Input::get_key_up(Key k) { return cur().key_up(k); }
float Input::get_axis(std::string_view name) { return cur().axis(name); }
float Input::get_axis_raw(std::string_view name) { return cur().axis_raw(name); }
bool Input::get_button(std::string_view name) { return cur().button(name); }
bool Input::get_button_down(std::string_view name) { return cur().button_down(name); }
bool Input::get_button_up(std::string_view name) { return cur().button_up(name); }
bool Input::get_mouse_button(int b) { return cur().mouse_button(b); }
bool Input::get_mouse_button_down(int b) { return cur().mouse_button_down(b); }
Vec3 Input::mouse_position() { return cur().mouse_pos(); }
int Input::touch_count() { return static_cast<int>(cur().touches().size()); }
// An index out of range throws std::out_of_range; a negative one does too, as the cast makes it
// huge.
Touch Input::get_touch(int i) { return cur().touches().at(static_cast<size_t>(i)); }

}  // namespace engine
