// The window's event pump: SDL events become the runtime's input and app pause; the window's
// renderer draws the runtime's frames. Runs through SDL's offscreen driver (no display needed).
#include "engine/render/window.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include "test_scene.h"

namespace engine::test {
namespace {

// SDL copies the event into its queue, so passing a local is fine. SDL_PushEvent returns 1 only
// when the event was queued; 0 means a filter dropped it. A failed ASSERT here leaves this helper,
// not the calling test.
void push(SDL_Event e) {
  ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
}

// Only the keycode and state are filled in. The scancode stays zero, so the tests rely on the
// window mapping keys by keycode.
SDL_Event key(Uint32 type, SDL_Keycode k) {
  SDL_Event e{};
  e.type = type;
  e.key.keysym.sym = k;
  e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
  return e;
}

SDL_Event window_event(Uint8 what) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = what;
  return e;
}

// Keeps the calls in order, so a test can check how many there were as well as the last state.
struct Pauses : Component {
  std::vector<bool> heard;
  void on_application_pause(bool p) override { heard.push_back(p); }
};

TEST(WindowEvents, KeysMouseAndTouchesReachTheInput) {
  Runtime rt;
  Window window(rt, {.width = 640, .height = 360, .vsync = false});
  EXPECT_EQ(window.width(), 640);
  EXPECT_EQ(window.height(), 360);

  push(key(SDL_KEYDOWN, SDLK_w));
  push(key(SDL_KEYDOWN, SDLK_SPACE));
  SDL_Event motion{};
  motion.type = SDL_MOUSEMOTION;
  motion.motion.x = 100;
  motion.motion.y = 30;  // from the top
  motion.motion.xrel = 5;
  // SDL counts y downwards, so a negative yrel is a move up and the "Mouse Y" axis must turn its
  // sign.
  motion.motion.yrel = -3;
  push(motion);
  SDL_Event click{};
  click.type = SDL_MOUSEBUTTONDOWN;
  click.button.button = SDL_BUTTON_LEFT;
  click.button.x = 100;
  click.button.y = 30;
  push(click);
  SDL_Event finger{};
  finger.type = SDL_FINGERDOWN;
  finger.tfinger.fingerId = 7;
  finger.tfinger.x = 0.25f;
  finger.tfinger.y = 0.25f;
  push(finger);
  ASSERT_TRUE(window.pump_events());
  // Pumping only hands the events over; the checks on this frame's presses come after the runtime
  // has run a frame with them.
  rt.frame();

  Input& in = rt.input();
  EXPECT_TRUE(in.key_down(Key::W));
  EXPECT_TRUE(in.key(Key::Space));
  EXPECT_GT(in.axis("Vertical"), 0.0f);
  EXPECT_EQ(in.mouse_pos().x, 100);
  // 360 - 30 = 330 after the flip of the y axis.
  EXPECT_EQ(in.mouse_pos().y, 330);  // origin bottom-left
  EXPECT_TRUE(in.mouse_button_down(0));
  EXPECT_GT(in.axis("Mouse Y"), 0.0f);  // moving up is positive
  ASSERT_EQ(in.touches().size(), 1u);
  // SDL gives finger positions as fractions of the window from the top-left: 0.25 * 640 = 160, and
  // (1 - 0.25) * 360 = 270 measured from the bottom.
  EXPECT_FLOAT_EQ(in.touches()[0].x, 160);
  EXPECT_FLOAT_EQ(in.touches()[0].y, 270);
  EXPECT_EQ(in.touches()[0].phase, TouchPhase::Began);

  // Next pump: the finger is held still, then lifted.
  ASSERT_TRUE(window.pump_events());
  rt.frame();
  ASSERT_EQ(in.touches().size(), 1u);
  EXPECT_EQ(in.touches()[0].phase, TouchPhase::Stationary);
  finger.type = SDL_FINGERUP;
  push(finger);
  push(key(SDL_KEYUP, SDLK_w));
  ASSERT_TRUE(window.pump_events());
  rt.frame();
  ASSERT_EQ(in.touches().size(), 1u);
  EXPECT_EQ(in.touches()[0].phase, TouchPhase::Ended);
  EXPECT_TRUE(in.key_up(Key::W));
  // An ended touch is reported for one frame and dropped by the next pump, before another frame
  // runs.
  ASSERT_TRUE(window.pump_events());
  EXPECT_TRUE(in.touches().empty());
}

// Lost focus and minimising are two separate reasons to pause, and the app runs again only when
// neither holds. The pause is visible straight after the pump, with no frame in between.
TEST(WindowEvents, FocusAndMinimisePauseTheAppAndCloseEndsThePump) {
  Runtime rt;
  Window window(rt, {.width = 640, .height = 360, .vsync = false});
  GameObject* o = rt.create_object("Listener");
  auto* p = o->add_component<Pauses>();

  push(window_event(SDL_WINDOWEVENT_FOCUS_LOST));
  ASSERT_TRUE(window.pump_events());
  EXPECT_TRUE(rt.app_paused());
  push(window_event(SDL_WINDOWEVENT_MINIMIZED));
  // Focus comes back while the window is still minimised, so one reason to pause remains.
  push(window_event(SDL_WINDOWEVENT_FOCUS_GAINED));
  ASSERT_TRUE(window.pump_events());
  EXPECT_TRUE(rt.app_paused()) << "still minimised";
  push(window_event(SDL_WINDOWEVENT_RESTORED));
  ASSERT_TRUE(window.pump_events());
  EXPECT_FALSE(rt.app_paused());
  // Four window events but two calls: losing focus pauses, the minimise and the regained focus
  // change nothing, and the restore resumes.
  EXPECT_EQ(p->heard, (std::vector<bool>{true, false}));  // one call per real change

  push(window_event(SDL_WINDOWEVENT_CLOSE));
  EXPECT_FALSE(window.pump_events());
}

// A window hidden after it was shown (a browser tab put in the background) pauses like a
// minimised one, and goes on when shown again.
TEST(WindowEvents, HidingAShownWindowPausesTheApp) {
  Runtime rt;
  Window window(rt, {.width = 640, .height = 360, .vsync = false});
  ASSERT_TRUE(window.pump_events());  // the window's own notices of its opening (shown)
  EXPECT_FALSE(rt.app_paused());
  push(window_event(SDL_WINDOWEVENT_HIDDEN));
  ASSERT_TRUE(window.pump_events());
  EXPECT_TRUE(rt.app_paused());
  push(window_event(SDL_WINDOWEVENT_SHOWN));
  ASSERT_TRUE(window.pump_events());
  EXPECT_FALSE(rt.app_paused());
}

SDL_Event mouse(Uint32 type) {
  SDL_Event e{};
  e.type = type;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
  e.button.x = 100;
  e.button.y = 30;
  return e;
}

SDL_Event finger(Uint32 type, SDL_FingerID id) {
  SDL_Event e{};
  e.type = type;
  e.tfinger.fingerId = id;
  e.tfinger.x = 0.5f;
  e.tfinger.y = 0.5f;
  return e;
}

// W, the left mouse button and a finger held, as a frame has seen them.
void hold_everything(Window& window, Runtime& rt) {
  push(key(SDL_KEYDOWN, SDLK_w));
  push(mouse(SDL_MOUSEBUTTONDOWN));
  push(finger(SDL_FINGERDOWN, 7));
  ASSERT_TRUE(window.pump_events());
  rt.frame();
  ASSERT_TRUE(rt.input().key(Key::W));
  ASSERT_TRUE(rt.input().mouse_button(0));
  ASSERT_EQ(rt.input().touches().size(), 1u);
}

// A filter (a full-screen ad, the editor's panels) keeps presses from the game, not releases:
// what the game held before it took the screen comes up for the game.
TEST(WindowEvents, AFilterKeepsPressesFromTheGameButNeverReleases) {
  Runtime rt;
  Window window(rt, {.width = 640, .height = 360, .vsync = false});
  hold_everything(window, rt);
  window.set_event_filter([](const SDL_Event&) { return true; });
  push(key(SDL_KEYUP, SDLK_w));
  push(mouse(SDL_MOUSEBUTTONUP));
  push(finger(SDL_FINGERUP, 7));
  push(key(SDL_KEYDOWN, SDLK_a));
  push(finger(SDL_FINGERDOWN, 8));
  ASSERT_TRUE(window.pump_events());
  rt.frame();
  Input& in = rt.input();
  EXPECT_TRUE(in.key_up(Key::W));
  EXPECT_FALSE(in.mouse_button(0));
  ASSERT_EQ(in.touches().size(), 1u);
  EXPECT_EQ(in.touches()[0].phase, TouchPhase::Ended);
  EXPECT_FALSE(in.key(Key::A)) << "the press went to the filter";

  // The finger pressed behind the filter stays out of the game after it, moving and lifting.
  window.set_event_filter(nullptr);
  push(finger(SDL_FINGERMOTION, 8));
  ASSERT_TRUE(window.pump_events());
  rt.frame();
  EXPECT_TRUE(in.touches().empty());
  push(finger(SDL_FINGERUP, 8));
  ASSERT_TRUE(window.pump_events());
  rt.frame();
  EXPECT_TRUE(in.touches().empty());
}

// Switching away lets go of everything held: the releases would go to another window.
TEST(WindowEvents, SwitchingAwayLetsGoOfEveryKeyButtonAndFinger) {
  struct Case {
    const char* what;
    Uint8 away, back;
  };
  const Case cases[] = {
      {"focus lost", SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT_FOCUS_GAINED},
      {"minimised", SDL_WINDOWEVENT_MINIMIZED, SDL_WINDOWEVENT_RESTORED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Runtime rt;
    Window window(rt, {.width = 640, .height = 360, .vsync = false});
    hold_everything(window, rt);
    push(window_event(c.away));
    ASSERT_TRUE(window.pump_events());
    EXPECT_TRUE(rt.app_paused());
    push(window_event(c.back));
    // The finger still on the glass after the return is no touch of the game's.
    push(finger(SDL_FINGERMOTION, 7));
    ASSERT_TRUE(window.pump_events());
    ASSERT_FALSE(rt.app_paused());
    rt.frame();
    Input& in = rt.input();
    EXPECT_TRUE(in.key_up(Key::W));
    EXPECT_FALSE(in.mouse_button(0));
    EXPECT_TRUE(in.touches().empty());
    EXPECT_EQ(in.axis_raw("Vertical"), 0.0f);
  }
}

TEST(WindowEvents, TheWindowDrawsEachFrameThroughItsRenderer) {
  Runtime rt;
  Window window(rt, {.width = 640, .height = 360, .vsync = true});
  TestScene scene(rt);
  // As a system of the runtime the renderer does its drawing inside rt.frame(), so present() has
  // to come after it to show that frame.
  rt.add_system(&window.renderer());
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(window.pump_events());
    rt.frame();
    window.present();
  }
  EXPECT_EQ(window.renderer().stats().views, 1);
  EXPECT_GT(window.renderer().stats().draw_calls, 2);
  EXPECT_EQ(window.renderer().window_camera(), scene.camera);
  EXPECT_FALSE(Window::display_available());  // the offscreen driver is no display
}

// How a pad's sticks, triggers and buttons read as the game's axes and keys.
TEST(GameControllers, SticksTriggersAndButtonsDriveTheGamesAxes) {
  struct Case {
    const char* what;
    ControllerState pad;
    float horizontal, vertical;
  };
  // The rows fit a dead zone of 0.2 with the rest of the travel stretched to the full range: 0.6
  // reads as (0.6 - 0.2) / (1 - 0.2) = 0.5. In the last row the stick asks for 0.5 forward and the
  // trigger for 1 backward, so the larger one decides. A pad's stick y is negative when pushed up.
  const Case cases[] = {
      {"at rest", {}, 0, 0},
      {"drift inside the dead zone is rest", {.left_x = 0.15f, .left_y = -0.1f}, 0, 0},
      {"full left steer", {.left_x = -1.0f}, -1, 0},
      {"half travel past the dead zone", {.left_x = 0.6f}, 0.5f, 0},
      {"right trigger is throttle", {.right_trigger = 1.0f}, 0, 1},
      {"left trigger brakes and reverses", {.left_trigger = 1.0f}, 0, -1},
      {"stick up drives forward", {.left_y = -1.0f}, 0, 1},
      {"the trigger pushed further wins over the stick",
       {.left_y = -0.6f, .left_trigger = 1.0f}, 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh Input for each row keeps one pad state from leaking into the next. The axis must
    // reach its value within a single frame, without ramping up.
    Input in;
    apply_controller(c.pad, false, in);
    in.begin_frame(1.0f / 60.0f);
    EXPECT_NEAR(in.axis("Horizontal"), c.horizontal, 1e-5);
    EXPECT_NEAR(in.axis("Vertical"), c.vertical, 1e-5);
  }

  Input in;
  // The second argument tells whether the pad was holding Start before this call. The caller has
  // to remember that, because Input alone cannot tell a pad's Escape from the keyboard's.
  apply_controller({.a = true, .start = true}, false, in);
  in.begin_frame(1.0f / 60.0f);
  EXPECT_TRUE(in.button("Jump"));
  EXPECT_TRUE(in.key_down(Key::Escape));
  // The keyboard's Escape is not released by a pad that did not hold it.
  in.set_key(Key::Escape, true);
  apply_controller({}, false, in);
  in.begin_frame(1.0f / 60.0f);
  EXPECT_TRUE(in.key(Key::Escape));
  apply_controller({}, true, in);  // the pad lets go of its Start
  in.begin_frame(1.0f / 60.0f);
  EXPECT_FALSE(in.key(Key::Escape));
  EXPECT_FALSE(in.button("Jump"));
}

// A full-screen view takes what leaves rest while it has the screen; what the game held before
// still comes up for the game. Each case runs its steps in order from a pad at rest.
TEST(GameControllers, AViewTakesWhatLeavesRestAndLetsGoOfWhatTheGameHeld) {
  struct Step {
    ControllerState pad;
    bool taking;
    ControllerState game;  // what the game is given
  };
  struct Case {
    const char* what;
    std::vector<Step> steps;
  };
  const ControllerState rest{};
  const Case cases[] = {
      {"a trigger held into the view and let go in it is let go for the game",
       {{{.right_trigger = 1}, false, {.right_trigger = 1}},
        {{.right_trigger = 1}, true, {.right_trigger = 1}},
        {rest, true, rest}}},
      {"Start pressed during the view never reaches the game, even held after it",
       {{{.start = true}, true, rest}, {{.start = true}, false, rest}, {rest, false, rest},
        {{.start = true}, false, {.start = true}}}},
      {"a stick pushed during the view is the view's until it comes back to rest",
       {{{.left_x = -1}, true, rest}, {{.left_x = -0.5f}, false, rest},
        {{.left_x = 0.1f}, false, {.left_x = 0.1f}}, {{.left_x = -1}, false, {.left_x = -1}}}},
      {"a button let go and pressed again during the view is taken the second time",
       {{{.a = true}, false, {.a = true}}, {rest, true, rest}, {{.a = true}, true, rest},
        {{.a = true}, false, rest}}},
      {"with no view nothing is taken",
       {{{.left_y = -1, .a = true}, false, {.left_y = -1, .a = true}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TakenControls taken;
    ControllerState before;
    for (size_t i = 0; i < c.steps.size(); ++i) {
      SCOPED_TRACE("step " + std::to_string(i));
      const Step& s = c.steps[i];
      const ControllerState got = without_taken(s.pad, before, s.taking, taken);
      before = s.pad;
      EXPECT_FLOAT_EQ(got.left_x, s.game.left_x);
      EXPECT_FLOAT_EQ(got.left_y, s.game.left_y);
      EXPECT_FLOAT_EQ(got.right_trigger, s.game.right_trigger);
      EXPECT_EQ(got.a, s.game.a);
      EXPECT_EQ(got.start || got.back, s.game.start || s.game.back);
    }
  }
}

// A pad plugged in reaches the game through the window: SDL's virtual pad stands in for one.
TEST(GameControllers, APluggedInPadDrivesThroughTheWindow) {
  // The offscreen window never has the focus, and SDL drops pad input of an unfocused app.
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  Runtime rt;
  Window window(rt, {.width = 640, .height = 360, .vsync = false});
  SDL_VirtualJoystickDesc desc{};
  desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
  desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
  desc.naxes = SDL_CONTROLLER_AXIS_MAX;
  desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
  desc.name = "Test pad";
  const int device = SDL_JoystickAttachVirtualEx(&desc);
  ASSERT_GE(device, 0) << SDL_GetError();
  ASSERT_TRUE(SDL_IsGameController(device)) << "no controller layout for the virtual pad";
  ASSERT_TRUE(window.pump_events());
  ASSERT_EQ(window.gamepads().count(), 1);

  SDL_Joystick* joystick = SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(device));
  ASSERT_NE(joystick, nullptr);
  SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_LEFTX, -32768);
  SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
  SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_A, 1);
  SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_START, 1);
  SDL_JoystickUpdate();
  ASSERT_TRUE(window.pump_events());
  rt.frame();
  EXPECT_FLOAT_EQ(rt.input().axis("Horizontal"), -1.0f);
  EXPECT_FLOAT_EQ(rt.input().axis("Vertical"), 1.0f);
  EXPECT_TRUE(rt.input().button("Jump"));
  EXPECT_TRUE(rt.input().key_down(Key::Escape));

  // A filter that takes the pad's events (a full-screen ad): the trigger held before is let go
  // for the game, Start pressed again during it never reaches the game.
  SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_START, 0);
  SDL_JoystickUpdate();
  ASSERT_TRUE(window.pump_events());
  rt.frame();
  window.set_event_filter([](const SDL_Event&) { return true; });
  SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, -32768);  // at rest
  SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_START, 1);
  SDL_JoystickUpdate();
  ASSERT_TRUE(window.pump_events());
  window.set_event_filter(nullptr);
  rt.frame();
  EXPECT_FLOAT_EQ(rt.input().axis("Vertical"), 0.0f) << "the held trigger was let go";
  EXPECT_FALSE(rt.input().key(Key::Escape)) << "Start went to the filter";

  SDL_JoystickDetachVirtual(device);
  ASSERT_TRUE(window.pump_events());
  rt.frame();
  EXPECT_EQ(window.gamepads().count(), 0);
  EXPECT_FLOAT_EQ(rt.input().axis("Horizontal"), 0.0f) << "an unplugged pad lets go";
  EXPECT_FALSE(rt.input().key(Key::Escape));
}

}  // namespace
}  // namespace engine::test
