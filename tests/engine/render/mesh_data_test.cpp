// The generated primitives: their sizes, and that every triangle faces outward (its winding
// agrees with its normals and points away from the centre), which face culling relies on.
#include "engine/render/mesh_data.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

// Builds each primitive by name and compares its bounds, winding and normals with a table of
// expected shapes. Winding is judged from the cross product of two triangle edges, first against
// the vertex normals and then, for closed shapes, against the direction from the origin. A
// separate test pins the plane's facing and the empty result for other names.
struct Case {
  const char* name;
  Vec3 min, max;
  bool closed;  // every face points away from the centre
};
const Case kCases[] = {
    {"box", {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, true},
    {"plane", {-5, 0, -5}, {5, 0, 5}, false},
    {"quad", {-0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, false},
    {"sphere", {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, true},
    {"cylinder", {-0.5f, -1, -0.5f}, {0.5f, 1, 0.5f}, true},
    {"capsule", {-0.5f, -1, -0.5f}, {0.5f, 1, 0.5f}, true},
};

TEST(Primitives, SizesAndOutwardFacingTriangles) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    auto mesh = make_primitive(c.name);
    ASSERT_TRUE(mesh);
    ASSERT_GT(mesh->triangle_count(), 0u);
    for (int a = 0; a < 3; ++a) {
      EXPECT_NEAR(mesh->bounds_min[a], c.min[a], 0.02f);
      EXPECT_NEAR(mesh->bounds_max[a], c.max[a], 0.02f);
    }
    int wrong = 0;
    for (size_t i = 0; i < mesh->indices.size(); i += 3) {
      const MeshVertex& a = mesh->vertices[mesh->indices[i]];
      const MeshVertex& b = mesh->vertices[mesh->indices[i + 1]];
      const MeshVertex& d = mesh->vertices[mesh->indices[i + 2]];
      Vec3 face = cross(b.position - a.position, d.position - a.position);
      // Such a triangle has no usable direction; it is counted once and skips the checks below.
      if (length(face) < 1e-9f) {
        ++wrong;  // degenerate
        continue;
      }
      if (dot(face, a.normal + b.normal + d.normal) <= 0) ++wrong;
      Vec3 centroid = (a.position + b.position + d.position) / 3.0f;
      // The centroid serves as the outward direction because the closed shapes are convex and
      // centred on the origin. The plane and quad pass through the origin, so the product would be
      // 0 even for a correct triangle.
      if (c.closed && dot(face, centroid) <= 0) ++wrong;
    }
    EXPECT_EQ(wrong, 0);
    for (const MeshVertex& v : mesh->vertices) EXPECT_NEAR(length(v.normal), 1.0f, 1e-3f);
  }
}

TEST(Primitives, PlaneFacesUpAndUnknownNamesAreNotPrimitives) {
  auto plane = make_primitive("plane");
  ASSERT_TRUE(plane);
  const MeshVertex& a = plane->vertices[plane->indices[0]];
  const MeshVertex& b = plane->vertices[plane->indices[1]];
  const MeshVertex& c = plane->vertices[plane->indices[2]];
  // The winding check above would also pass a plane whose triangles and normals both pointed down;
  // this one would not.
  EXPECT_GT(cross(b.position - a.position, c.position - a.position).y, 0);
  EXPECT_FALSE(make_primitive("models/bike.gltf"));
  EXPECT_FALSE(make_primitive(""));
}

}  // namespace
}  // namespace engine
