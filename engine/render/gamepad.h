#pragma once
// Game controllers, through SDL's game-controller API (every pad SDL knows is laid out as an
// Xbox pad). The window feeds them into the same input the keyboard drives, so every driver
// of a vehicle gets them without knowing about controllers:
//   left stick across      -> axis "Horizontal" (steering)
//   right / left trigger   -> axis "Vertical" forward / back (throttle, brake and reverse);
//   left stick up / down   -> the same, whichever of the two is pushed further
//   A                      -> button "Jump" (the handbrake)
//   Start, Back            -> the Escape key (pause in a level, back in the menu)
#include <map>

union SDL_Event;

namespace engine {

class Input;

// One moment of a pad, in SDL's units turned to -1...1 (sticks) and 0...1 (triggers).
struct ControllerState {
  float left_x = 0, left_y = 0;  // y is + downward, as SDL reports it
  float left_trigger = 0, right_trigger = 0;
  bool a = false, start = false, back = false;
};

// Stick and trigger travel closer to rest than this counts as rest (worn pads drift); the rest
// of the travel is stretched over 0...1.
inline constexpr float kControllerDeadZone = 0.2f;
float controller_dead_zone(float value);

// Writes a pad's state into the input. `escape_before` is whether this pad held Escape at the
// last call: the key is only written on a change, so the keyboard's Escape is left alone.
void apply_controller(const ControllerState& state, bool escape_before, Input& input);

// The controls of the pads that a full-screen view (an ad) has taken. A control that leaves
// rest while the view takes presses is the view's until it comes back to rest, and the game
// reads it at rest meanwhile; one held from before goes on reaching the game, so letting go of
// it during the view is seen. Keys, mouse buttons and fingers follow the same rule.
struct TakenControls {
  bool left_x = false, left_y = false, left_trigger = false, right_trigger = false;
  bool a = false, escape = false;  // escape: Start or Back
};
// `now` with the taken controls at rest; `before` is the pads' state at the last call.
ControllerState without_taken(const ControllerState& now, const ControllerState& before,
                              bool taking_presses, TakenControls& taken);

class Gamepads {
 public:
  // Starts SDL's controller subsystem; without one (no driver) there are simply no pads.
  Gamepads();
  ~Gamepads();
  Gamepads(const Gamepads&) = delete;
  Gamepads& operator=(const Gamepads&) = delete;

  // Opens and closes pads as they come and go; true for a controller event.
  bool handle(const SDL_Event& event);
  // The pads as they are now, into the input (all pads together: the one pushed furthest wins).
  // `taking_presses`: a full-screen view has the screen and takes what leaves rest meanwhile.
  void feed(Input& input, bool taking_presses = false);
  int count() const { return static_cast<int>(pads_.size()); }

 private:
  bool started_ = false;
  std::map<int, void*> pads_;  // SDL_GameController* by joystick instance id
  bool escape_held_ = false;
  ControllerState last_;  // all pads together at the last feed, before anything was taken
  TakenControls taken_;
};

}  // namespace engine
