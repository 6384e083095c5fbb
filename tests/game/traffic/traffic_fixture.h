#pragma once
// A headless world for the traffic components: a runtime (frames of 0.02 s unless a test asks
// otherwise, so one frame is one physics step), the scene module for object copies, navigation
// and physics, and every registered type of the game.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/gizmos.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/nav/nav_system.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "engine/scene/scene_system.h"

namespace traffictest {

engine::RuntimeOptions options_with_frame(double frame_time);

class TrafficWorld : public ::testing::Test {
 protected:
  explicit TrafficWorld(double frame_time = 0.02);
  ~TrafficWorld() override;

  void frames(int n) {
    for (int i = 0; i < n; ++i) rt.frame();
  }
  engine::GameObject* object(const std::string& name, engine::Vec3 at = {},
                             engine::GameObject* parent = nullptr);
  // A static box (navigation mesh and ray casts see it).
  engine::GameObject* box(const std::string& name, engine::Vec3 at, engine::Vec3 size,
                          const std::string& tag = "Untagged");
  // A box carried by a kinematic body (ray casts see it, the navigation mesh does not).
  engine::GameObject* moving_box(const std::string& name, engine::Vec3 at, engine::Vec3 size,
                                 const std::string& tag = "Untagged");
  int log_count(const std::string& line) const;

  engine::Runtime rt;
  engine::SceneSystem scenes;
  engine::NavSystem nav;
  engine::PhysicsWorld physics;
};

// Records what a component draws in the editor view.
struct RecordingGizmos : engine::Gizmos {
  struct Shape {
    enum Kind { Line, Cube, WireCube, WireSphere } kind;
    engine::Vec3 a, b;
    engine::Color color;
  };
  std::vector<Shape> shapes;
  void draw_line(engine::Vec3 from, engine::Vec3 to) override {
    shapes.push_back({Shape::Line, from, to, color});
  }
  void draw_cube(engine::Vec3 c, engine::Vec3 s) override {
    shapes.push_back({Shape::Cube, c, s, color});
  }
  void draw_wire_cube(engine::Vec3 c, engine::Vec3 s) override {
    shapes.push_back({Shape::WireCube, c, s, color});
  }
  void draw_wire_sphere(engine::Vec3 c, float r) override {
    shapes.push_back({Shape::WireSphere, c, {r, r, r}, color});
  }
  int count(Shape::Kind k, float size = -1) const {
    int n = 0;
    for (const Shape& s : shapes)
      if (s.kind == k && (size < 0 || std::abs(s.b.x - size) < 1e-6f)) ++n;
    return n;
  }
};

inline ::testing::AssertionResult near(engine::Vec3 a, engine::Vec3 b, float tol = 1e-4f) {
  if (engine::distance(a, b) <= tol) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs ("
                                       << b.x << ", " << b.y << ", " << b.z << ")";
}

}  // namespace traffictest
