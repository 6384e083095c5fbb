#pragma once
// Colliders: the shapes of things. A collider under a Rigidbody is part of that body; one with no
// Rigidbody above it is static scenery (and feeds the navigation mesh); `is_trigger` makes it a
// zone that reports bodies entering, staying in and leaving it (see PhysicsWorld).
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/scene/registry.h"

namespace engine {

class PhysicsWorld;
class Rigidbody;
struct ColliderRecord;

// A collider's shape in its object's frame, with the object's scale applied.
struct ColliderShape {
  enum class Kind { Box, Sphere, Capsule, Mesh };
  Kind kind = Kind::Box;
  Vec3 center;
  Vec3 half_extents{0.5f, 0.5f, 0.5f};          // box
  float radius = 0.5f;                          // sphere, capsule
  float height = 2.0f;                          // capsule, caps included
  int axis = 1;                                 // capsule: 0 = x, 1 = y, 2 = z
  const std::vector<Vec3>* vertices = nullptr;  // mesh, unscaled
  const std::vector<int>* triangles = nullptr;  // mesh, three indices per triangle
  Vec3 mesh_scale{1, 1, 1};
  bool convex = false;  // mesh: use the hull (required for a moving body)
};

class Collider : public Component {
 public:
  bool is_trigger = false;
  // Static scenery that only the follow camera keeps clear of (a lamp post, a tree's crown):
  // no body meets it, rays and the navigation mesh pass through it, sphere casts meet it. Under
  // a Rigidbody it is an ordinary part of the body.
  bool camera_only = false;
  Vec3 center;  // local offset of the shape

  virtual ColliderShape shape(Vec3 scale) const = 0;
  // World-space triangles of this collider (navigation mesh input); appends to the lists.
  void append_triangles(std::vector<float>& xyz, std::vector<int>& triangles) const;
  // The Rigidbody this collider moves with, if any (the nearest one on the object or above).
  Rigidbody* attached_rigidbody() const;
  // Call after changing the shape's fields (size, radius, is_trigger, ...) by code while the
  // collider is enabled; the world takes the new shape at its next step.
  void shape_changed();

  void on_enable() override;
  void on_disable() override;

 protected:
  // Base fields for each collider type's reflect().
  template <class T>
  static void reflect_base(TypeBuilder<T>& t) {
    t.field("is_trigger", static_cast<bool T::*>(&Collider::is_trigger))
        .field("camera_only", static_cast<bool T::*>(&Collider::camera_only))
        .field("center", static_cast<Vec3 T::*>(&Collider::center));
  }

 private:
  friend class PhysicsWorld;
  PhysicsWorld* world_ = nullptr;
  ColliderRecord* record_ = nullptr;
};

class BoxCollider : public Collider {
 public:
  Vec3 size{1, 1, 1};
  ColliderShape shape(Vec3 scale) const override;
  static void reflect(TypeBuilder<BoxCollider>& t);
};

class SphereCollider : public Collider {
 public:
  float radius = 0.5f;
  ColliderShape shape(Vec3 scale) const override;
  static void reflect(TypeBuilder<SphereCollider>& t);
};

class CapsuleCollider : public Collider {
 public:
  float radius = 0.5f;
  float height = 2.0f;
  int direction = 1;  // 0 = x, 1 = y, 2 = z
  ColliderShape shape(Vec3 scale) const override;
  static void reflect(TypeBuilder<CapsuleCollider>& t);
};

// A triangle mesh. Static scenery uses the triangles as they are; under a Rigidbody the mesh
// must be `convex` and its hull is used. `mesh` = "plane" gives a 10 x 10 m ground plane.
class MeshCollider : public Collider {
 public:
  std::string mesh;
  std::vector<Vec3> vertices;
  std::vector<int> triangles;
  bool convex = false;
  ColliderShape shape(Vec3 scale) const override;
  static void reflect(TypeBuilder<MeshCollider>& t);
};

}  // namespace engine
