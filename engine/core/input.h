#pragma once
// Input state read by game code: keys (down this frame / held / up this frame), named axes and
// buttons, the mouse and touches. A source (SDL events, a scenario script, a test, the
// autopilot) feeds raw state between frames; the runtime's input phase turns it into this
// frame's state.
//
// The axes "Vertical" and "Horizontal" and the button "Jump" gather every way a player drives,
// so each driver reads one value whatever the device:
//   - keys (arrows and WASD; Space holds "Jump"), moving the axis at 3 units a second;
//   - on-screen controls held by a finger or the mouse, which count as keys (same ramp);
//   - a game controller's stick and triggers, read as they are (analog), and its buttons.
// An axis reads whichever of the keys' ramp and the controller is further from 0; a scripted
// axis value overrides both. A button is held while any source holds it.
#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"

namespace engine {

enum class Key {
  None, Escape, Space, Return, Left, Right, Up, Down, Backspace, Tab, LeftShift, F1, F2, F11,
  A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
  Num0, Num1, Num2, Num3, Num4, Num5, Num6, Num7, Num8, Num9,
  Count
};

// "Escape", "Space", "Return", "Left", ..., "A"..."Z", "0"..."9".
std::optional<Key> key_from_name(std::string_view name);
std::string_view key_name(Key key);

enum class TouchPhase { Began, Moved, Stationary, Ended };
struct Touch {
  int id = 0;
  float x = 0, y = 0;  // pixels, origin bottom-left
  float dx = 0, dy = 0;
  TouchPhase phase = TouchPhase::Began;
};

// Everything sources have written since the last input phase, taken as a whole so a recording
// can keep it for each frame and a replay can put it back exactly (app/replay). What the
// runtime works out from it (held keys, the keys' ramp, on-screen controls) is not in it.
struct InputSources {
  static constexpr size_t kKeys = static_cast<size_t>(Key::Count);
  std::array<bool, kKeys> keys{};     // held now
  std::array<bool, kKeys> pressed{};  // went down since the last frame
  std::map<std::string, float, std::less<>> axis_overrides, controller_axes;
  std::map<std::string, bool, std::less<>> buttons, controller_buttons;
  float mouse_dx = 0, mouse_dy = 0, scroll = 0;
  Vec3 mouse_position;
  std::array<bool, 3> mouse_buttons{}, mouse_pressed{};
  std::vector<Touch> touches;
};

class Input {
 public:
  // --- what game code reads (through the current runtime) ---
  static bool get_key(Key k);
  static bool get_key_down(Key k);
  static bool get_key_up(Key k);
  static float get_axis(std::string_view name);
  static float get_axis_raw(std::string_view name);
  static bool get_button(std::string_view name);
  static bool get_button_down(std::string_view name);
  static bool get_button_up(std::string_view name);
  static bool get_mouse_button(int b);
  static bool get_mouse_button_down(int b);
  static Vec3 mouse_position();
  static int touch_count();
  static Touch get_touch(int i);

  // --- what sources write, between frames ---
  void set_key(Key k, bool held);
  void set_button(std::string_view name, bool held);
  // Holds an axis at exactly this value until cleared (scripts, autopilot).
  void set_axis_override(std::string_view name, float value);
  void clear_axis_override(std::string_view name);
  void add_mouse_motion(float dx, float dy) { mouse_dx_ += dx, mouse_dy_ += dy; }
  void add_scroll(float amount) { scroll_ += amount; }
  void set_mouse_position(float x, float y) { mouse_pos_ = {x, y, 0}; }
  void set_mouse_button(int b, bool held);
  // Lets go of every key and mouse button held: the window lost the player's attention, and
  // their releases will go elsewhere. A press not yet seen by a frame still shows once.
  void release_keys_and_mouse();
  void set_touches(std::vector<Touch> touches) { touches_ = std::move(touches); }
  // A game controller's position of an axis (-1...1, dead zone already taken out) and its
  // buttons, as it is now.
  void set_controller_axis(std::string_view name, float value);
  void set_controller_button(std::string_view name, bool held);
  // On-screen controls: the direction (-1...1) the held controls push an axis, and the buttons
  // they hold.
  void set_screen_axis(std::string_view name, float target);
  void set_screen_button(std::string_view name, bool held);

  InputSources sources() const;
  void set_sources(const InputSources& s);

  // Runtime's input phase: latch this frame's transitions and move the smoothed axes.
  void begin_frame(float unscaled_dt);

  // Instance accessors behind the static ones.
  bool key(Key k) const { return held_[idx(k)]; }
  bool key_down(Key k) const { return down_[idx(k)]; }
  bool key_up(Key k) const { return up_[idx(k)]; }
  float axis(std::string_view name) const;
  float axis_raw(std::string_view name) const;
  // Whether a source holds this axis at a scripted value (set_axis_override).
  bool axis_overridden(std::string_view name) const {
    return overrides_.find(name) != overrides_.end();
  }
  bool button(std::string_view name) const;
  bool button_down(std::string_view name) const;
  bool button_up(std::string_view name) const;
  bool mouse_button(int b) const { return b >= 0 && b < 3 && mouse_held_[b]; }
  bool mouse_button_down(int b) const { return b >= 0 && b < 3 && mouse_down_[b]; }
  Vec3 mouse_pos() const { return mouse_pos_; }
  const std::vector<Touch>& touches() const { return touches_; }

 private:
  static size_t idx(Key k) { return static_cast<size_t>(k); }
  struct KeyAxis {
    std::string name;
    std::vector<Key> positive, negative;
    float value = 0;
  };
  // -1...+1 from the axis's keys and on-screen controls held this frame.
  float key_target(const KeyAxis& a) const;
  // The further from 0 of the keys' value and the controller's.
  float with_controller(std::string_view name, float key_value) const;
  static constexpr size_t kKeys = static_cast<size_t>(Key::Count);
  std::array<bool, kKeys> raw_{}, held_{}, down_{}, up_{};
  // Pressed since the last frame: a press and release that both fall between two frames
  // (a quick click or tap) still shows as held for one frame.
  std::array<bool, kKeys> pressed_{};
  std::vector<KeyAxis> key_axes_ = {
      {"Vertical", {Key::Up, Key::W}, {Key::Down, Key::S}},
      {"Horizontal", {Key::Right, Key::D}, {Key::Left, Key::A}},
  };
  std::map<std::string, float, std::less<>> overrides_;
  std::map<std::string, bool, std::less<>> raw_buttons_, buttons_, buttons_down_, buttons_up_;
  std::map<std::string, float, std::less<>> controller_axes_, screen_axes_, screen_targets_;
  std::map<std::string, bool, std::less<>> controller_buttons_, screen_buttons_;
  float mouse_dx_ = 0, mouse_dy_ = 0, scroll_ = 0;
  float mouse_x_axis_ = 0, mouse_y_axis_ = 0, scroll_axis_ = 0;
  Vec3 mouse_pos_;
  std::array<bool, 3> mouse_raw_{}, mouse_held_{}, mouse_down_{}, mouse_pressed_{};
  std::vector<Touch> touches_;
};

}  // namespace engine
