// The 3D part of a view: the sun's shadow map, opaque meshes instanced by mesh and texture,
// the sky, transparent meshes back to front, and the editor's gizmos.
#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "engine/render/renderer_impl.h"
#include "engine/render/shader_sources.h"

namespace engine {
namespace {

// One instance is 16 + 4 + 4 floats. put_instance appends exactly that many, draw_batch reads them
// at float offsets 0, 16 and 20, and dividing instance_data's size by this gives the next
// instance's index, so all of these change together.
constexpr int kInstanceFloats = 24;  // model matrix, colour, emission
constexpr GLsizei kInstanceStride = kInstanceFloats * sizeof(float);

// The six inward-facing planes of a clip-space matrix, in world space. A point is inside where -w
// <= x, y, z <= w, so each pair is the matrix's w row plus and minus one of its other rows; glm
// indexes by column first, hence m[column][row]. They are normalised so that sees() can compare
// distances with a radius.
struct Frustum {
  glm::vec4 planes[6];
  explicit Frustum(const glm::mat4& m) {
    for (int i = 0; i < 3; ++i) {
      glm::vec4 row_w(m[0][3], m[1][3], m[2][3], m[3][3]);
      glm::vec4 row(m[0][i], m[1][i], m[2][i], m[3][i]);
      planes[i * 2] = row_w + row;
      planes[i * 2 + 1] = row_w - row;
    }
    for (glm::vec4& p : planes) p /= glm::length(glm::vec3(p));
  }
  // Rejects a sphere only when it lies wholly behind one plane: at radius 2 a centre 3 behind is
  // dropped, 1 behind is kept. A sphere outside near a corner may still pass, which costs a draw
  // but loses nothing.
  bool sees(const glm::vec3& c, float r) const {
    for (const glm::vec4& p : planes)
      if (glm::dot(glm::vec3(p), c) + p.w < -r) return false;
    return true;
  }
};

glm::mat4 camera_view_matrix(const View& v) {
  // The camera's pose, rotation first and then translation; the view is its inverse. The mirroring
  // in z below also turns triangle winding round, which is why draw_scene sets clockwise fronts.
  glm::mat4 cam =
      glm::translate(glm::mat4(1.0f), glm::vec3(v.position.x, v.position.y, v.position.z)) *
      glm::mat4_cast(glm::quat(v.rotation.w, v.rotation.x, v.rotation.y, v.rotation.z));
  // Our cameras look along +z (left-handed world); GL eye space looks along -z.
  return glm::scale(glm::mat4(1.0f), glm::vec3(1, 1, -1)) * glm::inverse(cam);
}

glm::vec3 rgb(Color c) {
  return {c.r, c.g, c.b};
}

// `joint_base`: a skinned instance's first matrix in its draw's joint array (the skinned
// programs read it from the emission's fourth component, which the rigid ones leave unread).
void put_instance(std::vector<float>& out, const glm::mat4& m, Color color, Color emission,
                  float joint_base = 1) {
  const float* p = glm::value_ptr(m);
  out.insert(out.end(), p, p + 16);
  out.insert(out.end(), {color.r, color.g, color.b, color.a, emission.r, emission.g, emission.b,
                         joint_base});
}

}  // namespace

// Expects `rigid` in use, the pass's uniforms already set in both programs and instance_data
// uploaded to instance_vbo. The sign of b.joints alone picks the program; the poses come from
// instance_joints.
void Renderer::Impl::draw_batch(const Batch& b, bool bind_texture, rd::Shader& rigid,
                                rd::Shader& skinned) {
  if (b.joints >= 0) {
    // The poses of the batch's instances, one after another, as their joint bases say.
    skinned.use();
    const auto per = static_cast<size_t>(b.part->joint_count);
    joint_upload.clear();
    for (int i = 0; i < b.count; ++i) {
      const auto at = static_cast<size_t>(instance_joints[static_cast<size_t>(b.first + i)]);
      // Instance i's matrices land at i * joint_count, the base emit wrote into its instance: with
      // 20 joints the third starts at 40.
      joint_upload.insert(joint_upload.end(), joint_data.begin() + static_cast<long>(at),
                          joint_data.begin() + static_cast<long>(at + per));
    }
    glUniformMatrix4fv(skinned.uniform("u_joints"), static_cast<GLsizei>(joint_upload.size()),
                       GL_FALSE, glm::value_ptr(joint_upload.front()));
  }
  glBindVertexArray(b.part->mesh->vao);
  glBindBuffer(GL_ARRAY_BUFFER, instance_vbo);
  // The draw call takes no first instance, so the attributes are pointed at the batch's own start
  // instead: first = 10 begins at byte 960. The pointers live in the mesh's vertex array and name
  // the buffer bound at that moment, so they are set again for each batch, after both binds.
  auto base = static_cast<size_t>(b.first) * kInstanceStride;
  for (GLuint i = 0; i < 4; ++i)
    glVertexAttribPointer(rd::kModel0 + i, 4, GL_FLOAT, GL_FALSE, kInstanceStride,
                          reinterpret_cast<void*>(base + i * 4 * sizeof(float)));
  glVertexAttribPointer(rd::kColor, 4, GL_FLOAT, GL_FALSE, kInstanceStride,
                        reinterpret_cast<void*>(base + 16 * sizeof(float)));
  glVertexAttribPointer(rd::kEmission, 4, GL_FLOAT, GL_FALSE, kInstanceStride,
                        reinterpret_cast<void*>(base + 20 * sizeof(float)));
  if (bind_texture) {
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, b.texture->id);
  }
  glDrawElementsInstanced(GL_TRIANGLES, b.part->mesh->index_count, GL_UNSIGNED_INT, nullptr,
                          b.count);
  Stats& st = r.stats_;
  ++st.draw_calls;
  st.instances += b.count;
  st.triangles += b.count * b.part->triangles;
  // Callers set the rigid program once before their loop, so a skinned batch must hand it back.
  if (b.joints >= 0) rigid.use();
}

// Needs items and lights already collected. It first sorts the items into batches for all the
// passes, in one instance buffer, then uploads that once and draws the shadow map, opaque meshes
// and gizmo boxes, sky, transparent meshes and lines in that order.
void Renderer::Impl::draw_scene(const View& view, rd::Framebuffer& target,
                                const DebugShapes* debug, bool prime) {
  const Settings& s = r.settings_;
  if (s.shadow_map_size != shadow_map->width && s.shadow_map_size >= 256)
    shadow_map = rd::make_shadow_target(s.shadow_map_size);
  PrepareTimer timer(r.stats_.prepare_ms);
  const int w = target.width, h = target.height;
  const glm::mat4 view_m = camera_view_matrix(view);
  const glm::mat4 proj = glm::perspective(glm::radians(view.field_of_view),
                                          static_cast<float>(w) / static_cast<float>(h),
                                          view.near_clip, view.far_clip);
  const glm::mat4 view_proj = proj * view_m;
  const Frustum frustum(view_proj);
  const glm::vec3 cam_pos(view.position.x, view.position.y, view.position.z);
  const Vec3 fwd = view.rotation * Vec3::forward();
  const glm::vec3 cam_fwd(fwd.x, fwd.y, fwd.z);

  // The sun: the first directional lamp. Without one the sky still shows a sun where a
  // default one would be, but nothing is lit by it.
  const LightItem* sun = nullptr;
  // Further directional lamps light nothing: the lamp list below leaves out the whole type.
  for (const LightItem& l : lights)
    if (l.type == LightType::Directional) {
      sun = &l;
      break;
    }
  glm::vec3 sun_dir = sun ? sun->direction : glm::normalize(glm::vec3(0.3f, -0.8f, 0.5f));
  glm::vec3 sun_color = sun ? sun->color : glm::vec3(0.0f);
  const bool shadows = s.shadows && sun && sun->shadows && glm::length(sun_color) > 0.0f;

  // Up to kMaxLights point and spot lamps, those nearest the camera first.
  std::vector<const LightItem*> lamps;
  for (const LightItem& l : lights)
    if (l.type != LightType::Directional && frustum.sees(l.position, l.range)) lamps.push_back(&l);
  // Sorted by the distance to the edge of a lamp's reach, not to the lamp: one 20 away with range
  // 15 (5) goes before one 10 away with range 2 (8).
  std::sort(lamps.begin(), lamps.end(), [&](const LightItem* a, const LightItem* b) {
    return glm::distance(a->position, cam_pos) - a->range <
           glm::distance(b->position, cam_pos) - b->range;
  });
  if (lamps.size() > glsl::kMaxLights) lamps.resize(glsl::kMaxLights);

  // The shadow map covers a square around a point ahead of the camera, snapped to whole
  // texels so that shadow edges do not crawl when the camera moves.
  glm::mat4 light_vp(1.0f);
  if (shadows) {
    // With a shadow_distance of 80 the square is 80 wide and centred 40 ahead, so looking across
    // the light it runs from the camera to 80 in front.
    float radius = s.shadow_distance * 0.5f;
    glm::vec3 focus = cam_pos + cam_fwd * radius;
    // lookAt cannot build its axes when up is parallel to the view direction, so a sun almost
    // straight overhead takes z as up.
    glm::vec3 up = std::fabs(sun_dir.y) > 0.99f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
    // The light's eye is moved 200 further back so that tall or distant casters between the sun
    // and the square are still in the depth range. For radius 40 the eye is 240 from the focus and
    // the far plane at 320, 80 beyond it.
    float back = radius + 200.0f;
    glm::mat4 lv = glm::lookAt(focus - sun_dir * back, focus, up);
    glm::mat4 lp = glm::ortho(-radius, radius, -radius, radius, 0.1f, back + radius * 2.0f);
    light_vp = lp * lv;
    // The world origin is used as a fixed mark: its place in the map is rounded to a whole texel
    // and the difference applied to everything. In a 2048 map half is 1024; x = 0.1003 is texel
    // 102.71, so the shift is 0.29 / 1024. An orthographic projection keeps w at 1, so no divide
    // is needed.
    glm::vec4 origin = light_vp * glm::vec4(0, 0, 0, 1);
    float half = static_cast<float>(shadow_map->width) * 0.5f;
    glm::vec2 texel(origin.x * half, origin.y * half);
    glm::vec2 snap = (glm::round(texel) - texel) / half;
    light_vp = glm::translate(glm::mat4(1.0f), glm::vec3(snap, 0.0f)) * light_vp;
  }

  // --- batches: opaque by (mesh, texture), shadow casters by mesh, transparent far to near.
  instance_data.clear();
  batches.clear();
  instance_joints.clear();
  // Turns `order` into batches and instances. Only the last batch is tried for merging, so equal
  // items must be neighbours; first_batch keeps a pass from adding to a batch of the one before.
  auto emit = [&](int first_batch, bool by_texture) {
    for (int idx : order) {
      const DrawItem& d = items[static_cast<size_t>(idx)];
      if (static_cast<int>(batches.size()) > first_batch) {
        Batch& last = batches.back();
        // Skinned instances share a draw as far as their joints fit the joint array.
        const bool room =
            d.joints < 0 ? last.joints < 0
                         : last.joints >= 0 && (last.count + 1) * d.part->joint_count <= kMaxJoints;
        if (last.part == d.part && (!by_texture || last.texture == d.texture) && room) {
          // Priming draws one instance of each batch: the shaders depend on the state only.
          if (!prime) {
            // last.count is read before it grows, so it is the number of poses ahead of this one:
            // the third instance with 20 joints gets 2 * 20 = 40.
            put_instance(instance_data, d.model, d.color, d.emission,
                         static_cast<float>(last.count * d.part->joint_count));
            instance_joints.push_back(d.joints);
            ++last.count;
          }
          continue;
        }
      }
      int instance = static_cast<int>(instance_data.size() / kInstanceFloats);
      put_instance(instance_data, d.model, d.color, d.emission, d.joints < 0 ? 1.0f : 0.0f);
      instance_joints.push_back(d.joints);
      batches.push_back({d.part, d.texture, instance, 1, d.joints});
    }
  };
  auto key_less = [&](int a, int b) {
    const DrawItem& x = items[static_cast<size_t>(a)];
    const DrawItem& y = items[static_cast<size_t>(b)];
    if (x.part != y.part) return x.part < y.part;
    return x.texture < y.texture;
  };

  order.clear();
  for (int i = 0; i < static_cast<int>(items.size()); ++i) {
    const DrawItem& d = items[static_cast<size_t>(i)];
    if (!d.transparent && frustum.sees(d.center, d.radius)) order.push_back(i);
  }
  const int opaque_begin = 0;
  if (s.opaque_front_to_back) {
    // Nearest first within each batch, and the batches by their nearest instance: what is hidden
    // fails the depth test before it is shaded (a software rasteriser shades every pixel it
    // draws; a GPU's early depth test does most of this by itself).
    distance2.resize(items.size());
    for (int idx : order) {
      const glm::vec3 d = items[static_cast<size_t>(idx)].center - cam_pos;
      distance2[static_cast<size_t>(idx)] = glm::dot(d, d);
    }
    std::sort(order.begin(), order.end(), [&](int a, int b) {
      if (key_less(a, b)) return true;
      if (key_less(b, a)) return false;
      return distance2[static_cast<size_t>(a)] < distance2[static_cast<size_t>(b)];
    });
    const size_t first_batch = batches.size();
    emit(opaque_begin, true);
    if (!prime) {  // (priming draws one instance a batch, in any order)
      batch_distance2.clear();
      // k walks `order` alongside the batches: emit took the items in sequence, so batch sizes 3,
      // 1 and 2 start at order[0], order[3] and order[4], each the nearest of its batch. Priming
      // counts only one item per batch, which would break this.
      for (size_t i = first_batch, k = 0; i < batches.size(); ++i) {
        batch_distance2.push_back({distance2[static_cast<size_t>(order[k])], i});
        k += static_cast<size_t>(batches[i].count);
      }
      std::sort(batch_distance2.begin(), batch_distance2.end());
      std::vector<Batch> sorted;
      sorted.reserve(batch_distance2.size());
      // Only the batch records move; each keeps its `first`, so the instance data stays where it
      // is.
      for (const auto& [d2, i] : batch_distance2) sorted.push_back(batches[i]);
      std::copy(sorted.begin(), sorted.end(), batches.begin() + static_cast<long>(first_batch));
    }
  } else {
    std::sort(order.begin(), order.end(), key_less);
    emit(opaque_begin, true);
  }

  // Gizmo boxes, drawn lit and glowing in their colour.
  if (debug && !debug->boxes.empty()) {
    const MeshPart* box = &mesh("box").parts.front();
    int first = static_cast<int>(instance_data.size() / kInstanceFloats);
    for (const DebugShapes::Box& b : debug->boxes) {
      glm::mat4 m =
          glm::scale(glm::translate(glm::mat4(1.0f), glm::vec3(b.center.x, b.center.y, b.center.z)),
                     glm::vec3(b.size.x, b.size.y, b.size.z));
      put_instance(instance_data, m, b.color,
                   Color(b.color.r * 0.5f, b.color.g * 0.5f, b.color.b * 0.5f));
    }
    batches.push_back({box, white.get(), first, static_cast<int>(debug->boxes.size()), -1});
  }
  // The batches fall into ranges that the draw loops below use: opaque and boxes up to gizmo_end,
  // transparent up to transparent_end, shadow casters up to shadow_end.
  const int gizmo_end = static_cast<int>(batches.size());

  order.clear();
  for (int i = 0; i < static_cast<int>(items.size()); ++i) {
    const DrawItem& d = items[static_cast<size_t>(i)];
    if (d.transparent && frustum.sees(d.center, d.radius)) order.push_back(i);
  }
  // Blending needs the far ones drawn first, so instancing gives way to order: parts A, A, B, A
  // make three batches.
  std::sort(order.begin(), order.end(), [&](int a, int b) {
    return glm::distance(items[static_cast<size_t>(a)].center, cam_pos) >
           glm::distance(items[static_cast<size_t>(b)].center, cam_pos);
  });
  emit(gizmo_end, true);
  const int transparent_end = static_cast<int>(batches.size());

  if (shadows) {
    // Casters are tested against the sun's box, not the camera's frustum, since something out of
    // view can still throw a shadow into it.
    const Frustum light_frustum(light_vp);
    order.clear();
    for (int i = 0; i < static_cast<int>(items.size()); ++i) {
      const DrawItem& d = items[static_cast<size_t>(i)];
      if (d.casts_shadows && !d.transparent && light_frustum.sees(d.center, d.radius))
        order.push_back(i);
    }
    std::sort(order.begin(), order.end(), [&](int a, int b) {
      return items[static_cast<size_t>(a)].part < items[static_cast<size_t>(b)].part;
    });
    emit(transparent_end, false);
  }
  const int shadow_end = static_cast<int>(batches.size());

  timer.stop();
  glBindBuffer(GL_ARRAY_BUFFER, instance_vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instance_data.size() * sizeof(float)),
               instance_data.data(), GL_STREAM_DRAW);

  // --- shadow map
  if (shadows) {
    glBindFramebuffer(GL_FRAMEBUFFER, shadow_map->fbo);
    if (prime)
      glViewport(0, 0, std::min(w, shadow_map->width), std::min(h, shadow_map->height));
    else
      glViewport(0, 0, shadow_map->width, shadow_map->height);
    // glClear leaves depth untouched while the depth mask is off.
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_CULL_FACE);  // thin walls and planes cast from both sides
    glDisable(GL_BLEND);
    glEnable(GL_POLYGON_OFFSET_FILL);
    // Pushes the stored depth away from the light, more on steep slopes, so that lit surfaces do
    // not shadow themselves.
    glPolygonOffset(2.0f, 4.0f);
    shadow_skinned.use();
    glUniformMatrix4fv(shadow_skinned.uniform("u_view_proj"), 1, GL_FALSE,
                       glm::value_ptr(light_vp));
    shadow.use();
    glUniformMatrix4fv(shadow.uniform("u_view_proj"), 1, GL_FALSE, glm::value_ptr(light_vp));
    for (int i = transparent_end; i < shadow_end; ++i)
      draw_batch(batches[static_cast<size_t>(i)], false, shadow, shadow_skinned);
    glDisable(GL_POLYGON_OFFSET_FILL);
  }

  // --- main pass
  glBindFramebuffer(GL_FRAMEBUFFER, target.fbo);
  glViewport(0, 0, w, h);
  glDepthMask(GL_TRUE);
  glClearColor(view.background.r, view.background.g, view.background.b, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  glFrontFace(GL_CW);  // see mesh_data.h: fronts are clockwise once mirrored into GL's eye space
  glDisable(GL_BLEND);

  const glm::vec3 horizon = rgb(view.background);
  const glm::vec3 sky_ambient = s.ambient * glm::mix(horizon, glm::vec3(1.0f), 0.35f);
  const glm::vec3 ground_ambient = s.ambient * 0.45f * glm::vec3(0.62f, 0.58f, 0.52f);
  // Maps clip coordinates from -1..1 to the 0..1 of texture coordinates and stored depth: -0.5
  // becomes 0.25.
  const glm::mat4 bias = glm::translate(glm::mat4(1.0f), glm::vec3(0.5f)) *
                         glm::scale(glm::mat4(1.0f), glm::vec3(0.5f));
  const glm::mat4 shadow_matrix = bias * light_vp;

  // The rigid and the skinned program read the same view, lamps and fog.
  for (rd::Shader* program : {&lit_skinned, &lit}) {
    // glUniform calls write to the current program, so each is made current in turn; lit comes
    // last and so is in use for the opaque draws.
    rd::Shader& prog = *program;
    prog.use();
    glUniformMatrix4fv(prog.uniform("u_view_proj"), 1, GL_FALSE, glm::value_ptr(view_proj));
    glUniformMatrix4fv(prog.uniform("u_shadow_matrix"), 1, GL_FALSE, glm::value_ptr(shadow_matrix));
    glUniform1i(prog.uniform("u_texture"), 0);
    glUniform1i(prog.uniform("u_shadow_map"), 1);
    glUniform1i(prog.uniform("u_shadows_on"), shadows ? 1 : 0);
    glUniform2f(prog.uniform("u_shadow_texel"), 1.0f / shadow_map->width, 1.0f / shadow_map->height);
    glUniform3fv(prog.uniform("u_sun_dir"), 1, glm::value_ptr(sun_dir));
    glUniform3fv(prog.uniform("u_sun_color"), 1, glm::value_ptr(sun_color));
    glUniform3fv(prog.uniform("u_sky_ambient"), 1, glm::value_ptr(sky_ambient));
    glUniform3fv(prog.uniform("u_ground_ambient"), 1, glm::value_ptr(ground_ambient));
    glUniform3fv(prog.uniform("u_camera_pos"), 1, glm::value_ptr(cam_pos));
    glUniform4f(prog.uniform("u_fog"), horizon.r, horizon.g, horizon.b, s.fog_density);
    {
      float pos[4 * glsl::kMaxLights], col[4 * glsl::kMaxLights], dir[4 * glsl::kMaxLights];
      for (size_t i = 0; i < lamps.size(); ++i) {
        const LightItem& l = *lamps[i];
        // spot_angle is the full cone. 60 gives a half of 30 degrees: cos 0.866 for the outer edge
        // and, at 0.8 of it, cos 24 = 0.914 for the inner. The clamp keeps the half angle under 90
        // degrees, so both cosines stay positive.
        float half = glm::radians(std::clamp(l.spot_angle, 1.0f, 179.0f) * 0.5f);
        float* p = pos + i * 4;
        float* c = col + i * 4;
        float* d = dir + i * 4;
        p[0] = l.position.x, p[1] = l.position.y, p[2] = l.position.z,
        p[3] = std::max(l.range, 0.01f);
        c[0] = l.color.r, c[1] = l.color.g, c[2] = l.color.b;
        c[3] = l.type == LightType::Spot ? std::cos(half) : -2.0f;  // outer cone, or a point lamp
        d[0] = l.direction.x, d[1] = l.direction.y, d[2] = l.direction.z;
        d[3] = std::cos(half * 0.8f);  // inner cone: full light
      }
      auto n = static_cast<GLsizei>(lamps.size());
      glUniform1i(prog.uniform("u_light_count"), n);
      if (n > 0) {
        glUniform4fv(prog.uniform("u_light_pos"), n, pos);
        glUniform4fv(prog.uniform("u_light_color"), n, col);
        glUniform4fv(prog.uniform("u_light_dir"), n, dir);
      }
    }
  }
  glActiveTexture(GL_TEXTURE1);
  // Bound with shadows off as well, since u_shadow_map names unit 1 either way.
  glBindTexture(GL_TEXTURE_2D, shadow_map->depth_tex);
  for (int i = opaque_begin; i < gizmo_end; ++i)
    draw_batch(batches[static_cast<size_t>(i)], true, lit, lit_skinned);

  // Sky where nothing was drawn.
  glDepthMask(GL_FALSE);
  // Depth writes stay off from here to the end of the lines: sky, transparent meshes and lines are
  // tested against the opaque depth but do not hide one another through it. Culling goes off so
  // the triangle's winding does not matter.
  glDisable(GL_CULL_FACE);
  sky.use();
  glm::mat4 inv = glm::inverse(view_proj);
  glUniformMatrix4fv(sky.uniform("u_inv_view_proj"), 1, GL_FALSE, glm::value_ptr(inv));
  glUniform3fv(sky.uniform("u_camera_pos"), 1, glm::value_ptr(cam_pos));
  glm::vec3 zenith = horizon * glm::vec3(0.55f, 0.72f, 1.0f) * 0.9f;
  glm::vec3 ground = glm::mix(horizon, glm::vec3(0.35f, 0.33f, 0.3f), 0.5f);
  glUniform3fv(sky.uniform("u_horizon"), 1, glm::value_ptr(horizon));
  glUniform3fv(sky.uniform("u_zenith"), 1, glm::value_ptr(zenith));
  glUniform3fv(sky.uniform("u_ground"), 1, glm::value_ptr(ground));
  glUniform3fv(sky.uniform("u_sun_dir"), 1, glm::value_ptr(sun_dir));
  glUniform3fv(sky.uniform("u_sun_color"), 1, glm::value_ptr(sun_color));
  // Core GL draws nothing without a vertex array bound, even where no attributes are read.
  glBindVertexArray(empty_vao);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  ++r.stats_.draw_calls;

  // Transparent meshes over everything opaque.
  if (transparent_end > gizmo_end) {
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_CULL_FACE);
    // The sky's program is current here; lit still holds the uniforms set above.
    lit.use();
    for (int i = gizmo_end; i < transparent_end; ++i)
      draw_batch(batches[static_cast<size_t>(i)], true, lit, lit_skinned);
    glDisable(GL_BLEND);
  }

  if (debug && !debug->lines.empty()) {
    line_vertices.clear();
    for (const DebugShapes::Line& l : debug->lines) {
      line_vertices.insert(line_vertices.end(), {l.from.x, l.from.y, l.from.z, l.color.r, l.color.g,
                                                 l.color.b, l.color.a, l.to.x, l.to.y, l.to.z,
                                                 l.color.r, l.color.g, l.color.b, l.color.a});
    }
    line.use();
    glUniformMatrix4fv(line.uniform("u_view_proj"), 1, GL_FALSE, glm::value_ptr(view_proj));
    glBindVertexArray(line_vao);
    glBindBuffer(GL_ARRAY_BUFFER, line_vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(line_vertices.size() * sizeof(float)),
                 line_vertices.data(), GL_STREAM_DRAW);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDrawArrays(GL_LINES, 0, static_cast<GLsizei>(debug->lines.size() * 2));
    ++r.stats_.draw_calls;
    glDisable(GL_BLEND);
  }
  glDepthMask(GL_TRUE);
  glBindVertexArray(0);
  glActiveTexture(GL_TEXTURE0);
}

}  // namespace engine
