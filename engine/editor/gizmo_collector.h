#pragma once
// Gizmos that components draw in the editor view, collected into lines and boxes for the
// renderer. Wire shapes become lines; solid cubes stay boxes.
#include "engine/core/gizmos.h"
#include "engine/render/renderer.h"

namespace engine {

class GizmoCollector : public Gizmos {
 public:
  explicit GizmoCollector(DebugShapes& out) : out_(out) {}
  void draw_line(Vec3 from, Vec3 to) override;
  void draw_wire_cube(Vec3 center, Vec3 size) override;
  void draw_cube(Vec3 center, Vec3 size) override;
  void draw_wire_sphere(Vec3 center, float radius) override;

 private:
  DebugShapes& out_;
};

}  // namespace engine
