/*
 * Generates the built-in shapes as indexed triangle lists and computes the bounding box of a mesh.
 * The make functions describe a shape by quads, a grid or a profile of rings; the helpers append
 * vertices and indices to the mesh they are given, so a shape can be put together from several
 * calls. Winding is derived from the wanted normals instead of being fixed by the caller. Each
 * shape ends with compute_bounds(), which has to run after the last vertex is added.
 */
#include "engine/render/mesh_data.h"

#include <cmath>

namespace engine {

// Rescans the positions from scratch, so call it again after changing them. An empty mesh gets a
// zero box.
void MeshData::compute_bounds() {
  if (vertices.empty()) {
    bounds_min = bounds_max = Vec3{};
    return;
  }
  // Starting from a real vertex matters: starting from zero would stretch the box of an off-centre
  // mesh to the origin.
  bounds_min = bounds_max = vertices[0].position;
  for (const MeshVertex& v : vertices) {
    bounds_min = {std::min(bounds_min.x, v.position.x), std::min(bounds_min.y, v.position.y),
                  std::min(bounds_min.z, v.position.z)};
    bounds_max = {std::max(bounds_max.x, v.position.x), std::max(bounds_max.y, v.position.y),
                  std::max(bounds_max.z, v.position.z)};
  }
}

namespace {

// A quad from a corner and two edges, wound so that its front faces along `normal`.
void add_quad(MeshData& m, Vec3 origin, Vec3 u, Vec3 v, Vec3 normal) {
  // Indices count from here, which lets several quads share one mesh.
  auto base = static_cast<uint32_t>(m.vertices.size());
  m.vertices.push_back({origin, normal, {0, 0}});
  m.vertices.push_back({origin + u, normal, {1, 0}});
  m.vertices.push_back({origin + u + v, normal, {1, 1}});
  m.vertices.push_back({origin + v, normal, {0, 1}});
  // Pick the winding whose cross product matches the wanted normal.
  if (dot(cross(v, u), normal) > 0) {
    // The first triangle is origin, origin + v, origin + u + v, whose cross product equals
    // cross(v, u). For the front of the box u is +x and v is +y, so that is (0, 0, -1), the wanted
    // normal.
    m.indices.insert(m.indices.end(), {base, base + 3, base + 2, base, base + 2, base + 1});
  } else {
    m.indices.insert(m.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
  }
}

// Adds a triangle with the right winding for its (outward) normal at a.
void add_triangle(MeshData& m, uint32_t a, uint32_t b, uint32_t c) {
  // The three vertices must already be in the mesh, with their normals set.
  Vec3 pa = m.vertices[a].position, pb = m.vertices[b].position, pc = m.vertices[c].position;
  Vec3 n = m.vertices[a].normal + m.vertices[b].normal + m.vertices[c].normal;
  // The summed normals stand for the outward side. A zero result, as from a triangle without area,
  // keeps the given order.
  if (dot(cross(pb - pa, pc - pa), n) >= 0)
    m.indices.insert(m.indices.end(), {a, b, c});
  else
    m.indices.insert(m.indices.end(), {a, c, b});
}

// A surface of revolution around y from a profile of (radius, y, normal) rings.
struct Ring {
  // The normal is given as a radial and a y part and need not have unit length, since add_lathe()
  // normalizes it; v is the texture coordinate shared by the whole ring.
  float radius, y;
  float normal_r, normal_y;
  float v;
};
// Joins neighbouring rings with strips of quads. The first vertex of a ring is repeated at its end
// so that u can run up to 1 at the seam: 24 segments make 25 vertices per ring.
void add_lathe(MeshData& m, const std::vector<Ring>& rings, int segments) {
  auto base = static_cast<uint32_t>(m.vertices.size());
  for (const Ring& r : rings) {
    for (int s = 0; s <= segments; ++s) {
      float a = 2 * kPi * static_cast<float>(s) / static_cast<float>(segments);
      float cs = std::cos(a), sn = std::sin(a);
      m.vertices.push_back({{r.radius * cs, r.y, r.radius * sn},
                            normalize(Vec3{r.normal_r * cs, r.normal_y, r.normal_r * sn}),
                            {static_cast<float>(s) / static_cast<float>(segments), r.v}});
    }
  }
  auto row = static_cast<uint32_t>(segments + 1);
  for (uint32_t i = 0; i + 1 < rings.size(); ++i) {
    for (uint32_t s = 0; s < static_cast<uint32_t>(segments); ++s) {
      // a and b lie on ring i, c and d straight above them in the list on ring i + 1.
      uint32_t a = base + i * row + s, b = a + 1, c = a + row, d = c + 1;
      // Skip degenerate triangles at the poles.
      if (rings[i].radius > 1e-6f || rings[i + 1].radius > 1e-6f) {
        // Triangle a, c, d has its edge c-d on the next ring and a, d, b has a-b on this one, so a
        // ring shrunk to a point drops one of the two. The tolerance is needed because sin(pi) in
        // floats is not exactly 0.
        if (rings[i + 1].radius > 1e-6f) add_triangle(m, a, c, d);
        if (rings[i].radius > 1e-6f) add_triangle(m, a, d, b);
      }
    }
  }
}

// Uses its own vertices with a flat normal, so a cap keeps a sharp rim against the side it closes.
// The sign of ny decides which way add_triangle() winds it.
void add_disc(MeshData& m, float y, float radius, float ny, int segments) {
  auto center = static_cast<uint32_t>(m.vertices.size());
  m.vertices.push_back({{0, y, 0}, {0, ny, 0}, {0.5f, 0.5f}});
  for (int s = 0; s <= segments; ++s) {
    float a = 2 * kPi * static_cast<float>(s) / static_cast<float>(segments);
    m.vertices.push_back({{radius * std::cos(a), y, radius * std::sin(a)},
                          {0, ny, 0},
                          {0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a)}});
  }
  for (int s = 0; s < segments; ++s)
    add_triangle(m, center, center + 1 + static_cast<uint32_t>(s),
                 center + 2 + static_cast<uint32_t>(s));
}

}  // namespace

// Six quads of four vertices each, 24 in all, because the faces meeting at a corner need different
// normals there.
MeshData make_box() {
  MeshData m;
  const float h = 0.5f;
  add_quad(m, {-h, -h, -h}, {1, 0, 0}, {0, 1, 0}, {0, 0, -1});  // front (toward -z)
  add_quad(m, {h, -h, h}, {-1, 0, 0}, {0, 1, 0}, {0, 0, 1});    // back
  add_quad(m, {h, -h, -h}, {0, 0, 1}, {0, 1, 0}, {1, 0, 0});    // right
  add_quad(m, {-h, -h, h}, {0, 0, -1}, {0, 1, 0}, {-1, 0, 0});  // left
  add_quad(m, {-h, h, -h}, {1, 0, 0}, {0, 0, 1}, {0, 1, 0});    // top
  add_quad(m, {-h, -h, h}, {1, 0, 0}, {0, 0, -1}, {0, -1, 0});  // bottom
  m.compute_bounds();
  return m;
}

MeshData make_plane() {
  MeshData m;
  // 10 x 10 cells, so lamps and fog shade it smoothly and textures repeat per unit of ten.
  const int n = 10;
  for (int z = 0; z <= n; ++z)
    for (int x = 0; x <= n; ++x)
      m.vertices.push_back({{static_cast<float>(x) - 5.0f, 0, static_cast<float>(z) - 5.0f},
                            {0, 1, 0},
                            {static_cast<float>(x) / n, static_cast<float>(z) / n}});
  for (uint32_t z = 0; z < n; ++z)
    for (uint32_t x = 0; x < n; ++x) {
      // A row holds 11 vertices, so the cell at x = 2, z = 3 has a = 35, b = 36, c = 46 and d =
      // 47.
      uint32_t a = z * (n + 1) + x, b = a + 1, c = a + n + 1, d = c + 1;
      add_triangle(m, a, c, d);
      add_triangle(m, a, d, b);
    }
  m.compute_bounds();
  return m;
}

MeshData make_quad() {
  MeshData m;
  add_quad(m, {-0.5f, -0.5f, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, -1});
  m.compute_bounds();
  return m;
}

// Both counts must be at least 1, as they are divisors. The profile runs from the bottom pole to
// the top one.
MeshData make_sphere(int segments, int rings) {
  MeshData m;
  std::vector<Ring> profile;
  for (int i = 0; i <= rings; ++i) {
    float t = kPi * static_cast<float>(i) / static_cast<float>(rings);  // 0 at the bottom
    float r = std::sin(t), y = -std::cos(t);
    profile.push_back({0.5f * r, 0.5f * y, r, y, static_cast<float>(i) / rings});
  }
  add_lathe(m, profile, segments);
  m.compute_bounds();
  return m;
}

// The side is two rings at y -1 and 1 with purely radial normals.
MeshData make_cylinder(int segments) {
  MeshData m;
  add_lathe(m, {{0.5f, -1, 1, 0, 0}, {0.5f, 1, 1, 0, 1}}, segments);
  add_disc(m, 1, 0.5f, 1, segments);
  add_disc(m, -1, 0.5f, -1, segments);
  m.compute_bounds();
  return m;
}

// The last bottom ring and the first top ring both have radius 0.5, at y -0.5 and 0.5, so the
// strip between them forms the straight wall. It takes v from 0.25 to 0.75.
MeshData make_capsule(int segments, int rings) {
  MeshData m;
  std::vector<Ring> profile;
  const float r = 0.5f;
  for (int i = 0; i <= rings; ++i) {  // bottom hemisphere
    float t = 0.5f * kPi * static_cast<float>(i) / rings;
    profile.push_back({r * std::sin(t), -0.5f - r * std::cos(t), std::sin(t), -std::cos(t),
                       0.25f * static_cast<float>(i) / rings});
  }
  for (int i = 0; i <= rings; ++i) {  // top hemisphere
    float t = 0.5f * kPi * static_cast<float>(i) / rings;
    profile.push_back({r * std::cos(t), 0.5f + r * std::sin(t), std::cos(t), std::sin(t),
                       0.75f + 0.25f * static_cast<float>(i) / rings});
  }
  add_lathe(m, profile, segments);
  m.compute_bounds();
  return m;
}

// Names are matched exactly, including case. An empty result lets the caller treat the name as
// something else, such as a model file.
std::optional<MeshData> make_primitive(std::string_view name) {
  if (name == "box" || name == "cube") return make_box();
  if (name == "plane") return make_plane();
  if (name == "quad") return make_quad();
  if (name == "sphere") return make_sphere();
  if (name == "cylinder") return make_cylinder();
  if (name == "capsule") return make_capsule();
  return std::nullopt;
}

}  // namespace engine
