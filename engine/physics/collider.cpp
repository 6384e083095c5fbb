// Collider types: their shapes, their triangles for the navigation mesh, and their place in the
// physics world.
#include "engine/physics/collider.h"

#include <cmath>

#include "engine/core/runtime.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"

namespace engine {

namespace {

Vec3 abs3(Vec3 v) {
  return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)};
}
float max_abs(Vec3 v) {
  return std::max({std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)});
}

// A box of half extents h around c, as world triangles.
void append_box(const Transform& t, Vec3 c, Vec3 h, std::vector<float>& xyz,
                std::vector<int>& tris) {
  // Three floats make one vertex, so 24 floats already in the list give base 8. The new indices
  // must count past what earlier colliders appended to the same lists.
  int base = static_cast<int>(xyz.size() / 3);
  Vec3 pos = t.position();
  Quat rot = t.rotation();
  for (int i = 0; i < 8; ++i) {
    // Each bit of i picks the sign on one axis: i = 5 gives (+x, -y, +z). kFaces depends on this
    // numbering.
    Vec3 corner{(i & 1) ? h.x : -h.x, (i & 2) ? h.y : -h.y, (i & 4) ? h.z : -h.z};
    Vec3 w = pos + rot * (c + corner);
    xyz.insert(xyz.end(), {w.x, w.y, w.z});
  }
  // Counter-clockwise seen from outside, for a y-up world where +x x +y = +z.
  static const int kFaces[12][3] = {{0, 2, 1}, {1, 2, 3}, {4, 5, 6}, {5, 7, 6},
                                    {0, 1, 4}, {1, 5, 4}, {2, 6, 3}, {3, 6, 7},
                                    {0, 4, 2}, {2, 4, 6}, {1, 3, 5}, {3, 7, 5}};
  for (const auto& f : kFaces) tris.insert(tris.end(), {base + f[0], base + f[1], base + f[2]});
}

const std::vector<Vec3>& plane_vertices() {
  // Static because MeshCollider::shape hands out the address of this list, which has to outlive
  // the ColliderShape holding it.
  static const std::vector<Vec3> v = {{-5, 0, -5}, {5, 0, -5}, {5, 0, 5}, {-5, 0, 5}};
  return v;
}
const std::vector<int>& plane_triangles() {
  // The order 0, 2, 1 gives edges (10, 0, 10) and (10, 0, 0), whose cross product points to +y:
  // both triangles face up.
  static const std::vector<int> t = {0, 2, 1, 0, 3, 2};
  return t;
}

}  // namespace

Rigidbody* Collider::attached_rigidbody() const {
  for (const Transform* t = &transform(); t; t = t->parent()) {
    // The nearest Rigidbody ends the search even when it is in no world: the answer is then null,
    // not a body further up.
    if (Rigidbody* rb = t->game_object().get_component<Rigidbody>())
      return rb->world() ? rb : nullptr;
  }
  return nullptr;
}

void Collider::on_enable() {
  // The world is remembered so that on_disable leaves the same one it joined. Without a
  // PhysicsWorld in the runtime it stays null and the collider does nothing in physics.
  world_ = runtime().system<PhysicsWorld>();
  if (world_) world_->add(*this);
}

void Collider::on_disable() {
  if (world_) world_->remove(*this);
  world_ = nullptr;
}

void Collider::shape_changed() {
  if (world_) world_->shape_changed(*this);
}

void Collider::append_triangles(std::vector<float>& xyz, std::vector<int>& tris) const {
  const Transform& t = transform();
  // The shape already contains the scale, so below only rotation and position are applied to its
  // points.
  ColliderShape s = shape(t.lossy_scale());
  switch (s.kind) {
    case ColliderShape::Kind::Box:
      append_box(t, s.center, s.half_extents, xyz, tris);
      break;
    case ColliderShape::Kind::Sphere:
      // A sphere goes in as its enclosing cube, turned with the object: radius 1 gives a cube of
      // side 2.
      append_box(t, s.center, Vec3{s.radius, s.radius, s.radius}, xyz, tris);
      break;
    case ColliderShape::Kind::Capsule: {
      Vec3 h{s.radius, s.radius, s.radius};
      // Radius 0.5 and height 2 along y give half extents (0.5, 1, 0.5). The height includes the
      // caps, and the box is never shorter than the sphere of that radius.
      h[s.axis] = std::max(s.radius, s.height * 0.5f);
      append_box(t, s.center, h, xyz, tris);
      break;
    }
    case ColliderShape::Kind::Mesh: {
      if (!s.vertices || !s.triangles) break;
      int base = static_cast<int>(xyz.size() / 3);
      Vec3 pos = t.position();
      Quat rot = t.rotation();
      for (Vec3 v : *s.vertices) {
        Vec3 w = pos + rot * (s.center + scale(v, s.mesh_scale));
        xyz.insert(xyz.end(), {w.x, w.y, w.z});
      }
      int n = static_cast<int>(s.vertices->size());
      for (size_t i = 0; i + 2 < s.triangles->size(); i += 3) {
        int a = (*s.triangles)[i], b = (*s.triangles)[i + 1], c = (*s.triangles)[i + 2];
        // A triangle with an index out of range is dropped, but its vertices stay in the list, so
        // base + index still holds for the others. make_shape applies the same test.
        if (a < 0 || b < 0 || c < 0 || a >= n || b >= n || c >= n) continue;
        tris.insert(tris.end(), {base + a, base + b, base + c});
      }
      break;
    }
  }
}

ColliderShape BoxCollider::shape(Vec3 s) const {
  ColliderShape out;
  out.kind = ColliderShape::Kind::Box;
  out.center = scale(center, s);
  // Size (2, 1, 4) at scale (-1, 2, 1) gives half extents (1, 1, 2); the absolute value keeps a
  // mirrored object from getting negative ones.
  out.half_extents = abs3(scale(size, s)) * 0.5f;
  return out;
}

void BoxCollider::reflect(TypeBuilder<BoxCollider>& t) {
  reflect_base(t);
  t.field("size", &BoxCollider::size);
}

ColliderShape SphereCollider::shape(Vec3 s) const {
  ColliderShape out;
  out.kind = ColliderShape::Kind::Sphere;
  out.center = scale(center, s);
  // A sphere can't be stretched, so the largest axis decides: radius 0.5 at scale (1, 3, 2)
  // becomes 1.5.
  out.radius = std::fabs(radius) * max_abs(s);
  return out;
}

void SphereCollider::reflect(TypeBuilder<SphereCollider>& t) {
  reflect_base(t);
  t.field("radius", &SphereCollider::radius);
}

ColliderShape CapsuleCollider::shape(Vec3 s) const {
  ColliderShape out;
  out.kind = ColliderShape::Kind::Capsule;
  out.center = scale(center, s);
  out.axis = std::clamp(direction, 0, 2);
  Vec3 a = abs3(s);
  // The radius follows the larger scale of the two axes across the capsule; the scale along it
  // affects only the height.
  float across = out.axis == 0   ? std::max(a.y, a.z)
                 : out.axis == 1 ? std::max(a.x, a.z)
                                 : std::max(a.x, a.y);
  out.radius = std::fabs(radius) * across;
  // The height can't fall below the two caps. Radius 0.5 and height 2 along y at scale (3, 1, 1)
  // give radius 1.5 and height 3, a plain sphere.
  out.height = std::max(std::fabs(height) * a[out.axis], 2 * out.radius);
  return out;
}

void CapsuleCollider::reflect(TypeBuilder<CapsuleCollider>& t) {
  reflect_base(t);
  t.field("radius", &CapsuleCollider::radius)
      .field("height", &CapsuleCollider::height)
      .field("direction", &CapsuleCollider::direction);
}

ColliderShape MeshCollider::shape(Vec3 s) const {
  ColliderShape out;
  out.kind = ColliderShape::Kind::Mesh;
  out.center = scale(center, s);
  out.mesh_scale = s;
  out.convex = convex;
  if (mesh == "plane") {
    out.vertices = &plane_vertices();
    out.triangles = &plane_triangles();
  } else {
    // The shape borrows the component's own lists, so it must not be used after this collider is
    // gone. The vertices stay unscaled; users apply mesh_scale.
    out.vertices = &vertices;
    out.triangles = &triangles;
  }
  return out;
}

void MeshCollider::reflect(TypeBuilder<MeshCollider>& t) {
  reflect_base(t);
  t.field("mesh", &MeshCollider::mesh)
      .field("vertices", &MeshCollider::vertices)
      .field("triangles", &MeshCollider::triangles)
      .field("convex", &MeshCollider::convex);
}

}  // namespace engine
