#pragma once
// What components draw in the editor's view (paths, zones, sensor rays).
#include "engine/core/math.h"

namespace engine {

class Gizmos {
 public:
  virtual ~Gizmos() = default;
  Color color = Color::white();
  virtual void draw_line(Vec3 from, Vec3 to) = 0;
  virtual void draw_wire_cube(Vec3 center, Vec3 size) = 0;
  virtual void draw_cube(Vec3 center, Vec3 size) = 0;
  virtual void draw_wire_sphere(Vec3 center, float radius) = 0;
};

}  // namespace engine
