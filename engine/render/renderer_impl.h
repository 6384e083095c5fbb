#pragma once
// The renderer's GL state and per-frame scratch, shared by its passes (scene_pass.cpp,
// ui_pass.cpp, renderer.cpp). Internal to the render module.
#include <chrono>
#include <glm/glm.hpp>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/render/components.h"
#include "engine/render/font.h"
#include "engine/render/framebuffer.h"
#include "engine/render/gpu_resources.h"
#include "engine/render/renderer.h"
#include "engine/render/shader.h"
#include "engine/render/shader_sources.h"
#include "engine/ui/ui.h"

namespace engine {

namespace rd = render_detail;
namespace glsl = render_detail::glsl;

struct MeshPart {
  std::unique_ptr<rd::GpuMesh> mesh;
  Color base_color = Color::white();
  Color emission = Color::black();
  std::shared_ptr<rd::GpuTexture> texture;  // the model's own; null: the material's or white
  int triangles = 0;
  bool skinned = false;
  int joint_count = 0;  // of a skinned part's skeleton
};
struct MeshEntry {
  std::vector<MeshPart> parts;  // empty when the mesh could not be made
  // A skinned model's skeleton and clips (parts with `skinned` are drawn in its pose).
  Skeleton skeleton;
  std::vector<Clip> clips;
};

// One mesh part of one renderer, as collected this frame.
struct DrawItem {
  const MeshPart* part;
  const rd::GpuTexture* texture;
  glm::mat4 model;
  Color color, emission;
  glm::vec3 center;  // world bounding sphere
  float radius;
  bool casts_shadows, transparent;
  int joints = -1;  // a skinned part's first matrix in Impl::joint_data; -1 for a rigid one
};

struct LightItem {
  LightType type;
  glm::vec3 position, direction;
  glm::vec3 color;  // times intensity
  float range, spot_angle;
  bool shadows;
};

struct Batch {
  const MeshPart* part;
  const rd::GpuTexture* texture;
  int first, count;
  int joints = -1;  // >= 0: a batch of skinned instances (their poses: Impl::instance_joints)
};

// Adds the time from construction to destruction to a millisecond counter.
struct PrepareTimer {
  explicit PrepareTimer(double& into) : into_(into), start_(std::chrono::steady_clock::now()) {}
  ~PrepareTimer() { stop(); }
  void stop() {
    if (done_) return;
    done_ = true;
    into_ += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start_)
                 .count();
  }

 private:
  double& into_;
  std::chrono::steady_clock::time_point start_;
  bool done_ = false;
};

struct Renderer::Impl {
  explicit Impl(Renderer& owner);
  ~Impl();

  // --- resources ---
  const MeshEntry& mesh(const std::string& name);
  // Reads the model files of these meshes that are not drawn yet, on several threads at once
  // (a level has a couple of dozen; read one by one in its first frame they lengthened it).
  void preload_models(const std::vector<std::string>& names);
  const rd::GpuTexture* texture(const std::shared_ptr<Texture>& t);
  // Logs a problem once per run of this renderer.
  void report(const std::string& line);

  // --- passes ---
  void collect();  // walks the scene: renderers, lamps, cameras, canvases
  // prime: one instance of each batch, the shadow map's viewport as small as the target; the
  // driver compiles the shaders for the GL state of each batch as it would at the real draw.
  void draw_scene(const View& view, rd::Framebuffer& target, const DebugShapes* debug,
                  bool prime = false);
  // The frame held after a scene swap: everything the collected scene draws with is sent to
  // the GPU (meshes, textures, the canvases' images) and one instance of each batch is drawn
  // into a small target, nothing into the output.
  void prime(const View* view);
  // A skinned batch is drawn with `skinned` and its joint matrices, then `rigid` is used again.
  void draw_batch(const Batch& b, bool bind_texture, rd::Shader& rigid, rd::Shader& skinned);
  // The pose of the skinned model `entry` under `animator` (null: the rest pose), appended to
  // joint_data; returns where it starts. One pose per model and animator a frame.
  int pose(const MeshEntry& entry, const Animator* animator);
  // Canvases found in the tree walk, so the editor's never-awake scene shows its UI too.
  void draw_ui(int w, int h);
  void resolve(rd::Framebuffer& from, unsigned to_fbo);
  // The same, stretched to width x height (a scene drawn at Settings::scene_scale).
  void resolve_scaled(rd::Framebuffer& from, unsigned to_fbo, int width, int height);
  // The multisampled target for views of this size (a few sizes are kept).
  rd::Framebuffer& view_target(int w, int h);
  void drop_view_target(int w, int h);

  Renderer& r;
  rd::GlslDialect dialect;
  rd::Shader lit, shadow, sky, ui, line, lit_skinned, shadow_skinned;
  // Waits for the shaders' compiles and links; throws the first one's failure.
  void check_shaders();
  GLuint empty_vao = 0, instance_vbo = 0, ui_vao = 0, ui_vbo = 0, line_vao = 0, line_vbo = 0;
  std::shared_ptr<rd::GpuTexture> white;
  std::shared_ptr<rd::GpuTexture> missing_texture;  // magenta, for textures that cannot be read
  FontAtlas font;
  std::shared_ptr<rd::GpuTexture> font_texture;
  bool font_tried = false;
  std::vector<std::unique_ptr<rd::Framebuffer>> targets;
  std::unique_ptr<rd::Framebuffer> shadow_map;
  std::unique_ptr<rd::Framebuffer> prime_target;  // small, multisampled as the views are
  std::unordered_map<std::string, MeshEntry> meshes;
  std::unordered_map<std::string, ModelData> preloaded;  // read ahead, not yet uploaded
  std::unordered_set<std::string> reported;

  // Scene snapshot of the current frame.
  std::vector<DrawItem> items;
  std::vector<LightItem> lights;
  std::vector<Camera*> cameras;
  std::vector<Canvas*> canvases;
  bool in_frame = false;  // inside render(): one snapshot serves every view

  // Joint matrices of this frame's skinned parts, and which model and animator each pose is.
  std::vector<glm::mat4> joint_data;
  std::vector<std::pair<std::pair<const MeshEntry*, const Animator*>, int>> poses;
  std::vector<JointPose> pose_scratch, blend_scratch;
  std::vector<glm::mat4> matrix_scratch;
  std::vector<int> instance_joints;      // each instance's pose in joint_data; -1: rigid
  std::vector<glm::mat4> joint_upload;   // a skinned draw's joint array

  // Scratch reused between frames.
  std::vector<float> instance_data;
  std::vector<int> order;
  std::vector<float> distance2;  // of each item's centre from the camera, when sorted by it
  std::vector<std::pair<float, size_t>> batch_distance2;
  std::vector<Batch> batches;
  std::vector<float> ui_vertices;
  std::vector<float> line_vertices;
};

}  // namespace engine
