#pragma once
// The renderer: draws the scene's cameras and screen canvases with OpenGL. It is a System, so
// the runtime calls render() after late_update; a Window draws into itself that way. It also
// draws any view into an off-screen target and reads the pixels back (captures, tests, the
// editor's own viewpoint).
//
// What is drawn: every enabled MeshRenderer on an active object (primitives "box", "plane",
// "quad", "cylinder", "sphere", "capsule", or a glTF model path under the assets folder), lit
// by the enabled Lights (the first directional one is the sun and casts the shadow map when its
// `shadows` is set; up to 8 point and spot lamps nearest the camera), under a sky whose horizon
// is the camera's background colour, with distance fog of that colour. Renderers that share a
// mesh and texture are drawn together, instanced, whatever their colours. Components are
// recognised by their exact type (a subclass of MeshRenderer, Light or Camera is not drawn), which
// keeps the walk over a city of thousands of objects cheap.
#include <memory>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/runtime.h"

namespace engine {

class Camera;
struct RenderTexture;

// A point of view: a scene camera's, or the editor's own.
struct View {
  Vec3 position;
  Quat rotation;
  float field_of_view = 60.0f;  // vertical, degrees
  float near_clip = 0.3f, far_clip = 1000.0f;
  Color background = Color(0.55f, 0.7f, 0.9f, 1);
  static View of(const Camera& camera);
};

// World-space lines and boxes drawn over the scene (editor gizmos).
struct DebugShapes {
  struct Line {
    Vec3 from, to;
    Color color;
  };
  struct Box {
    Vec3 center, size;
    Color color;
  };
  std::vector<Line> lines;
  std::vector<Box> boxes;
  void clear() { lines.clear(), boxes.clear(); }
};

// A picture read back from the GPU: RGBA, 8 bits per channel, rows top first.
struct Pixels {
  int width = 0, height = 0;
  std::vector<unsigned char> rgba;
  // (x, y) from the top-left corner, channels 0...1.
  Color at(int x, int y) const;
};

class Renderer : public System {
 public:
  struct Settings {
    int msaa_samples = 4;
    bool shadows = true;
    int shadow_map_size = 2048;
    float shadow_distance = 80.0f;  // metres in front of the camera that the sun's map covers
    float fog_density = 0.004f;     // per metre, exponential squared; 0 turns fog off
    float ambient = 0.5f;           // strength of the sky and ground light
    // The frame that swaps a scene in during play (a background load finishing) draws nothing
    // into the output: it uploads the new scene's meshes and textures and primes the driver's
    // shaders for them (a draw of one instance of each batch into a small target), and the
    // window keeps showing the picture before (the loading screen). The scene's first picture is
    // the next frame's, an ordinary one. The game's window turns this on (held_frame()); the
    // frame's scripts run as in any other frame.
    bool hold_picture_on_scene_swap = false;
    // The window's scene is drawn at this fraction of the output's width and height and scaled
    // up to it, and the UI is drawn over it at the output's own size, so text stays sharp. A
    // software rasteriser's time goes with the pixels it shades; a GPU keeps 1. Captures and
    // other draws into a target of their own are always drawn at full size.
    float scene_scale = 1.0f;
    // Opaque batches drawn nearest first, and each batch's instances too (a software rasteriser
    // then shades fewer hidden pixels; a GPU's early depth test does this by itself).
    bool opaque_front_to_back = false;
  };
  struct Stats {
    int draw_calls = 0;  // in the last frame (all views, shadow map and UI)
    int instances = 0;   // mesh instances drawn
    int triangles = 0;
    int views = 0;
    // Milliseconds of the renderer's own CPU work in the last frame: walking the scene,
    // culling, batching, UI layout and text (not the time spent inside the GL driver).
    double prepare_ms = 0;
    // Meshes and textures first sent to the GPU in the last frame.
    int uploads = 0;
  };
  struct DrawOptions {
    unsigned framebuffer = 0;  // GL framebuffer to draw into; 0 is the window
    bool ui = true;            // draw the screen canvases over the view
    const DebugShapes* debug = nullptr;
    float scene_scale = 1.0f;  // Settings::scene_scale, for the window's own picture
  };

  // Needs a current GL context (a Window or OffscreenContext makes one and owns the renderer).
  explicit Renderer(Runtime& runtime);
  ~Renderer() override;
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // System hook: cameras with a target texture draw into it; the window camera and the canvases
  // draw into the output (the window) when its size is set.
  void render() override;
  // Reads the new scene's model files ahead, several at once, for its first frame.
  void scene_loaded(int index) override;
  // The last render() drew nothing into the output (Settings::hold_picture_on_scene_swap):
  // whoever shows the output keeps the picture before (Window::present does not swap).
  bool held_frame() const { return held_; }
  void set_output_size(int width, int height);
  int output_width() const;
  int output_height() const;

  // The camera the window shows: the enabled camera (on an active object, without a target
  // texture) of highest depth; the one tagged "MainCamera" wins a tie.
  Camera* window_camera() const;

  // Draws one picture of w x h through the view into options.framebuffer.
  void draw(const View& view, int width, int height, const DrawOptions& options);
  // Draws the canvases alone (no camera in the scene).
  void draw_ui_only(int width, int height, const DrawOptions& options);
  // Draws into an off-screen target of w x h and reads it back.
  Pixels render_pixels(const View& view, int width, int height, bool with_ui);
  Pixels render_pixels(const Camera& camera, int width, int height, bool with_ui = false);
  // Draws a camera into its target_texture now (made or resized to the texture's size).
  void render_to_texture(const Camera& camera);
  // The pixels of a camera target texture drawn before.
  Pixels read_pixels(const RenderTexture& texture);

  // Waits until the GPU has finished everything drawn so far (benchmarks, tests).
  void finish();

  Settings& settings() { return settings_; }
  const Stats& stats() const { return stats_; }
  Runtime& runtime() const { return runtime_; }
  bool is_es() const;

  struct Impl;

 private:
  Runtime& runtime_;
  Settings settings_;
  Stats stats_;
  int output_w_ = 0, output_h_ = 0;
  bool scene_swapped_ = false;  // scene_loaded() since the last render()
  bool shown_ = false;          // a picture was drawn into the output
  bool held_ = false;
  std::unique_ptr<Impl> impl_;
};

}  // namespace engine
