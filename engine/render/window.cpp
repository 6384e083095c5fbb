#include "engine/render/window.h"

#include <SDL2/SDL.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <thread>
#include <vector>

#include "engine/core/log.h"
#include "engine/render/framebuffer.h"
#include "engine/render/gl.h"
#include "engine/render/gl_context.h"
#include "engine/render/software_renderer.h"

namespace engine {
namespace rd = render_detail;

namespace {

// Letters and digits are mapped by offset, so Key must keep A to Z and Num0 to Num9 consecutive:
// SDLK_c is 2 past SDLK_a and gives Key::A + 2. Keys without a mapping give nullopt and are
// ignored by pump_events().
std::optional<Key> key_of(SDL_Keycode k) {
  if (k >= SDLK_a && k <= SDLK_z) return static_cast<Key>(static_cast<int>(Key::A) + (k - SDLK_a));
  if (k >= SDLK_0 && k <= SDLK_9)
    return static_cast<Key>(static_cast<int>(Key::Num0) + (k - SDLK_0));
  switch (k) {
    case SDLK_ESCAPE:
    case SDLK_AC_BACK:  // a phone's back button reads as Escape, as mobile games expect
      return Key::Escape;
    case SDLK_SPACE:
      return Key::Space;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return Key::Return;
    case SDLK_LEFT:
      return Key::Left;
    case SDLK_RIGHT:
      return Key::Right;
    case SDLK_UP:
      return Key::Up;
    case SDLK_DOWN:
      return Key::Down;
    case SDLK_BACKSPACE:
      return Key::Backspace;
    case SDLK_TAB:
      return Key::Tab;
    case SDLK_LSHIFT:
      return Key::LeftShift;
    case SDLK_F1:
      return Key::F1;
    case SDLK_F2:
      return Key::F2;
    case SDLK_F11:
      return Key::F11;
    default:
      return std::nullopt;
  }
}

// SDL numbers the middle button before the right one, while Input gets right as 1 and middle as 2.
// Other buttons give -1 and are dropped.
int mouse_button_of(Uint8 b) {
  switch (b) {
    case SDL_BUTTON_LEFT:
      return 0;
    case SDL_BUTTON_RIGHT:
      return 1;
    case SDL_BUTTON_MIDDLE:
      return 2;
    default:
      return -1;
  }
}

}  // namespace

// Swap pacing: with vsync asked for, a driver whose swap does not wait (Xvfb, some compositors)
// is paced by sleeping to the display's refresh period instead.
struct Window::Pacing {
  using Clock = std::chrono::steady_clock;
  bool enabled = false;
  // 60 Hz, kept when the display does not report a refresh rate.
  std::chrono::nanoseconds period{16'666'667};
  // The clock's zero value means that no frame has been shown yet.
  Clock::time_point last{};
  int measured = 0;
  std::chrono::nanoseconds measured_total{0};
  // True once frames are paced by sleeping; nothing sets it back.
  bool software = false;
};

// Fingers down, by SDL finger id, in window pixels with the origin bottom-left.
struct Window::Touches {
  struct Finger {
    int id;
    float x, y, dx, dy;
    TouchPhase phase;
  };
  std::map<SDL_FingerID, Finger> fingers;
  // Counts up and is not reused, so a finger put down again gets a new id even if SDL repeats its
  // own.
  int next_id = 0;
};

bool Window::display_available() {
  if (SDL_WasInit(SDL_INIT_VIDEO)) {
    std::string d = rd::video_driver();
    return d != "offscreen" && d != "dummy";
  }
  if (const char* d = std::getenv("SDL_VIDEODRIVER")) {
    std::string drv = d;
    if (drv == "offscreen" || drv == "dummy") return false;
  }
  // On Linux a display is named in the environment (X11 or Wayland); elsewhere (the browser's
  // canvas) SDL's own answer is the whole story.
  if (std::string_view(SDL_GetPlatform()) == "Linux" && !std::getenv("DISPLAY") &&
      !std::getenv("WAYLAND_DISPLAY"))
    return false;
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
  std::string d = rd::video_driver();
  bool ok = d != "offscreen" && d != "dummy" && SDL_GetNumVideoDisplays() > 0;
  if (ok)
    rd::keep_checked_video();  // for the window that follows
  else
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  return ok;
}

// Under a software rasteriser the driver's vertex work (transforming, clipping and binning every
// triangle) was most of the main thread's frame. The picture is the same; other drivers do not
// read the variable, and a value the player set is kept.
void Window::ask_for_driver_thread() {
  if (!std::getenv("mesa_glthread")) setenv("mesa_glthread", "true", 0);
}

Window::Window(Runtime& runtime, Options options)
    : runtime_(runtime),
      options_(std::move(options)),
      pacing_(std::make_unique<Pacing>()),
      touches_(std::make_unique<Touches>()) {
  // The game is played in landscape.
  if (options_.height > options_.width) std::swap(options_.width, options_.height);
  SDL_SetHint(SDL_HINT_ORIENTATIONS, "LandscapeLeft LandscapeRight");
  ask_for_driver_thread();
  rd::acquire_video(false);
  try {
    rd::GlContext::Options o;
    o.title = options_.title;
    o.width = options_.width;
    o.height = options_.height;
    o.hidden = false;
    o.resizable = true;
    o.fullscreen = options_.fullscreen;
    context_ = std::make_unique<rd::GlContext>(o);
    fullscreen_ = options_.fullscreen;
    SDL_SetWindowMinimumSize(context_->window(), 640, 360);
    pacing_->enabled = options_.vsync;
    if (options_.vsync) {
      if (SDL_GL_SetSwapInterval(1) != 0) {
        log::infof("Vsync is not available ({}); frames are paced by the clock", SDL_GetError());
        pacing_->software = true;
      }
      SDL_DisplayMode mode;
      if (SDL_GetCurrentDisplayMode(SDL_GetWindowDisplayIndex(context_->window()), &mode) == 0 &&
          mode.refresh_rate > 0)
        pacing_->period = std::chrono::nanoseconds(1'000'000'000LL / mode.refresh_rate);
    } else {
      SDL_GL_SetSwapInterval(0);
    }
    // Asked before the renderer hands its shaders to the driver, which would have to finish
    // compiling them to answer.
    const char* gl_renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    renderer_ = std::make_unique<Renderer>(runtime_);
    if (gl_renderer && rd::is_software_renderer(gl_renderer)) {
      rd::use_software_settings(renderer_->settings());
      log::infof(
          "{} draws on the CPU: the window draws without multisampling, the scene at 0.6 of "
          "its size under a full-size UI, with shadows over the nearest 40 m",
          gl_renderer);
    }
  } catch (...) {
    renderer_.reset();
    context_.reset();
    rd::release_video();
    throw;
  }
  windowed_width_ = options_.width;
  windowed_height_ = options_.height;
  update_size();
  gamepads_ = std::make_unique<Gamepads>();
}

// The renderer leaves the runtime before it is destroyed, so the runtime keeps no pointer to it.
// The context is made current first because the renderer's GL objects are deleted in whichever
// context is current.
Window::~Window() {
  gamepads_.reset();
  runtime_.remove_system(renderer_.get());  // in case the owner left it in
  context_->make_current();
  renderer_.reset();
  context_.reset();
  rd::release_video();
}

SDL_Window* Window::sdl_window() const {
  return context_->window();
}
void* Window::gl_context() const {
  return context_->sdl_context();
}

void Window::update_size() {
  int w = 0, h = 0, ww = 0, wh = 0;
  // The drawable size is in pixels and the window size in SDL's own units; they differ on
  // high-density displays.
  SDL_GL_GetDrawableSize(context_->window(), &w, &h);
  SDL_GetWindowSize(context_->window(), &ww, &wh);
  width_ = w;
  height_ = h;
  // A 2560 pixel drawable in a 1280 unit window gives 2, which turns mouse coordinates into
  // pixels. A window without width keeps 1 to avoid dividing by zero.
  pixel_scale_ = ww > 0 ? static_cast<float>(w) / static_cast<float>(ww) : 1.0f;
  const Uint32 flags = SDL_GetWindowFlags(context_->window());
  // Only an ordinary window's size is remembered, so full screen, maximised and minimised sizes do
  // not overwrite it.
  if (!fullscreen_ && !(flags & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_MINIMIZED |
                                 SDL_WINDOW_MAXIMIZED)) &&
      ww > 0 && wh > 0) {
    windowed_width_ = ww;
    windowed_height_ = wh;
  }
  renderer_->set_output_size(w, h);
}

// Uses the desktop's own resolution, so the display mode does not change. On failure the old state
// stays as it was.
void Window::set_fullscreen(bool on) {
  if (SDL_SetWindowFullscreen(context_->window(), on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
    log::infof("Full screen cannot be changed: {}", SDL_GetError());
    return;
  }
  // Must come before update_size(), which reads it to decide whether to remember the windowed
  // size.
  fullscreen_ = on;
  update_size();
}

void Window::update_pause() {
  runtime_.set_app_paused(minimized_ || hidden_ || !focused_);
}

void Window::release_held_input() {
  runtime_.input().release_keys_and_mouse();
  // Fingers that vanish without lifting are cancelled touches: nothing they held is pressed.
  touches_->fingers.clear();
}

namespace {
bool is_release(const SDL_Event& e) {
  return e.type == SDL_KEYUP || e.type == SDL_MOUSEBUTTONUP || e.type == SDL_FINGERUP;
}
}  // namespace

bool Window::pump_events() {
  Input& input = runtime_.input();
  bool open = true;
  bool pads_taken = false;
  for (auto& [sdl_id, f] : touches_->fingers) {
    f.dx = f.dy = 0;
    if (f.phase == TouchPhase::Began || f.phase == TouchPhase::Moved)
      f.phase = TouchPhase::Stationary;
  }
  std::erase_if(touches_->fingers,
                [](const auto& kv) { return kv.second.phase == TouchPhase::Ended; });

  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    if (e.type == SDL_QUIT) open = false;
    // Events of another window (one closed earlier in this process) are not ours.
    if (e.type == SDL_WINDOWEVENT && e.window.windowID != 0 &&
        e.window.windowID != SDL_GetWindowID(context_->window()))
      continue;
    if (e.type == SDL_WINDOWEVENT) {
      switch (e.window.event) {
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          update_size();
          break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          // The player switched away: what they hold now is released in another window.
          focused_ = false;
          release_held_input();
          update_pause();
          break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
          focused_ = true;
          update_pause();
          break;
        case SDL_WINDOWEVENT_MINIMIZED:
          minimized_ = true;
          release_held_input();
          update_pause();
          break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
          minimized_ = false;
          update_pause();
          break;
        // A window hidden from sight after it was shown (the browser's tab put in the
        // background) pauses as a minimized one does. One made hidden (the tests' off-screen
        // windows) is told it is hidden too, and keeps going.
        case SDL_WINDOWEVENT_HIDDEN:
          hidden_ = shown_;
          if (hidden_) release_held_input();  // the keys' releases go to another tab
          update_pause();
          break;
        case SDL_WINDOWEVENT_SHOWN:
          shown_ = true;
          hidden_ = false;
          update_pause();
          break;
        case SDL_WINDOWEVENT_CLOSE:
          open = false;
          break;
        default:
          break;
      }
    }
    if (e.type == SDL_APP_WILLENTERBACKGROUND) {
      minimized_ = true;
      release_held_input();
      update_pause();
    } else if (e.type == SDL_APP_DIDENTERFOREGROUND) {
      minimized_ = false;
      update_pause();
    }
    if (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_F11 && !e.key.repeat)
      set_fullscreen(!fullscreen_);
    if (gamepads_->handle(e)) {
      // Pads are read as they stand after the pump: a filter that takes one of their events
      // takes what leaves rest in this pump, as it takes key presses (gamepad.h).
      if (filter_ && filter_(e)) pads_taken = true;
      continue;
    }
    // A filter keeps presses from the game, never releases: what the game holds is let go
    // whoever has the screen when the key, button or finger comes up.
    if (filter_ && filter_(e) && !is_release(e)) continue;

    switch (e.type) {
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        if (e.key.repeat) break;
        if (auto k = key_of(e.key.keysym.sym)) input.set_key(*k, e.type == SDL_KEYDOWN);
        break;
      case SDL_MOUSEMOTION:
        if (e.motion.which == SDL_TOUCH_MOUSEID) break;  // fingers arrive as touches
        input.add_mouse_motion(static_cast<float>(e.motion.xrel) * pixel_scale_,
                               -static_cast<float>(e.motion.yrel) * pixel_scale_);
        input.set_mouse_position(
            static_cast<float>(e.motion.x) * pixel_scale_,
            static_cast<float>(height_) - static_cast<float>(e.motion.y) * pixel_scale_);
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        if (e.button.which == SDL_TOUCH_MOUSEID) break;
        if (int b = mouse_button_of(e.button.button); b >= 0) {
          input.set_mouse_position(
              static_cast<float>(e.button.x) * pixel_scale_,
              static_cast<float>(height_) - static_cast<float>(e.button.y) * pixel_scale_);
          input.set_mouse_button(b, e.type == SDL_MOUSEBUTTONDOWN);
        }
        break;
      case SDL_MOUSEWHEEL:
        if (e.wheel.which == SDL_TOUCH_MOUSEID) break;
        // A tenth per notch, as desktop game engines report the wheel axis.
        input.add_scroll(0.1f * static_cast<float>(e.wheel.y) *
                         (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f));
        break;
      case SDL_FINGERDOWN:
      case SDL_FINGERMOTION:
      case SDL_FINGERUP: {
        float x = e.tfinger.x * static_cast<float>(width_);
        float y = (1.0f - e.tfinger.y) * static_cast<float>(height_);
        auto it = touches_->fingers.find(e.tfinger.fingerId);
        // A finger the game never saw go down (a filter took it, or it was cancelled) stays
        // out of the game until it lifts.
        if (e.type != SDL_FINGERDOWN && it == touches_->fingers.end()) break;
        if (e.type == SDL_FINGERDOWN) {
          Touches::Finger f{touches_->next_id++, x, y, 0, 0, TouchPhase::Began};
          it = touches_->fingers.insert_or_assign(e.tfinger.fingerId, f).first;
        } else {
          Touches::Finger& f = it->second;
          f.dx += x - f.x;
          f.dy += y - f.y;
          f.x = x;
          f.y = y;
          if (f.phase != TouchPhase::Began) f.phase = TouchPhase::Moved;
        }
        if (e.type == SDL_FINGERUP) it->second.phase = TouchPhase::Ended;
        break;
      }
      default:
        break;
    }
  }
  std::vector<Touch> touches;
  for (const auto& [sdl_id, f] : touches_->fingers)
    touches.push_back({f.id, f.x, f.y, f.dx, f.dy, f.phase});
  input.set_touches(std::move(touches));
  gamepads_->feed(input, pads_taken);
  return open;
}

// Shows the drawn frame, reading it back first if a capture was asked for, then waits if the swap
// itself does not.
void Window::present() {
  context_->make_current();
  // Nothing new was drawn (the frame that swapped a scene in): the window keeps its picture,
  // and a capture asked for waits for the next one.
  if (renderer_->held_frame()) return;
  if (capture_requested_) {
    capture_requested_ = false;
    // Read before the swap, because the back buffer's contents are undefined afterwards.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    captured_.width = width_;
    captured_.height = height_;
    captured_.rgba = rd::read_rgba_top_down(width_, height_);
  }
  SDL_GL_SwapWindow(context_->window());
  Pacing& p = *pacing_;
  if (!p.enabled) return;
  auto now = Pacing::Clock::now();
  // Times 60 intervals between frames; the first frame has no predecessor to measure from.
  if (p.last != Pacing::Clock::time_point{} && p.measured < 60 && !p.software) {
    p.measured_total += now - p.last;
    // An average under 60% of the period means the swap does not wait: at 60 Hz, that is below 10
    // ms.
    if (++p.measured == 60 && p.measured_total / 60 < p.period * 6 / 10) {
      p.software = true;
      log::info("Vsync does not wait here; frames are paced by the clock");
    }
  }
  if (p.software) {
    // With the last beat at 0 ms and a 16.67 ms period, a frame ready at 5 ms sleeps until 16.67.
    auto next = p.last + p.period;
    // A frame that ran late starts the beat again rather than rushing the next ones.
    if (next > now) {
      std::this_thread::sleep_until(next);
      // Keeps the planned time and not the moment of waking, so late wake-ups do not add up.
      now = next;
    }
  }
  p.last = now;
}

OffscreenContext::OffscreenContext(Runtime& runtime) : runtime_(runtime) {
  rd::acquire_video(true);
  try {
    rd::GlContext::Options o;
    o.title = "Pillion (offscreen)";
    o.width = o.height = 16;
    o.hidden = true;
    context_ = std::make_unique<rd::GlContext>(o);
    // Asked before the renderer hands its shaders to the driver, which would have to finish
    // compiling them to answer.
    const char* gl_renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    renderer_ = std::make_unique<Renderer>(runtime_);
    if (gl_renderer && rd::is_software_renderer(gl_renderer)) {
      rd::use_software_settings(renderer_->settings());
      log::infof(
          "{} draws on the CPU: the window draws without multisampling, the scene at 0.6 of "
          "its size under a full-size UI, with shadows over the nearest 40 m",
          gl_renderer);
    }
  } catch (...) {
    renderer_.reset();
    context_.reset();
    rd::release_video();
    throw;
  }
}

// Keeps the same order as Window: current context, renderer, context, then video.
OffscreenContext::~OffscreenContext() {
  context_->make_current();
  renderer_.reset();
  context_.reset();
  rd::release_video();
}

// Needed before GL calls when another context may have been made current in the meantime.
void OffscreenContext::make_current() {
  context_->make_current();
}

}  // namespace engine
