// Sphere casts: a sphere swept along a line, for things that must keep clear of the world (a
// follow camera). Boxes are tested here exactly, as boxes grown by the sphere's radius (Bullet's
// convex sweep, like its ray cast, is iterative and loose on a box hundreds of metres long);
// other shapes go to Bullet's sweep.
#include <algorithm>
#include <cmath>

#include "engine/physics/collider.h"
#include "engine/physics/physics_world_impl.h"

namespace engine {

namespace {

struct ClosestSweep : btCollisionWorld::ClosestConvexResultCallback {
  ClosestSweep(const btVector3& from, const btVector3& to, btScalar radius)
      : ClosestConvexResultCallback(from, to), radius(radius) {}
  btScalar radius;
  const btCollisionObject* ignore = nullptr;
  int child = -1;  // compound child met, -1 for a whole shape

  bool needsCollision(btBroadphaseProxy* proxy) const override {
    if (!ClosestConvexResultCallback::needsCollision(proxy)) return false;
    auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    if (object == ignore) return false;
    const btCollisionShape* shape = object->getCollisionShape();
    auto& self = const_cast<ClosestSweep&>(*this);
    if (shape->getShapeType() == BOX_SHAPE_PROXYTYPE) {
      self.test_box(*object, object->getWorldTransform(), *static_cast<const btBoxShape*>(shape),
                    -1);
      return false;
    }
    if (shape->getShapeType() == COMPOUND_SHAPE_PROXYTYPE) {
      const auto& compound = *static_cast<const btCompoundShape*>(shape);
      bool boxes = compound.getNumChildShapes() > 0;
      for (int i = 0; i < compound.getNumChildShapes() && boxes; ++i)
        boxes = compound.getChildShape(i)->getShapeType() == BOX_SHAPE_PROXYTYPE;
      if (boxes) {
        const btTransform& t = object->getWorldTransform();
        for (int i = 0; i < compound.getNumChildShapes(); ++i)
          self.test_box(*object, t * compound.getChildTransform(i),
                        *static_cast<const btBoxShape*>(compound.getChildShape(i)), i);
        return false;
      }
    }
    return true;  // Bullet's sweep
  }

  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normal_in_world) override {
    if (r.m_hitFraction >= m_closestHitFraction) return m_closestHitFraction;
    child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    return ClosestConvexResultCallback::addSingleResult(r, normal_in_world);
  }

  // The segment of the sphere's centre against the box grown by the radius.
  void test_box(const btCollisionObject& object, const btTransform& t, const btBoxShape& box,
                int child_index) {
    btTransform inv = t.inverse();
    btVector3 from = inv * m_convexFromWorld;
    btVector3 d = inv * m_convexToWorld - from;
    btVector3 h = box.getHalfExtentsWithMargin();
    bool centre_inside = true;
    for (int i = 0; i < 3; ++i) centre_inside = centre_inside && std::fabs(from[i]) <= h[i];
    if (centre_inside) return;  // as a ray does, a sweep that starts inside passes out of it
    h += btVector3(radius, radius, radius);
    btScalar enter = 0;
    int axis = -1;
    if (!segment_enters_box(from, d, h, enter, axis)) return;
    btVector3 n(0, 0, 0);
    if (axis < 0) {
      // Already touching at the start (the centre is within the radius of the box): stopped
      // at once, pushed out along the nearest face.
      int best = 0;
      btScalar most = -1e30f;
      for (int i = 0; i < 3; ++i) {
        btScalar gap = std::fabs(from[i]) - (h[i] - radius);
        if (gap > most) most = gap, best = i;
      }
      axis = best;
      n[axis] = from[axis] >= 0 ? 1 : -1;
      enter = 0;
    } else {
      n[axis] = d[axis] > 0 ? -1 : 1;
    }
    if (enter >= m_closestHitFraction) return;
    m_closestHitFraction = enter;
    m_hitCollisionObject = &object;
    m_hitNormalWorld = t.getBasis() * n;
    btVector3 centre;
    centre.setInterpolate3(m_convexFromWorld, m_convexToWorld, enter);
    m_hitPointWorld = centre - m_hitNormalWorld * radius;
    child = child_index;
  }
};

}  // namespace

bool PhysicsWorld::sphere_cast(Vec3 origin, float radius, Vec3 direction, float max_distance,
                               RaycastHit& hit, const Rigidbody* ignore) const {
  hit = {};
  Vec3 d = normalize(direction);
  if (d == Vec3{} || !(max_distance > 0) || !(radius > 0)) return false;
  max_distance = std::min(max_distance, 1e6f);
  btVector3 from = to_bt(origin), to = to_bt(origin + d * max_distance);
  ClosestSweep cb(from, to, radius);
  cb.m_collisionFilterGroup = kQueryGroup;
  cb.m_collisionFilterMask = kStaticGroup | kDynamicGroup | kKinematicGroup | kCameraGroup;
  if (ignore) {
    for (const auto& b : impl_->bodies)
      if (b->rb == ignore && b->in_world) cb.ignore = b->body.get();
  }
  btSphereShape sphere(radius);
  btTransform start = btTransform::getIdentity(), end = btTransform::getIdentity();
  start.setOrigin(from);
  end.setOrigin(to);
  impl_->world.convexSweepTest(&sphere, start, end, cb, 0.0f);
  if (!cb.hasHit()) return false;
  return fill_hit(cb.m_hitCollisionObject, cb.child, cb.m_hitPointWorld, cb.m_hitNormalWorld,
                  cb.m_closestHitFraction, max_distance, hit);
}

}  // namespace engine
