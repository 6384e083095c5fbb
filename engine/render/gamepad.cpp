/*
 * Turns the state of all open SDL controllers into the game's input. handle() opens and closes
 * pads as their events arrive; feed() polls the open ones, merges them into one ControllerState,
 * puts the controls taken by a full-screen view at rest and passes what is left to
 * apply_controller(). Both the taking rule and the Escape key depend on changes between calls, so
 * feed() keeps the last raw state, the taken flags and the last Escape value.
 */
#include "engine/render/gamepad.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>

#include "engine/core/input.h"
#include "engine/core/log.h"

namespace engine {

float controller_dead_zone(float value) {
  const float magnitude = std::abs(value);
  if (magnitude <= kControllerDeadZone) return 0.0f;
  // The output starts from 0 at the edge of the zone instead of jumping to 0.2: a value of 0.6
  // gives (0.6 - 0.2) / 0.8 = 0.5.
  const float stretched = std::min(1.0f, (magnitude - kControllerDeadZone) / (1.0f - kControllerDeadZone));
  return value < 0 ? -stretched : stretched;
}

void apply_controller(const ControllerState& s, bool escape_before, Input& input) {
  input.set_controller_axis("Horizontal", controller_dead_zone(s.left_x));
  const float triggers =
      controller_dead_zone(s.right_trigger) - controller_dead_zone(s.left_trigger);
  const float stick = -controller_dead_zone(s.left_y);
  // Two triggers pulled equally cancel to 0, which leaves the axis to the stick; on any other tie
  // the triggers win.
  input.set_controller_axis("Vertical", std::abs(triggers) >= std::abs(stick) ? triggers : stick);
  input.set_controller_button("Jump", s.a);
  const bool escape = s.start || s.back;
  if (escape != escape_before) input.set_key(Key::Escape, escape);
}

namespace {

// One control through the taking rule: true when it is the view's (read at rest by the game).
bool take(bool active, bool was_active, bool taking, bool& taken) {
  // Rest gives the control back whatever `taking` says, and a taken control stays taken after the
  // view has closed until it gets there.
  if (!active) return taken = false;
  if (taking && !was_active) taken = true;
  return taken;
}

bool off_rest(float value) { return controller_dead_zone(value) != 0.0f; }

}  // namespace

ControllerState without_taken(const ControllerState& now, const ControllerState& before,
                              bool taking, TakenControls& taken) {
  ControllerState out = now;
  if (take(off_rest(now.left_x), off_rest(before.left_x), taking, taken.left_x)) out.left_x = 0;
  if (take(off_rest(now.left_y), off_rest(before.left_y), taking, taken.left_y)) out.left_y = 0;
  if (take(off_rest(now.left_trigger), off_rest(before.left_trigger), taking, taken.left_trigger))
    out.left_trigger = 0;
  if (take(off_rest(now.right_trigger), off_rest(before.right_trigger), taking,
           taken.right_trigger))
    out.right_trigger = 0;
  if (take(now.a, before.a, taking, taken.a)) out.a = false;
  // Start and Back count as one control: pressing Back while Start is held from before the view
  // takes nothing.
  if (take(now.start || now.back, before.start || before.back, taking, taken.escape))
    out.start = out.back = false;
  return out;
}

namespace {

float stick(SDL_GameController* pad, SDL_GameControllerAxis axis) {
  // SDL's axis runs from -32768 to 32767, so the lowest value would come out slightly below -1
  // without the max.
  return std::max(-1.0f, static_cast<float>(SDL_GameControllerGetAxis(pad, axis)) / 32767.0f);
}

// The one of the two further from rest.
float further(float a, float b) {
  return std::abs(b) > std::abs(a) ? b : a;
}

}  // namespace

Gamepads::Gamepads() {
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
    log::infof("Game controllers are not available: {}", SDL_GetError());
    return;
  }
  started_ = true;
  // Pads already plugged in arrive as SDL_CONTROLLERDEVICEADDED events on the first pump.
}

Gamepads::~Gamepads() {
  for (auto& [id, pad] : pads_) SDL_GameControllerClose(static_cast<SDL_GameController*>(pad));
  if (started_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

bool Gamepads::handle(const SDL_Event& e) {
  if (e.type == SDL_CONTROLLERDEVICEADDED) {
    // `which` is a device index in this event but an instance id in the removal event, so the
    // map's key is asked of the opened pad.
    if (SDL_GameController* pad = SDL_GameControllerOpen(e.cdevice.which)) {
      const int id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad));
      if (pads_.count(id)) {
        SDL_GameControllerClose(pad);  // the same pad reported twice holds one reference
      } else {
        pads_[id] = pad;
        const char* name = SDL_GameControllerName(pad);
        log::infof("Game controller connected: {}", name ? name : "unnamed");
      }
    }
    return true;
  }
  if (e.type == SDL_CONTROLLERDEVICEREMOVED) {
    if (auto it = pads_.find(e.cdevice.which); it != pads_.end()) {
      SDL_GameControllerClose(static_cast<SDL_GameController*>(it->second));
      pads_.erase(it);
      log::info("Game controller disconnected");
    }
    return true;
  }
  // Axis, button and remap events are only claimed here; their effect is read by polling in
  // feed(). The test relies on the order of SDL's event numbers.
  return e.type >= SDL_CONTROLLERAXISMOTION && e.type <= SDL_CONTROLLERDEVICEREMAPPED;
}

void Gamepads::feed(Input& input, bool taking_presses) {
  if (!started_) return;
  // Starts at rest and is written even with no pad open, so unplugging a pad in use releases its
  // axes and Escape.
  ControllerState all;
  for (auto& [id, p] : pads_) {
    auto* pad = static_cast<SDL_GameController*>(p);
    all.left_x = further(all.left_x, stick(pad, SDL_CONTROLLER_AXIS_LEFTX));
    all.left_y = further(all.left_y, stick(pad, SDL_CONTROLLER_AXIS_LEFTY));
    all.left_trigger = std::max(all.left_trigger, stick(pad, SDL_CONTROLLER_AXIS_TRIGGERLEFT));
    all.right_trigger = std::max(all.right_trigger, stick(pad, SDL_CONTROLLER_AXIS_TRIGGERRIGHT));
    all.a = all.a || SDL_GameControllerGetButton(pad, SDL_CONTROLLER_BUTTON_A);
    all.start = all.start || SDL_GameControllerGetButton(pad, SDL_CONTROLLER_BUTTON_START);
    all.back = all.back || SDL_GameControllerGetButton(pad, SDL_CONTROLLER_BUTTON_BACK);
  }
  const ControllerState game = without_taken(all, last_, taking_presses, taken_);
  // Stored on every feed, taking or not, so that a control already held when a view opens is known
  // to be held.
  last_ = all;
  apply_controller(game, escape_held_, input);
  escape_held_ = game.start || game.back;
}

}  // namespace engine
