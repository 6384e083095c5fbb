// Bullet shapes for colliders, and the small helpers the world's records share.
#include <algorithm>
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_internal.h"

namespace engine {

uint64_t chain_version(const Transform& t) {
  // The sum serves only for comparison with one kept earlier: versions 3 and 4 give 7, and a rise
  // in either shows as a different number.
  uint64_t v = 0;
  for (const Transform* p = &t; p; p = p->parent()) v += p->version();
  return v;
}

Collider* PhysicsBody::primary() const {
  return parts.empty() ? nullptr : parts[0]->collider;
}

std::unique_ptr<btCollisionShape> make_shape(ColliderRecord& record, bool for_moving_body) {
  // Built around the origin: the offset is not in the Bullet shape but goes into record.center at
  // the end, and the caller has to apply it.
  ColliderShape s = record.collider->shape(record.scale);
  const float kMin = 1e-4f;  // Bullet dislikes shapes of zero size
  std::unique_ptr<btCollisionShape> shape;
  switch (s.kind) {
    case ColliderShape::Kind::Box: {
      Vec3 h{std::max(s.half_extents.x, kMin), std::max(s.half_extents.y, kMin),
             std::max(s.half_extents.z, kMin)};
      shape = std::make_unique<btBoxShape>(to_bt(h));
      break;
    }
    case ColliderShape::Kind::Sphere:
      shape = std::make_unique<btSphereShape>(std::max(s.radius, kMin));
      break;
    case ColliderShape::Kind::Capsule: {
      float r = std::max(s.radius, kMin);
      // Bullet's capsule height is the distance between the cap centres, so the caps come off:
      // height 2 and radius 0.5 leave 1.
      float cyl = std::max(s.height - 2 * r, 0.0f);
      if (s.axis == 0)
        shape = std::make_unique<btCapsuleShapeX>(r, cyl);
      else if (s.axis == 2)
        shape = std::make_unique<btCapsuleShapeZ>(r, cyl);
      else
        shape = std::make_unique<btCapsuleShape>(r, cyl);
      break;
    }
    case ColliderShape::Kind::Mesh: {
      if (!s.vertices || !s.triangles || s.vertices->empty() || s.triangles->size() < 3) break;
      // A moving body gets the hull even when the collider is not marked convex.
      if (s.convex || for_moving_body) {
        auto hull = std::make_unique<btConvexHullShape>();
        // The false puts off recomputing the bounds at each point; recalcLocalAabb does it once
        // after the loop, and without it the bounds would be stale.
        for (Vec3 v : *s.vertices) hull->addPoint(to_bt(scale(v, s.mesh_scale)), false);
        hull->recalcLocalAabb();
        shape = std::move(hull);
        break;
      }
      record.mesh_vertices.clear();
      record.mesh_indices.clear();
      for (Vec3 v : *s.vertices) {
        Vec3 w = scale(v, s.mesh_scale);
        record.mesh_vertices.insert(record.mesh_vertices.end(), {w.x, w.y, w.z});
      }
      int n = static_cast<int>(s.vertices->size());
      for (size_t i = 0; i + 2 < s.triangles->size(); i += 3) {
        int a = (*s.triangles)[i], b = (*s.triangles)[i + 1], c = (*s.triangles)[i + 2];
        if (a < 0 || b < 0 || c < 0 || a >= n || b >= n || c >= n) continue;
        record.mesh_indices.insert(record.mesh_indices.end(), {a, b, c});
      }
      if (record.mesh_indices.empty()) break;
      // Bullet does not copy these arrays: it reads the record's vectors in place. They must not
      // be resized or freed while the shape is in use, and the shape in turn points to
      // record.mesh.
      record.mesh = std::make_unique<btTriangleIndexVertexArray>(
          static_cast<int>(record.mesh_indices.size() / 3), record.mesh_indices.data(),
          3 * static_cast<int>(sizeof(int)), n, record.mesh_vertices.data(),
          3 * static_cast<int>(sizeof(float)));
      shape = std::make_unique<btBvhTriangleMeshShape>(record.mesh.get(), true);
      break;
    }
  }
  // Missing lists or no valid triangle end up here, so the caller gets a shape that hits nothing
  // instead of null.
  if (!shape) shape = std::make_unique<btEmptyShape>();
  record.center = s.center;
  return shape;
}

bool ClosestRay::needsCollision(btBroadphaseProxy* proxy) const {
  // The group and mask filter comes first, so the exact box tests below can't report an object the
  // caller filtered out.
  if (!ClosestRayResultCallback::needsCollision(proxy)) return false;
  auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
  if (object == exclude) return false;
  const btCollisionShape* shape = object->getCollisionShape();
  if (shape->getShapeType() == BOX_SHAPE_PROXYTYPE) {
    test_box(*object, object->getWorldTransform(), *static_cast<const btBoxShape*>(shape), -1);
    return false;  // done here
  }
  // A body's boxes off its centre (a car's body box) are a compound of boxes in Bullet: tested
  // exactly too, child by child, rather than by Bullet's far costlier GJK cast.
  if (shape->getShapeType() == COMPOUND_SHAPE_PROXYTYPE &&
      only_boxes(*static_cast<const btCompoundShape*>(shape))) {
    const auto& compound = *static_cast<const btCompoundShape*>(shape);
    const btTransform& t = object->getWorldTransform();
    // Each child is placed in the world by the body's pose times its own. A nearer hit in one
    // child shortens the ray for the next, so the order doesn't affect which is closest.
    for (int i = 0; i < compound.getNumChildShapes(); ++i)
      test_box(*object, t * compound.getChildTransform(i),
               *static_cast<const btBoxShape*>(compound.getChildShape(i)), i);
    return false;
  }
  // Bullet's cast (GJK for compound children) only keeps a hit nearer than the nearest so far,
  // and its hit lies within a millimetre of the shape, so inside the object's bounds: bounds
  // that the ray enters no nearer than that hit cannot give one.
  return !(m_closestHitFraction < 1) ||
         enters_bounds_before(proxy->m_aabbMin, proxy->m_aabbMax, m_closestHitFraction);
}

// Clips the ray against the padded bounds axis by axis, keeping the stretch [enter, leave] that
// lies within all three. On a 100 m ray with a hit at 0.3, bounds starting 40 m along are entered
// at 0.3995 and can be skipped.
bool ClosestRay::enters_bounds_before(const btVector3& lo, const btVector3& hi,
                                      btScalar fraction) const {
  constexpr btScalar kSlack = 0.05f;  // m, far more than the cast's tolerance
  const btVector3 d = m_rayToWorld - m_rayFromWorld;
  btScalar enter = 0, leave = 1;
  for (int i = 0; i < 3; ++i) {
    const btScalar a0 = lo[i] - kSlack - m_rayFromWorld[i], b0 = hi[i] + kSlack - m_rayFromWorld[i];
    // Parallel to this pair of planes the ray is between them for its whole length or not at all,
    // and dividing by d would blow up.
    if (std::fabs(d[i]) < 1e-12f) {
      if (a0 > 0 || b0 < 0) return false;
      continue;
    }
    btScalar a = a0 / d[i], b = b0 / d[i];
    if (a > b) std::swap(a, b);
    enter = std::max(enter, a);
    leave = std::min(leave, b);
    if (enter > leave) return false;
  }
  return enter < fraction;
}

btScalar ClosestRay::addSingleResult(btCollisionWorld::LocalRayResult& r, bool normal_in_world) {
  // Compound children report their index as the "triangle" index.
  child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
  // The base class stores the hit and returns its fraction, which Bullet uses to limit what
  // follows.
  return ClosestRayResultCallback::addSingleResult(r, normal_in_world);
}

bool ClosestRay::only_boxes(const btCompoundShape& compound) {
  for (int i = 0; i < compound.getNumChildShapes(); ++i)
    if (compound.getChildShape(i)->getShapeType() != BOX_SHAPE_PROXYTYPE) return false;
  // An empty compound is left to Bullet, as is one with a nested compound, since only direct
  // children are looked at.
  return compound.getNumChildShapes() > 0;
}

bool segment_enters_box(const btVector3& from, const btVector3& d, const btVector3& h,
                        btScalar& enter, int& axis) {
  // The slabs between each pair of faces: the segment is inside the box where it is inside
  // all three.
  enter = 0;
  axis = -1;
  btScalar leave = 1;
  for (int i = 0; i < 3; ++i) {
    if (std::fabs(d[i]) < 1e-12f) {
      if (from[i] < -h[i] || from[i] > h[i]) return false;
      continue;
    }
    btScalar a = (-h[i] - from[i]) / d[i], b = (h[i] - from[i]) / d[i];
    if (a > b) std::swap(a, b);
    if (a > enter) enter = a, axis = i;
    leave = std::min(leave, b);
    if (enter > leave) return false;
  }
  return true;
}

void ClosestRay::test_box(const btCollisionObject& object, const btTransform& t,
                          const btBoxShape& box, int child_index) const {
  btTransform inv = t.inverse();
  btVector3 from = inv * m_rayFromWorld;
  btVector3 d = inv * m_rayToWorld - from;
  btScalar enter = 0;
  int axis = -1;
  if (!segment_enters_box(from, d, box.getHalfExtentsWithMargin(), enter, axis)) return;
  // axis < 0: the ray starts inside the box, which (as for every shape) is not a hit.
  if (axis < 0 || enter >= m_closestHitFraction) return;
  btVector3 n(0, 0, 0);
  n[axis] = d[axis] > 0 ? -1 : 1;
  auto& self = const_cast<ClosestRay&>(*this);
  self.m_closestHitFraction = enter;
  self.m_collisionObject = &object;
  self.m_hitNormalWorld = t.getBasis() * n;
  self.m_hitPointWorld.setInterpolate3(m_rayFromWorld, m_rayToWorld, enter);
  child = child_index;
}

void* VehicleRaycaster::castRay(const btVector3& from, const btVector3& to,
                                btVehicleRaycasterResult& result) {
  ClosestRay cb(from, to);
  cb.exclude = self;
  cb.m_collisionFilterGroup = kQueryGroup;
  cb.m_collisionFilterMask = kStaticGroup | kDynamicGroup | kKinematicGroup;
  world->rayTest(from, to, cb);
  hits.push_back(cb.hasHit() ? cb.m_collisionObject : nullptr);
  if (!cb.hasHit()) return nullptr;
  result.m_hitPointInWorld = cb.m_hitPointWorld;
  result.m_hitNormalInWorld = cb.m_hitNormalWorld.normalized();
  result.m_distFraction = cb.m_closestHitFraction;
  return const_cast<btCollisionObject*>(cb.m_collisionObject);
}

}  // namespace engine
