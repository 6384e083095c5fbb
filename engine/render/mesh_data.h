#pragma once
// Triangle meshes on the CPU side: the generated primitives and what model files load into.
// World convention: x right, y up, z forward (left-handed); a triangle's front is the side
// from which cross(b - a, c - a) points toward the viewer.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/core/math.h"

namespace engine {

struct MeshVertex {
  Vec3 position;
  Vec3 normal;
  Vec2 uv;
};

struct MeshData {
  std::vector<MeshVertex> vertices;
  std::vector<uint32_t> indices;  // triangles
  Vec3 bounds_min, bounds_max;

  void compute_bounds();
  size_t triangle_count() const { return indices.size() / 3; }
};

// Unit-sized primitives centred on the origin: box 1x1x1, plane 10x10 facing up, quad 1x1
// facing -z, sphere of radius 0.5, cylinder and capsule of height 2 and radius 0.5 along y.
std::optional<MeshData> make_primitive(std::string_view name);
MeshData make_box();
MeshData make_plane();
MeshData make_quad();
MeshData make_sphere(int segments = 24, int rings = 16);
MeshData make_cylinder(int segments = 24);
MeshData make_capsule(int segments = 24, int rings = 8);

}  // namespace engine
