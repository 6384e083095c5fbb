/*
 * Holds the GLSL bodies of the lit, shadow, sky, UI and line programs, each a vertex and a
 * fragment half whose out and in variables must agree by name and type. The lit and shadow vertex
 * bodies use the same locations for the model matrix (3 to 6), emission (8), joints (9) and
 * weights (10), so one vertex layout can feed both. skinned() turns either into its skinned form
 * by putting defines in front. The strings carry no #version, which has to be added ahead of
 * everything, those defines included.
 */
#include "engine/render/shader_sources.h"

#include "engine/render/skin.h"

namespace engine::render_detail::glsl {

// GLES 3.0 promises 256 vertex uniform vectors: the joints (4 each) and the two matrices of the
// skinned lit program (8) must fit.
static_assert(kMaxJoints * 4 + 8 <= 256, "the joint array outgrows GLES 3.0's vertex uniforms");

// Only the #ifdef SKINNED parts of the lit and shadow vertex bodies react to these defines.
// vertex_body must be a null-terminated string, as it is appended as one.
std::string skinned(const char* vertex_body) {
  // to_string() yields a std::string, so the + signs join text and not pointers. At 48 joints the
  // second line reads #define MAX_JOINTS 48, which sizes u_joints.
  return "#define SKINNED\n#define MAX_JOINTS " + std::to_string(kMaxJoints) + "\n" + vertex_body;
}

// The lit and shadow vertex programs, rigid or, with SKINNED defined in front of the body
// (skinned()), skinned: each vertex is then moved by up to four joints of a uniform array of
// matrices (MAX_JOINTS), weighted, and coloured by its own colour as well. The instance
// attributes are the same in both; in the skinned form the emission's fourth component is where
// the instance's joints start in the array, so several instances whose joints fit share a draw.
const char* const kLitVertex = R"(
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec2 a_uv;
layout(location = 3) in vec4 i_model0;
layout(location = 4) in vec4 i_model1;
layout(location = 5) in vec4 i_model2;
layout(location = 6) in vec4 i_model3;
layout(location = 7) in vec4 i_color;
layout(location = 8) in vec4 i_emission;
#ifdef SKINNED
layout(location = 9) in vec4 a_joints;
layout(location = 10) in vec4 a_weights;
layout(location = 11) in vec4 a_color;
uniform mat4 u_joints[MAX_JOINTS];
#endif
uniform mat4 u_view_proj;
uniform mat4 u_shadow_matrix;
out vec3 v_world;
out vec3 v_normal;
out vec2 v_uv;
out vec4 v_color;
out vec3 v_emission;
out vec4 v_shadow;
#ifdef SKINNED
mat4 skin_matrix() {
  int base = int(i_emission.w + 0.5);  // this instance's first matrix in u_joints
  return a_weights.x * u_joints[base + int(a_joints.x)] +
         a_weights.y * u_joints[base + int(a_joints.y)] +
         a_weights.z * u_joints[base + int(a_joints.z)] +
         a_weights.w * u_joints[base + int(a_joints.w)];
}
#endif
void main() {
  mat4 model = mat4(i_model0, i_model1, i_model2, i_model3);
#ifdef SKINNED
  model = model * skin_matrix();
#endif
  vec4 world = model * vec4(a_position, 1.0);
  mat3 m = mat3(model);
  // Inverse-transpose of a rotation-and-scale matrix without inverse(): divide by scale squared.
  vec3 s2 = vec3(dot(m[0], m[0]), dot(m[1], m[1]), dot(m[2], m[2]));
  v_normal = m * (a_normal / max(s2, vec3(1e-8)));
  v_world = world.xyz;
  v_uv = a_uv;
#ifdef SKINNED
  v_color = i_color * a_color;
#else
  v_color = i_color;
#endif
  v_emission = i_emission.rgb;
  v_shadow = u_shadow_matrix * world;
  gl_Position = u_view_proj * world;
}
)";

// u_sun_dir points from the sun to the scene, hence the minus signs. Sun shadow averages nine
// depth comparisons; the bias grows from 0.0015 facing the sun to 0.0045 edge-on, and points
// outside the map count as lit. A lamp fades as (1 - (d/range)^2)^2: at half its range 0.5625, at
// the range 0. Its colour's w is the outer cone cosine and its direction's w the inner; a colour w
// of -1.5 or less, which no cosine reaches, means no cone. u_light_count must stay within the 8
// array entries. Emission skips the lighting but not the fog.
const char* const kLitFragment = R"(
uniform sampler2D u_texture;
uniform sampler2DShadow u_shadow_map;
uniform int u_shadows_on;
uniform vec2 u_shadow_texel;
uniform vec3 u_sun_dir;
uniform vec3 u_sun_color;
uniform vec3 u_sky_ambient;
uniform vec3 u_ground_ambient;
uniform int u_light_count;
uniform vec4 u_light_pos[8];
uniform vec4 u_light_color[8];
uniform vec4 u_light_dir[8];
uniform vec3 u_camera_pos;
uniform vec4 u_fog;
in vec3 v_world;
in vec3 v_normal;
in vec2 v_uv;
in vec4 v_color;
in vec3 v_emission;
in vec4 v_shadow;
layout(location = 0) out vec4 o_color;

float sun_visibility(float ndl) {
  if (u_shadows_on == 0) return 1.0;
  vec3 p = v_shadow.xyz / v_shadow.w;
  if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
  float bias = 0.0015 + 0.003 * (1.0 - ndl);
  float z = p.z - bias;
  float sum = 0.0;
  for (int y = -1; y <= 1; ++y)
    for (int x = -1; x <= 1; ++x)
      sum += texture(u_shadow_map, vec3(p.xy + vec2(float(x), float(y)) * u_shadow_texel, z));
  return sum / 9.0;
}

void main() {
  vec4 albedo = texture(u_texture, v_uv) * v_color;
  vec3 n = normalize(v_normal);
  vec3 light = mix(u_ground_ambient, u_sky_ambient, n.y * 0.5 + 0.5);
  float ndl = max(dot(n, -u_sun_dir), 0.0);
  light += u_sun_color * ndl * sun_visibility(ndl);
  for (int i = 0; i < u_light_count; ++i) {
    vec3 to_light = u_light_pos[i].xyz - v_world;
    float d = length(to_light);
    vec3 l = to_light / max(d, 1e-4);
    float r = clamp(1.0 - (d * d) / (u_light_pos[i].w * u_light_pos[i].w), 0.0, 1.0);
    float atten = r * r;
    if (u_light_color[i].w > -1.5) {
      float c = dot(-l, u_light_dir[i].xyz);
      atten *= smoothstep(u_light_color[i].w, u_light_dir[i].w, c);
    }
    light += u_light_color[i].rgb * max(dot(n, l), 0.0) * atten;
  }
  vec3 c = albedo.rgb * light + v_emission;
  float fd = u_fog.a * length(v_world - u_camera_pos);
  c = mix(c, u_fog.rgb, 1.0 - exp(-fd * fd));
  o_color = vec4(c, albedo.a);
}
)";

// Must move vertices exactly as kLitVertex does, or shadows part from their meshes. Here the
// matrices are applied to the position one after another, which gives the same point without a
// full matrix product. The instance's base travels as a float, so 0.5 is added before int() cuts
// it: a base of 20 and joint 3 read u_joints[23]. The weights are used as given and should add up
// to 1.
const char* const kShadowVertex = R"(
layout(location = 0) in vec3 a_position;
layout(location = 3) in vec4 i_model0;
layout(location = 4) in vec4 i_model1;
layout(location = 5) in vec4 i_model2;
layout(location = 6) in vec4 i_model3;
#ifdef SKINNED
layout(location = 8) in vec4 i_emission;
layout(location = 9) in vec4 a_joints;
layout(location = 10) in vec4 a_weights;
uniform mat4 u_joints[MAX_JOINTS];
#endif
uniform mat4 u_view_proj;
void main() {
  mat4 model = mat4(i_model0, i_model1, i_model2, i_model3);
#ifdef SKINNED
  int base = int(i_emission.w + 0.5);  // this instance's first matrix in u_joints
  mat4 skin = a_weights.x * u_joints[base + int(a_joints.x)] +
              a_weights.y * u_joints[base + int(a_joints.y)] +
              a_weights.z * u_joints[base + int(a_joints.z)] +
              a_weights.w * u_joints[base + int(a_joints.w)];
  gl_Position = u_view_proj * (model * (skin * vec4(a_position, 1.0)));
#else
  gl_Position = u_view_proj * (model * vec4(a_position, 1.0));
#endif
}
)";

// The pass needs no colour, and depth is written without the shader's help, so main stays empty;
// OpenGL ES still wants a fragment stage in the program.
const char* const kShadowFragment = R"(
void main() {}
)";

// Needs no vertex buffer: a draw of three vertices gives the corners (-1, -1), (3, -1) and (-1, 3)
// from gl_VertexID. With z and w both 1 the depth is exactly 1, so against a buffer cleared to 1
// the depth test must accept equal values.
const char* const kSkyVertex = R"(
out vec2 v_ndc;
void main() {
  // One triangle covering the screen, at the far plane.
  vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
  v_ndc = p;
  gl_Position = vec4(p, 1.0, 1.0);
}
)";

// Each pixel is taken back to a point on the far plane, and the ray to it from the camera picks
// the colour, so u_camera_pos must belong to the same view as the matrix. Both branches give
// u_horizon at dir.y = 0, which leaves no seam, and the test keeps pow() from a negative base.
// Below the horizon the ground colour is full from dir.y = -1/6 down. The sun is a tight disc
// (power 900) plus a faint wide glow (power 12).
const char* const kSkyFragment = R"(
uniform mat4 u_inv_view_proj;
uniform vec3 u_camera_pos;
uniform vec3 u_horizon;
uniform vec3 u_zenith;
uniform vec3 u_ground;
uniform vec3 u_sun_dir;
uniform vec3 u_sun_color;
in vec2 v_ndc;
layout(location = 0) out vec4 o_color;
void main() {
  vec4 far_point = u_inv_view_proj * vec4(v_ndc, 1.0, 1.0);
  vec3 dir = normalize(far_point.xyz / far_point.w - u_camera_pos);
  vec3 c;
  if (dir.y >= 0.0)
    c = mix(u_horizon, u_zenith, pow(dir.y, 0.6));
  else
    c = mix(u_horizon, u_ground, clamp(-dir.y * 6.0, 0.0, 1.0));
  float s = max(dot(dir, -u_sun_dir), 0.0);
  c += u_sun_color * (pow(s, 900.0) * 4.0 + pow(s, 12.0) * 0.12);
  o_color = vec4(c, 1.0);
}
)";

// Positions are window pixels with y going up, as no flip is made: on a 1280 wide screen x = 320
// becomes -0.5. The mode in a_fill.x is equal at a quad's corners, so it reaches the fragment body
// unchanged and can be tested against halves, while zw varies across the quad.
const char* const kUiVertex = R"(
layout(location = 0) in vec2 a_position;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_color;
layout(location = 3) in vec4 a_fill;
uniform vec2 u_screen;
out vec2 v_uv;
out vec4 v_color;
out vec4 v_fill;
void main() {
  v_uv = a_uv;
  v_color = a_color;
  v_fill = a_fill;
  gl_Position = vec4(a_position / u_screen * 2.0 - 1.0, 0.0, 1.0);
}
)";

// a_fill: x = mode (0 image, 1 image with radial fill, 2 glyph or flat colour from the
// one-channel atlas, 3 that with radial fill), y = fill amount, zw = position in the rectangle
// (0...1) for the radial fill.
const char* const kUiFragment = R"(
uniform sampler2D u_texture;
in vec2 v_uv;
in vec4 v_color;
in vec4 v_fill;
layout(location = 0) out vec4 o_color;
void main() {
  vec4 t = texture(u_texture, v_uv);
  if (v_fill.x > 1.5) t = vec4(1.0, 1.0, 1.0, t.r);
  if (mod(v_fill.x, 2.0) > 0.5) {
    // Radial fill: clockwise from the top, like a gauge.
    vec2 p = v_fill.zw * 2.0 - 1.0;
    float a = atan(p.x, p.y);
    if (a < 0.0) a += 6.28318530718;
    if (a > v_fill.y * 6.28318530718) discard;
  }
  o_color = t * v_color;
}
)";

// There is no model matrix, so the points must already be in world space.
const char* const kLineVertex = R"(
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec4 a_color;
uniform mat4 u_view_proj;
out vec4 v_color;
void main() {
  v_color = a_color;
  gl_Position = u_view_proj * vec4(a_position, 1.0);
}
)";

// The colour runs evenly between the two ends of a line, and its alpha matters only if blending is
// on.
const char* const kLineFragment = R"(
in vec4 v_color;
layout(location = 0) out vec4 o_color;
void main() { o_color = v_color; }
)";

}  // namespace engine::render_detail::glsl
