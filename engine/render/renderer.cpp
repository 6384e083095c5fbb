/*
 * Flattens the scene into lists of draw items, lights, cameras and canvases, draws from those
 * lists into an off-screen target, and blits the result to the requested framebuffer. Render()
 * runs one frame: it finishes the shaders, walks the scene with collect(), draws the cameras that
 * have a target texture, then the window's picture. Meshes and textures reach the GPU on first use
 * and stay cached, so scene_loaded() reads model files ahead to shorten that first walk. The
 * in_frame flag tells draw() and draw_ui_only() that the lists are already fresh; called outside
 * render(), they walk the scene themselves.
 */
#include "engine/render/renderer.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <glm/gtc/quaternion.hpp>
#include <optional>
#include <thread>
#include <typeinfo>

#include "engine/core/log.h"
#include "engine/core/platform.h"
#include "engine/render/gl_context.h"
#include "engine/render/renderer_impl.h"
#include "engine/render/shader_sources.h"
#include "engine/scene/assets.h"

namespace engine {

// Copies the settings by value, so the view does not follow later changes to the camera.
View View::of(const Camera& camera) {
  View v;
  // A camera carried by a moving body is drawn from where that body is drawn.
  const Transform::Pose pose = camera.transform().render_pose();
  v.position = pose.position;
  v.rotation = pose.rotation;
  v.field_of_view = camera.field_of_view;
  v.near_clip = camera.near_clip;
  v.far_clip = camera.far_clip;
  v.background = camera.background;
  return v;
}

// Outside the picture the answer is the clear colour, so an empty picture can be sampled as well.
// In a picture 4 wide, (1, 2) starts at byte (2 * 4 + 1) * 4 = 36. The cast comes before the
// multiplication so that the offset is computed in size_t rather than int.
Color Pixels::at(int x, int y) const {
  if (x < 0 || y < 0 || x >= width || y >= height) return Color::clear();
  const unsigned char* p = rgba.data() + (static_cast<size_t>(y) * width + x) * 4;
  return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
}

// --- Impl: resources ---------------------------------------------------------------------

Renderer::Impl::Impl(Renderer& owner) : r(owner) {
  // Checked before anything else because the GL calls below need a current context.
  if (!rd::current_context_id()) throw std::runtime_error("the renderer needs a GL context");
  dialect = epoxy_is_desktop_gl() ? rd::GlslDialect::Core330 : rd::GlslDialect::Es300;

  glGenVertexArrays(1, &empty_vao);
  glGenBuffers(1, &instance_vbo);

  glGenVertexArrays(1, &ui_vao);
  glGenBuffers(1, &ui_vbo);
  glBindVertexArray(ui_vao);
  glBindBuffer(GL_ARRAY_BUFFER, ui_vbo);
  // A UI vertex is 2 + 2 + 4 + 4 = 12 floats, 48 bytes, with its attributes at bytes 0, 8, 16 and
  // 32. Whatever fills ui_vbo has to write this same layout.
  const GLsizei ui_stride = 12 * sizeof(float);
  for (GLuint i = 0; i < 4; ++i) glEnableVertexAttribArray(i);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, ui_stride, nullptr);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, ui_stride,
                        reinterpret_cast<void*>(2 * sizeof(float)));
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, ui_stride,
                        reinterpret_cast<void*>(4 * sizeof(float)));
  glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, ui_stride,
                        reinterpret_cast<void*>(8 * sizeof(float)));

  glGenVertexArrays(1, &line_vao);
  glGenBuffers(1, &line_vbo);
  glBindVertexArray(line_vao);
  glBindBuffer(GL_ARRAY_BUFFER, line_vbo);
  // A line vertex is a position of 3 floats and a second attribute of 4, so 28 bytes, the second
  // starting at byte 12.
  const GLsizei line_stride = 7 * sizeof(float);
  glEnableVertexAttribArray(0);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, line_stride, nullptr);
  glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, line_stride,
                        reinterpret_cast<void*>(3 * sizeof(float)));
  glBindVertexArray(0);

  // One white texel stands in where neither the material nor the part has a texture, so
  // add_renderer() can give each draw item a texture without a special case.
  ImageData w;
  w.width = w.height = 1;
  w.rgba = {255, 255, 255, 255};
  white = rd::upload_texture(w);
  // A texture that cannot be read shows in magenta, a colour no scene uses, so it is seen.
  w.rgba = {255, 0, 255, 255};
  missing_texture = rd::upload_texture(w);
  shadow_map = rd::make_shadow_target(r.settings_.shadow_map_size);
  // Last, after every call that waits for the driver (the shadow target's checks): with a
  // driver thread the shaders compile while the game builds its first scene, until
  // check_shaders() at the first frame.
  lit = rd::Shader("lit", glsl::kLitVertex, glsl::kLitFragment, dialect);
  shadow = rd::Shader("shadow", glsl::kShadowVertex, glsl::kShadowFragment, dialect);
  sky = rd::Shader("sky", glsl::kSkyVertex, glsl::kSkyFragment, dialect);
  ui = rd::Shader("ui", glsl::kUiVertex, glsl::kUiFragment, dialect);
  line = rd::Shader("line", glsl::kLineVertex, glsl::kLineFragment, dialect);
  // The skinned variants are made from the same vertex sources and share the fragment shaders, so
  // an edit to the lit or shadow source reaches both variants.
  lit_skinned = rd::Shader("lit skinned", glsl::skinned(glsl::kLitVertex),
                           glsl::kLitFragment, dialect);
  shadow_skinned = rd::Shader("shadow skinned", glsl::skinned(glsl::kShadowVertex),
                              glsl::kShadowFragment, dialect);
}

// A shader added to Impl belongs in this list too, so that its failure comes out at the start of a
// frame.
void Renderer::Impl::check_shaders() {
  for (rd::Shader* s : {&lit, &shadow, &sky, &ui, &line, &lit_skinned, &shadow_skinned}) s->check();
}

// GL calls need a current context, so without one the names are left alone.
Renderer::Impl::~Impl() {
  if (!rd::current_context_id()) return;
  glDeleteVertexArrays(1, &empty_vao);
  glDeleteVertexArrays(1, &ui_vao);
  glDeleteVertexArrays(1, &line_vao);
  glDeleteBuffers(1, &instance_vbo);
  glDeleteBuffers(1, &ui_vbo);
  glDeleteBuffers(1, &line_vbo);
}

// The whole text is the key: a failure that recurs each frame is logged once, while a different
// reason for the same asset is logged again.
void Renderer::Impl::report(const std::string& line_text) {
  if (reported.insert(line_text).second) log::info(line_text);
}

// Looks in the cache, then tries the name as a primitive, then as a preloaded model, and reads the
// file last. A load that fails is cached too, so a bad file is reported once and not read again at
// each walk. Draw items keep pointers into the returned entry's parts.
const MeshEntry& Renderer::Impl::mesh(const std::string& name) {
  auto it = meshes.find(name);
  if (it != meshes.end()) return it->second;
  MeshEntry entry;
  // The add lambda captures this by reference, so it must be set from the skeleton before the
  // first part is added. Primitives leave it at 0.
  int joint_count = 0;
  auto add = [&](const MeshData& data, Color color, Color emission,
                 std::shared_ptr<rd::GpuTexture> tex, const std::vector<VertexSkin>* skin = nullptr) {
    MeshPart p;
    p.mesh = rd::upload_mesh(data, skin);
    p.skinned = skin != nullptr;
    p.joint_count = joint_count;
    ++r.stats_.uploads;
    p.base_color = color;
    p.emission = emission;
    p.texture = std::move(tex);
    p.triangles = static_cast<int>(data.triangle_count());
    entry.parts.push_back(std::move(p));
  };
  if (auto prim = make_primitive(name)) {
    add(*prim, Color::white(), Color::black(), nullptr);
  } else {
    try {
      auto ahead = preloaded.find(name);
      ModelData model;
      if (ahead != preloaded.end()) {
        // Moved out and erased, since the cached entry takes over from here and the data read
        // ahead is needed just once.
        model = std::move(ahead->second);
        preloaded.erase(ahead);
      } else {
        model = load_gltf(Assets::global().resolve(name));
      }
      joint_count = static_cast<int>(model.skeleton.joints.size());
      // Keyed by the image's address, so parts that share an image share one texture: three parts
      // with one image make three mesh uploads and one texture upload. The addresses hold as long
      // as model lives, which is why the map is local.
      std::unordered_map<const ImageData*, std::shared_ptr<rd::GpuTexture>> uploaded;
      for (const ModelPart& part : model.parts) {
        std::shared_ptr<rd::GpuTexture> tex;
        if (part.image) {
          auto& slot = uploaded[part.image.get()];
          if (!slot) {
            slot = rd::upload_texture(*part.image);
            ++r.stats_.uploads;
          }
          tex = slot;
        }
        add(part.mesh, part.base_color, part.emission, tex,
            part.skin.empty() ? nullptr : &part.skin);
      }
      entry.skeleton = std::move(model.skeleton);
      entry.clips = std::move(model.clips);
    } catch (const std::exception& e) {
      report(std::string("Mesh '") + name + "' cannot be drawn: " + e.what());
    }
  }
  return meshes.emplace(name, std::move(entry)).first->second;
}

// Returns the index in joint_data of the pose's first matrix. Renderers with the same mesh and the
// same animator share one pose, and a null animator counts as a key like any other. If joint_data
// holds 40 matrices and this pose adds 20, the result is 40 and the next new pose starts at 60.
// The indices last until collect() clears both lists.
int Renderer::Impl::pose(const MeshEntry& entry, const Animator* animator) {
  for (const auto& [key, at] : poses)
    if (key.first == &entry && key.second == animator) return at;
  // The scratch buffers are members so that their memory can be reused from pose to pose.
  animator_pose(entry.skeleton, entry.clips, animator, pose_scratch, blend_scratch);
  const int at = static_cast<int>(joint_data.size());
  joint_matrices(entry.skeleton, pose_scratch, matrix_scratch);
  joint_data.insert(joint_data.end(), matrix_scratch.begin(), matrix_scratch.end());
  poses.push_back({{&entry, animator}, at});
  return at;
}

// Reads model files on several threads but uploads nothing: the GL work stays in mesh(), on the
// thread that has the context. Names already cached, already read ahead, primitive or repeated are
// left out first.
void Renderer::Impl::preload_models(const std::vector<std::string>& names) {
  std::vector<std::string> files;
  for (const std::string& name : names)
    if (!meshes.count(name) && !preloaded.count(name) && !make_primitive(name) &&
        std::find(files.begin(), files.end(), name) == files.end())
      files.push_back(name);
  if (files.empty()) return;
  std::vector<std::optional<ModelData>> models(files.size());
  // Each fetch-and-increment hands an index to exactly one thread, so each slot of models has a
  // single writer and needs no lock.
  std::atomic<size_t> next{0};
  auto work = [&] {
    for (size_t i; (i = next++) < files.size();) {
      try {
        models[i] = load_gltf(Assets::global().resolve(files[i]));
      } catch (const std::exception&) {
        // Left to mesh(), which reads it again and reports why it cannot be drawn.
      }
    }
  };
  // The calling thread works too, so one helper fewer than there are files is enough: 3 files need
  // at most 2 helpers, and a single file starts none. The early return above keeps the subtraction
  // from wrapping below zero.
  const size_t helpers = std::min<size_t>(files.size() - 1, helper_threads());
  std::vector<std::thread> threads;
  for (size_t i = 0; i < helpers; ++i) threads.emplace_back(work);
  work();
  // The workers use this function's locals by reference, so they must all end before the results
  // are read or the locals go away.
  for (std::thread& t : threads) t.join();
  for (size_t i = 0; i < files.size(); ++i)
    if (models[i]) preloaded.emplace(files[i], std::move(*models[i]));
}

// Runs before the new scene's first walk. The files are read here, their uploads wait for
// collect(), and the flag lets the next render() decide whether to hold the picture.
void Renderer::scene_loaded(int) {
  std::vector<std::string> names;
  for (MeshRenderer* mr : runtime_.components<MeshRenderer>()) names.push_back(mr->mesh);
  impl_->preload_models(names);
  scene_swapped_ = true;
}

// Relies on collect() having just filled the lists: the walk uploaded the renderers' meshes and
// textures, and this adds the canvas images and a small draw of the scene. Without a view just the
// images are prepared.
void Renderer::Impl::prime(const View* view) {
  // Textures of the canvases' images, which the UI pass would read and upload at its draw.
  for (Canvas* canvas : canvases)
    for (Image* img : canvas->game_object().get_components_in_children<Image>(false))
      if (img->sprite) texture(img->sprite);
  if (!view) return;
  const int samples = r.settings_.msaa_samples > 1 ? r.settings_.msaa_samples : 0;
  // The small target is kept for later swaps and remade when the context changes or multisampling
  // is switched on or off, so that priming draws use the same kind of target as real ones.
  if (!prime_target || prime_target->context != rd::current_context_id() ||
      (samples ? prime_target->samples <= 1 : prime_target->samples != 0))
    prime_target = rd::make_color_target(64, 64, samples);
  draw_scene(*view, *prime_target, nullptr, true);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// The GPU copy is stored on the texture itself and reused while valid_here() holds; otherwise the
// source is read again. The placeholder is accepted without that test, which is what stops a
// broken texture from being retried.
const rd::GpuTexture* Renderer::Impl::texture(const std::shared_ptr<Texture>& t) {
  if (!t) return nullptr;
  auto g = std::static_pointer_cast<rd::GpuTexture>(t->gpu);
  if (g && (g->valid_here() || g.get() == missing_texture.get())) return g.get();
  try {
    ImageData img;
    // Pixels in memory count only when there is no path. Their size must match exactly, so a 2 x 2
    // picture needs 16 bytes; otherwise the upload would read past the buffer or use a skewed
    // picture.
    if (t->path.empty() && t->pixels) {
      if (t->width <= 0 || t->height <= 0 ||
          t->pixels->size() != static_cast<size_t>(t->width) * static_cast<size_t>(t->height) * 4)
        throw std::runtime_error("its pixels do not make a " + std::to_string(t->width) + "x" +
                                 std::to_string(t->height) + " picture");
      img.width = t->width;
      img.height = t->height;
      img.rgba = *t->pixels;
    } else if (t->path.empty()) {
      throw std::runtime_error("it has no file");
    } else {
      img = load_image_file(Assets::global().resolve(t->path));
    }
    // The texture takes the decoded size, so its width and height are right after the first use
    // even if they were not set before.
    t->width = img.width;
    t->height = img.height;
    g = rd::upload_texture(img);
    ++r.stats_.uploads;
  } catch (const std::exception& e) {
    report("Texture '" + t->path + "' cannot be drawn: " + e.what());
    g = missing_texture;  // the placeholder, not tried again every frame
  }
  t->gpu = g;
  return g.get();
}

// Keeps up to three targets, most recently used first, so views of a few alternating sizes do not
// reallocate each frame. Multisampling is matched as on or off, not by count. The returned
// reference is good until a later call evicts that target or drop_view_target() removes it.
rd::Framebuffer& Renderer::Impl::view_target(int w, int h) {
  int samples = r.settings_.msaa_samples > 1 ? r.settings_.msaa_samples : 0;
  for (auto it = targets.begin(); it != targets.end(); ++it) {
    rd::Framebuffer& f = **it;
    if (f.width == w && f.height == h && f.context == rd::current_context_id() &&
        (samples ? f.samples > 1 : f.samples == 0)) {
      // Moves the match to the front and shifts the ones before it back by one: A, B, C with C
      // requested becomes C, A, B. The list holds pointers, so the framebuffers themselves stay
      // where they are.
      std::rotate(targets.begin(), it, it + 1);  // most recent first
      return *targets.front();
    }
  }
  // The last target is the one unused for longest; it is freed before the new one is made, which
  // keeps the peak memory down.
  if (targets.size() >= 3) targets.pop_back();
  targets.insert(targets.begin(), rd::make_color_target(w, h, samples));
  return *targets.front();
}

void Renderer::Impl::drop_view_target(int w, int h) {
  std::erase_if(targets, [&](const auto& f) { return f->width == w && f->height == h; });
}

// Source and destination rectangles are equal and the filter is nearest, as GL requires when a
// multisampled framebuffer is resolved by a blit.
void Renderer::Impl::resolve(rd::Framebuffer& from, unsigned to_fbo) {
  glBindFramebuffer(GL_READ_FRAMEBUFFER, from.fbo);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, to_fbo);
  glBlitFramebuffer(0, 0, from.width, from.height, 0, 0, from.width, from.height,
                    GL_COLOR_BUFFER_BIT, GL_NEAREST);
  glBindFramebuffer(GL_FRAMEBUFFER, to_fbo);
}

void Renderer::Impl::resolve_scaled(rd::Framebuffer& from, unsigned to_fbo, int width,
                                    int height) {
  glBindFramebuffer(GL_READ_FRAMEBUFFER, from.fbo);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, to_fbo);
  glBlitFramebuffer(0, 0, from.width, from.height, 0, 0, width, height, GL_COLOR_BUFFER_BIT,
                    GL_LINEAR);
  // Left bound on purpose: draw() paints the UI next, and draw_ui() is given just a size, not a
  // framebuffer.
  glBindFramebuffer(GL_FRAMEBUFFER, to_fbo);
}

// --- collecting the scene -----------------------------------------------------------------

namespace {
// Builds translation * rotation * scale. Multiplying the rotation's columns by the scale applies
// the scale first, along the object's own axes: with scale (2, 1, 1) the local point (1, 0, 0)
// lands two units along the rotated x axis. The glm constructor takes w first.
glm::mat4 local_matrix(const Transform& t) {
  Vec3 p = t.local_position(), s = t.local_scale();
  Quat q = t.local_rotation();
  glm::mat4 m = glm::mat4_cast(glm::quat(q.w, q.x, q.y, q.z));
  m[0] *= s.x;
  m[1] *= s.y;
  m[2] *= s.z;
  m[3] = glm::vec4(p.x, p.y, p.z, 1.0f);
  return m;
}

// The length of a column is the scale along that axis. Squares are compared and one root taken:
// scales of 1, 3 and 2 give max(1, 9, 4) = 9, so 3.
float max_scale(const glm::mat4& m) {
  return std::sqrt(std::max({glm::dot(glm::vec3(m[0]), glm::vec3(m[0])),
                             glm::dot(glm::vec3(m[1]), glm::vec3(m[1])),
                             glm::dot(glm::vec3(m[2]), glm::vec3(m[2]))}));
}
}  // namespace

// Rebuilds all the lists from nothing. Joint_data and poses have to be cleared together, because
// poses holds indices into joint_data.
void Renderer::Impl::collect() {
  PrepareTimer timer(r.stats_.prepare_ms);
  items.clear();
  joint_data.clear();
  poses.clear();
  lights.clear();
  cameras.clear();
  canvases.clear();
  struct Walker {
    Impl& impl;
    // An inactive or destroyed object ends the walk for its whole subtree. The carried flag says
    // that an object above has already applied its drawing offset.
    void visit(GameObject& obj, const glm::mat4& parent, bool carried = false) {
      if (!obj.active_self() || obj.destroyed()) return;
      glm::mat4 world = parent * local_matrix(obj.transform());
      // A body moved by the last fixed step is drawn between its last two step poses (its
      // children ride along through the parent matrix).
      Transform::Pose offset;
      // The parent matrix already contains an ancestor's offset, so applying another further down
      // would shift the children twice.
      if (!carried && obj.transform().render_offset(offset, false)) {
        const Quat& q = offset.rotation;
        glm::mat4 move = glm::mat4_cast(glm::quat(q.w, q.x, q.y, q.z));
        move[3] = glm::vec4(offset.position.x, offset.position.y, offset.position.z, 1.0f);
        // The offset multiplies from the left, so it acts in world space, after the object's own
        // placement.
        world = move * world;
        carried = true;
      }
      for (const auto& c : obj.components()) {
        if (c->destroyed() || !c->enabled()) continue;
        // Exact type checks: one pointer compare each, where dynamic_cast walks the hierarchy
        // for every component of every object.
        const std::type_info& type = typeid(*c);
        if (type == typeid(MeshRenderer))
          add_renderer(static_cast<MeshRenderer&>(*c), world);
        else if (type == typeid(Light))
          add_light(static_cast<Light&>(*c), world);
        else if (type == typeid(Camera))
          impl.cameras.push_back(static_cast<Camera*>(c.get()));
        else if (type == typeid(Canvas))
          impl.canvases.push_back(static_cast<Canvas*>(c.get()));
      }
      for (Transform* child : obj.transform().children())
        visit(child->game_object(), world, carried);
    }
    void add_renderer(MeshRenderer& mr, const glm::mat4& world) {
      const MeshEntry& entry = impl.mesh(mr.mesh);
      // A mesh that could not be loaded has no parts and is skipped here.
      if (entry.parts.empty()) return;
      const Material* mat = mr.shared_material().get();
      static const Material kDefault;
      if (!mat) mat = &kDefault;
      const rd::GpuTexture* mat_tex = impl.texture(mat->main_texture);
      float scale = max_scale(world);
      int joints = -1;
      if (!entry.skeleton.joints.empty()) {
        // The nearest animator on the renderer's object or above it poses the skin.
        joints = impl.pose(entry, mr.game_object().get_component_in_parent<Animator>());
      }
      // One item per part. The material's texture wins over the part's own image, and white comes
      // last. Base colours multiply and emissions add, so a material red of 0.5 on a part red of
      // 0.5 gives 0.25, while the same two emissions give 1.
      for (const MeshPart& part : entry.parts) {
        DrawItem d;
        d.part = &part;
        d.texture = mat_tex ? mat_tex : part.texture ? part.texture.get() : impl.white.get();
        d.model = world;
        d.color = {mat->color.r * part.base_color.r, mat->color.g * part.base_color.g,
                   mat->color.b * part.base_color.b, mat->color.a * part.base_color.a};
        d.emission = {mat->emission.r + part.emission.r, mat->emission.g + part.emission.g,
                      mat->emission.b + part.emission.b, 1};
        Vec3 c = part.mesh->center;
        d.center = glm::vec3(world * glm::vec4(c.x, c.y, c.z, 1.0f));
        // The largest axis scale keeps the sphere around the mesh under uneven scaling: radius 1
        // with scales 1, 3 and 2 becomes 3, and a skinned part then gets 4.5.
        d.radius = part.mesh->radius * scale;
        d.joints = part.skinned ? joints : -1;
        // A posed limb reaches past the bind pose's bounds.
        if (part.skinned) d.radius *= 1.5f;
        d.casts_shadows = mr.cast_shadows;
        // The margin below 1 absorbs rounding in the product of the two alphas. A material alpha
        // of 0.5 makes an opaque part transparent without the flag.
        d.transparent = mat->transparent || d.color.a < 0.999f;
        impl.items.push_back(d);
      }
    }
    void add_light(Light& l, const glm::mat4& world) {
      LightItem li;
      li.type = l.type;
      li.position = glm::vec3(world[3]);
      // Normalised because the column carries the scale of the object and its parents, which must
      // not change the direction's length.
      li.direction = glm::normalize(glm::vec3(world[2]));  // the lamp's forward (+z)
      li.color = glm::vec3(l.color.r, l.color.g, l.color.b) * l.intensity;
      li.range = l.range;
      li.spot_angle = l.spot_angle;
      li.shadows = l.shadows;
      impl.lights.push_back(li);
    }
  };
  Walker walker{*this};
  for (GameObject* root : r.runtime_.roots()) walker.visit(*root, glm::mat4(1.0f));
}

// --- Renderer -------------------------------------------------------------------------------

Renderer::Renderer(Runtime& runtime) : runtime_(runtime), impl_(std::make_unique<Impl>(*this)) {}

// Defined here, where Impl is complete, as unique_ptr needs in order to delete it. Impl_ is the
// last member, so it is built after settings_, which Impl's constructor reads, and destroyed
// before the other members.
Renderer::~Renderer() = default;

bool Renderer::is_es() const {
  return impl_->dialect == render_detail::GlslDialect::Es300;
}

// With a zero or negative side, render() still draws the cameras that have target textures but
// nothing into the window.
void Renderer::set_output_size(int width, int height) {
  output_w_ = width;
  output_h_ = height;
}
int Renderer::output_width() const {
  return output_w_;
}
int Renderer::output_height() const {
  return output_h_;
}

// Inside a frame the cameras collected by the walk are used; outside one the runtime is asked, as
// the list may be stale. Between equals the first one found stays, and the result is null when no
// camera qualifies.
Camera* Renderer::window_camera() const {
  Camera* best = nullptr;
  for (Camera* c : impl_->in_frame ? impl_->cameras : runtime_.components<Camera>().vector()) {
    if (!c->enabled() || c->target_texture) continue;
    if (!best || c->depth > best->depth ||
        (c->depth == best->depth && c->compare_tag("MainCamera") &&
         !best->compare_tag("MainCamera")))
      best = c;
  }
  return best;
}

void Renderer::render() {
  // A shader that does not compile fails the frame loudly, as it failed the window's opening
  // when the compile was waited for there.
  impl_->check_shaders();
  // Reset before the walk, because collect() already adds its time and its uploads to the new
  // frame's figures.
  stats_ = {};
  // collect() uploads the meshes and textures of every renderer it finds.
  impl_->collect();
  impl_->in_frame = true;
  // A picture can be held only if one has been drawn into the output before.
  const bool hold = settings_.hold_picture_on_scene_swap && scene_swapped_ && shown_ &&
                    output_w_ > 0 && output_h_ > 0;
  // Cleared whether or not the frame is held, so a swap can hold at most one frame.
  scene_swapped_ = false;
  held_ = false;
  if (hold) {
    try {
      std::optional<View> view;
      if (Camera* cam = window_camera()) view = View::of(*cam);
      impl_->prime(view ? &*view : nullptr);
      held_ = true;
    } catch (const std::exception& e) {
      impl_->report(std::string("Rendering failed: ") + e.what());
    }
    // A held frame ends here without drawing target textures either. If priming threw, held_ is
    // still false and the frame goes on as an ordinary one, from the lists already collected.
    impl_->in_frame = false;
    if (held_) return;
    impl_->in_frame = true;
  }
  try {
    for (Camera* c : impl_->cameras)
      if (c->target_texture && c->target_texture->width > 0 && c->target_texture->height > 0)
        render_to_texture(*c);
    if (output_w_ > 0 && output_h_ > 0) {
      DrawOptions options;
      options.scene_scale = settings_.scene_scale;
      if (Camera* cam = window_camera())
        draw(View::of(*cam), output_w_, output_h_, options);
      else
        draw_ui_only(output_w_, output_h_, options);
    }
  } catch (const std::exception& e) {
    // The error ends the frame's remaining views but not the program, and the flag below is still
    // cleared so that later draws collect again.
    impl_->report(std::string("Rendering failed: ") + e.what());
  }
  impl_->in_frame = false;
}

void Renderer::draw(const View& view, int width, int height, const DrawOptions& options) {
  // Views drawn within one frame share the lists and add up their stats; a draw on its own starts
  // both afresh.
  if (!impl_->in_frame) {
    stats_ = {};
    impl_->collect();
  }
  // A multisampled picture cannot be stretched in one blit: the scale is for single-sample
  // pictures (software rasterisers draw without multisampling).
  const float scale =
      settings_.msaa_samples > 1 ? 1.0f : std::clamp(options.scene_scale, 0.1f, 1.0f);
  // Rounded, and at least one pixel: 1280 x 720 at 0.5 gives 640 x 360, and a width of 4 at 0.1
  // gives 1 rather than 0. A scale so near 1 that both sides round back to the full size takes the
  // direct path below.
  const int scene_w = std::max(1, static_cast<int>(std::lround(static_cast<float>(width) * scale)));
  const int scene_h = std::max(1, static_cast<int>(std::lround(static_cast<float>(height) * scale)));
  if (scene_w == width && scene_h == height) {
    rd::Framebuffer& target = impl_->view_target(width, height);
    impl_->draw_scene(view, target, options.debug);
    // Here the UI goes into the same target as the scene, before the resolve, so it gets the same
    // multisampling.
    if (options.ui) impl_->draw_ui(width, height);
    impl_->resolve(target, options.framebuffer);
  } else {
    // The scene smaller, stretched over the output; the UI on top at the output's size.
    rd::Framebuffer& target = impl_->view_target(scene_w, scene_h);
    impl_->draw_scene(view, target, options.debug);
    // This has to come before the UI, since the stretched picture covers the whole output and
    // would paint over it.
    impl_->resolve_scaled(target, options.framebuffer, width, height);
    if (options.ui) impl_->draw_ui(width, height);
  }
  ++stats_.views;
  // Framebuffer 0 is the window: it now has a picture worth holding, and a held frame followed by
  // a direct draw is no longer held.
  if (options.framebuffer == 0) shown_ = true, held_ = false;
}

// With no camera there is no background colour to use, so the target is cleared to opaque black.
// The scene scale and the debug shapes play no part here.
void Renderer::draw_ui_only(int width, int height, const DrawOptions& options) {
  if (!impl_->in_frame) {
    stats_ = {};
    impl_->collect();
  }
  rd::Framebuffer& target = impl_->view_target(width, height);
  glBindFramebuffer(GL_FRAMEBUFFER, target.fbo);
  glViewport(0, 0, width, height);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  if (options.ui) impl_->draw_ui(width, height);
  impl_->resolve(target, options.framebuffer);
  ++stats_.views;
  if (options.framebuffer == 0) shown_ = true, held_ = false;
}

Pixels Renderer::render_pixels(const View& view, int width, int height, bool with_ui) {
  // Single-sampled, because glReadPixels cannot read a multisampled framebuffer. The drawing still
  // happens in view_target(), with multisampling if set, and is resolved into this one.
  auto out = rd::make_color_target(width, height, 0);
  DrawOptions options;
  options.framebuffer = out->fbo;
  options.ui = with_ui;
  draw(view, width, height, options);
  // A picture of a size other than the window's does not keep its multisampled target, so a
  // 4K capture does not hold 250 MB of GPU memory for the rest of the run.
  if (width != output_w_ || height != output_h_) impl_->drop_view_target(width, height);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, out->fbo);
  Pixels px;
  px.width = width;
  px.height = height;
  px.rgba = rd::read_rgba_top_down(width, height);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  return px;
}

Pixels Renderer::render_pixels(const Camera& camera, int width, int height, bool with_ui) {
  return render_pixels(View::of(camera), width, height, with_ui);
}

// The camera must have a target texture. Its framebuffer is kept in the texture and reused until
// the size or the GL context changes; render() skips textures without a positive size before
// calling this.
void Renderer::render_to_texture(const Camera& camera) {
  RenderTexture& rt = *camera.target_texture;
  auto fb = std::static_pointer_cast<rd::Framebuffer>(rt.gpu);
  if (!fb || fb->width != rt.width || fb->height != rt.height ||
      fb->context != rd::current_context_id()) {
    fb = std::shared_ptr<rd::Framebuffer>(rd::make_color_target(rt.width, rt.height, 0));
    rt.gpu = fb;
  }
  DrawOptions options;
  options.framebuffer = fb->fbo;
  options.ui = false;
  draw(View::of(camera), rt.width, rt.height, options);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void Renderer::finish() {
  glFinish();
}

Pixels Renderer::read_pixels(const RenderTexture& texture) {
  Pixels px;
  auto fb = std::static_pointer_cast<rd::Framebuffer>(texture.gpu);
  // A texture never drawn, or drawn in another context, gives an empty picture.
  if (!fb || fb->context != rd::current_context_id()) return px;
  glBindFramebuffer(GL_READ_FRAMEBUFFER, fb->fbo);
  // The size comes from the framebuffer, since the texture's own fields may have changed since it
  // was drawn.
  px.width = fb->width;
  px.height = fb->height;
  px.rgba = rd::read_rgba_top_down(fb->width, fb->height);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  return px;
}

}  // namespace engine
