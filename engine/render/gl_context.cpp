/*
 * Starts SDL's video subsystem and opens a window with a GL context, trying desktop OpenGL before
 * OpenGL ES. acquire_video() comes before any GlContext, and since SDL counts the starts, each
 * successful one is paired with a release_video(). Every finished context has its own id, which
 * make_current() records in a global for GPU resources to compare with the one they were made in.
 */
#include "engine/render/gl_context.h"

#include <SDL2/SDL.h>

#include <cstdlib>
#include <stdexcept>

#include "engine/render/gl.h"

namespace engine::render_detail {
namespace {
uint64_t g_current_context = 0;
// Counts from 1 because 0 means no context. Ids are not reused, so a new context is never mistaken
// for a destroyed one.
uint64_t g_next_context = 1;
bool g_checked_video_kept = false;
}  // namespace

void keep_checked_video() {
  g_checked_video_kept = true;
}

void acquire_video(bool prefer_offscreen) {
  if (g_checked_video_kept) {
    g_checked_video_kept = false;
    if (!prefer_offscreen) return;  // the check's reference is the caller's now
    // A running subsystem keeps its driver, so the kept reference has to go before the offscreen
    // driver can be picked below.
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
  bool set_hint = false;
  if (!SDL_WasInit(SDL_INIT_VIDEO) && prefer_offscreen && !std::getenv("SDL_VIDEODRIVER")) {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    set_hint = true;
  }
  int rc = SDL_InitSubSystem(SDL_INIT_VIDEO);
  // Cleared before the result is checked, so that even a failed start leaves no hint behind to
  // steer a later one.
  if (set_hint) SDL_SetHint(SDL_HINT_VIDEODRIVER, nullptr);
  if (rc != 0)
    throw std::runtime_error(std::string("SDL video could not start: ") + SDL_GetError());
}

void release_video() {
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

std::string video_driver() {
  const char* d = SDL_WasInit(SDL_INIT_VIDEO) ? SDL_GetCurrentVideoDriver() : nullptr;
  return d ? d : "";
}

// Must run before the window is created, because SDL uses these attributes for the window's pixel
// format as well as for the context.
static void set_attributes(bool es) {
  SDL_GL_ResetAttributes();
  if (es) {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    // The picture is drawn into an RGBA8 target and blitted onto the back buffer, and GLES
    // (WebGL 2 in the browser) refuses a blit between formats that differ: ask for the alpha.
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
  } else {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  }
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
}

GlContext::GlContext(const Options& options) {
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
  if (options.hidden) flags |= SDL_WINDOW_HIDDEN;
  if (options.resizable) flags |= SDL_WINDOW_RESIZABLE;
  if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  std::string error;
  // Each try makes a new window, as the old one was made for the other attributes. If both fail,
  // the error thrown is that of the ES try.
  for (bool es : {false, true}) {
    set_attributes(es);
    window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED,
                               SDL_WINDOWPOS_CENTERED, options.width, options.height, flags);
    if (!window_) {
      error = std::string("SDL could not open a window: ") + SDL_GetError();
      continue;
    }
    context_ = SDL_GL_CreateContext(window_);
    if (context_) {
      // What the driver gave, not what was asked (the browser's is always OpenGL ES).
      make_current();
      es_ = es || !epoxy_is_desktop_gl();
      break;
    }
    error = std::string(es ? "no OpenGL ES 3.0 context: " : "no OpenGL 3.3 core context: ") +
            SDL_GetError();
    SDL_DestroyWindow(window_);
    window_ = nullptr;
  }
  if (!context_) throw std::runtime_error(error);
  id_ = g_next_context++;
  // The call inside the loop ran while id_ was still 0; this one records the real id.
  make_current();
  if (!es_ && epoxy_gl_version() < 33) {
    // The destructor does not run when a constructor throws, so the context and window are
    // released by hand.
    g_current_context = 0;
    SDL_GL_DeleteContext(context_);
    SDL_DestroyWindow(window_);
    throw std::runtime_error("the OpenGL driver offers less than version 3.3");
  }
}

GlContext::~GlContext() {
  // Resources that outlive this context then find no matching id and skip their GL deletes.
  if (g_current_context == id_) g_current_context = 0;
  SDL_GL_MakeCurrent(window_, nullptr);
  SDL_GL_DeleteContext(context_);
  SDL_DestroyWindow(window_);
}

void GlContext::make_current() {
  SDL_GL_MakeCurrent(window_, context_);
  g_current_context = id_;
}

uint64_t current_context_id() {
  return g_current_context;
}

}  // namespace engine::render_detail
