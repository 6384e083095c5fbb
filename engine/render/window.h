#pragma once
// The game window: SDL2 with an OpenGL 3.3 core context (GLES 3.0 where that is all there is),
// landscape and resizable, F11 toggles full screen. Its events feed the runtime's input (keys,
// mouse, touches, wheel, game controllers) and app pause (focus lost or minimised, which also
// lets go of every key, mouse button and finger held), and it owns
// the Renderer that
// draws into it; add that renderer to the runtime's systems (runtime.add_system(
// &window.renderer())) for the runtime's frames to draw into the window:
//
//   Window window(rt, {});
//   rt.add_system(&window.renderer());
//   while (window.pump_events() && !rt.quit_requested()) { rt.frame(); window.present(); }
//   OffscreenContext is the same without a window: a hidden GL context through
// SDL's offscreen driver (an EGL pbuffer), so tests and headless captures need no X server.
#include <functional>
#include <memory>
#include <string>

#include "engine/core/runtime.h"
#include "engine/render/gamepad.h"
#include "engine/render/renderer.h"

union SDL_Event;
struct SDL_Window;

namespace engine {

namespace render_detail {
class GlContext;
}

class Window {
 public:
  struct Options {
    int width = 1280, height = 720;
    bool fullscreen = false;
    bool vsync = true;
    std::string title = "Pillion";
  };

  // True when SDL can open a real window here (a display, and no offscreen or dummy driver
  // asked for through SDL_VIDEODRIVER).
  static bool display_available();
  // Asks Mesa's drivers to run the GL calls on a driver thread of their own (`mesa_glthread`),
  // unless the environment says otherwise already: the window's thread then only queues them.
  // Every window asks when it opens; a program that starts threads of its own asks before
  // them, since changing the environment while another thread reads it is not safe.
  static void ask_for_driver_thread();

  // Throws std::runtime_error with the reason (no display, no OpenGL 3.3 driver, ...).
  Window(Runtime& runtime, Options options);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // Handles pending events; false once the window was asked to close.
  bool pump_events();
  // Shows the drawn frame, paced to the display when vsync is asked for.
  void present();
  // Keeps a copy of the next presented frame as it appears in the window, editor panels and
  // all (screenshots of the whole window, tests).
  void capture_next_frame() { capture_requested_ = true; }
  const Pixels& captured_frame() const { return captured_; }

  Renderer& renderer() { return *renderer_; }
  int width() const { return width_; }  // drawable pixels
  int height() const { return height_; }
  bool fullscreen() const { return fullscreen_; }
  void set_fullscreen(bool on);
  // The window's size in window coordinates while it is not full screen (what to open with
  // next time).
  int windowed_width() const { return windowed_width_; }
  int windowed_height() const { return windowed_height_; }
  Gamepads& gamepads() { return *gamepads_; }

  // For the editor's ImGui and the full-screen ad: the SDL window and GL context, and a filter
  // that sees every event first and returns true for the ones it keeps from the game. It can
  // keep presses only: a key, mouse button or finger that comes up reaches the game whatever
  // the filter says, so nothing the game holds stays held behind an ad or a panel.
  SDL_Window* sdl_window() const;
  void* gl_context() const;
  void set_event_filter(std::function<bool(const SDL_Event&)> filter) {
    filter_ = std::move(filter);
  }

 private:
  void update_size();
  void update_pause();
  // The player switched away (focus lost, minimised, sent to the background): every key,
  // mouse button and finger held is let go for the game.
  void release_held_input();

  Runtime& runtime_;
  Options options_;
  std::unique_ptr<render_detail::GlContext> context_;
  std::unique_ptr<Renderer> renderer_;
  std::function<bool(const SDL_Event&)> filter_;
  int width_ = 0, height_ = 0;
  int windowed_width_ = 0, windowed_height_ = 0;
  std::unique_ptr<Gamepads> gamepads_;
  float pixel_scale_ = 1.0f;  // drawable pixels per window coordinate (HiDPI)
  bool fullscreen_ = false;
  bool focused_ = true, minimized_ = false, hidden_ = false, shown_ = false;
  bool capture_requested_ = false;
  Pixels captured_;
  struct Pacing;
  std::unique_ptr<Pacing> pacing_;
  struct Touches;
  std::unique_ptr<Touches> touches_;
};

class OffscreenContext {
 public:
  // Throws std::runtime_error when no GL context can be made.
  explicit OffscreenContext(Runtime& runtime);
  ~OffscreenContext();
  OffscreenContext(const OffscreenContext&) = delete;
  OffscreenContext& operator=(const OffscreenContext&) = delete;

  Renderer& renderer() { return *renderer_; }
  void make_current();
  Runtime& runtime() const { return runtime_; }

 private:
  Runtime& runtime_;
  std::unique_ptr<render_detail::GlContext> context_;
  std::unique_ptr<Renderer> renderer_;
};

}  // namespace engine
