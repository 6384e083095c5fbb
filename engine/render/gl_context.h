#pragma once
// An SDL window with an OpenGL context: a visible one for Window, a hidden 1x1 one (SDL's
// offscreen driver, an EGL pbuffer) for OffscreenContext. Internal to the render module.
#include <cstdint>
#include <string>

struct SDL_Window;

namespace engine::render_detail {

// SDL's video subsystem, counted: the first user picks the driver. prefer_offscreen selects
// SDL's offscreen driver unless SDL_VIDEODRIVER names another one. Throws with SDL's reason.
void acquire_video(bool prefer_offscreen);
// Keeps the video subsystem that a check for a display started, for the window that the game
// opens next: starting SDL's video twice costs the window's start-up tens of milliseconds.
// The next acquire_video(false) takes it over; acquire_video(true) lets it go first.
void keep_checked_video();
void release_video();
// The name of the running video driver ("x11", "wayland", "offscreen", ...), or "" if none.
std::string video_driver();

class GlContext {
 public:
  struct Options {
    std::string title = "Pillion";
    int width = 1, height = 1;
    bool hidden = true;
    bool resizable = false;
    bool fullscreen = false;
  };
  // Needs acquire_video() first. Asks for OpenGL 3.3 core, falls back to OpenGL ES 3.0.
  // Throws std::runtime_error naming what failed.
  explicit GlContext(const Options& options);
  ~GlContext();
  GlContext(const GlContext&) = delete;
  GlContext& operator=(const GlContext&) = delete;

  void make_current();
  SDL_Window* window() const { return window_; }
  void* sdl_context() const { return context_; }
  bool is_es() const { return es_; }
  uint64_t id() const { return id_; }

 private:
  SDL_Window* window_ = nullptr;
  void* context_ = nullptr;
  bool es_ = false;
  uint64_t id_ = 0;
};

// Id of the GL context made current last by a GlContext (0: none). GPU resources remember the
// context they were made in, so a resource from a destroyed context is made anew, never used.
uint64_t current_context_id();

}  // namespace engine::render_detail
