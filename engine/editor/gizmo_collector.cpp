/*
 * Turns gizmo draw calls into line and box records appended to the shared output, each stamped
 * with the colour current at the time of the call.
 */
#include "engine/editor/gizmo_collector.h"

#include <cmath>

namespace engine {

void GizmoCollector::draw_line(Vec3 from, Vec3 to) {
  out_.lines.push_back({from, to, color});
}

void GizmoCollector::draw_wire_cube(Vec3 c, Vec3 size) {
  Vec3 h = size * 0.5f;
  auto corner = [&](int i) {
    return Vec3{c.x + ((i & 1) ? h.x : -h.x), c.y + ((i & 2) ? h.y : -h.y),
                c.z + ((i & 4) ? h.z : -h.z)};
  };
  // Bit k of a corner index picks the side on axis k, so joining i to i | bit only where that bit
  // is clear yields the 12 edges once each; corner 0 joins 1, 2 and 4.
  for (int i = 0; i < 8; ++i)
    for (int bit : {1, 2, 4})
      if (!(i & bit)) draw_line(corner(i), corner(i | bit));
}

void GizmoCollector::draw_cube(Vec3 center, Vec3 size) {
  out_.boxes.push_back({center, size, color});
}

void GizmoCollector::draw_wire_sphere(Vec3 c, float r) {
  const int n = 32;
  for (int axis = 0; axis < 3; ++axis) {
    auto point = [&](int i) {
      float a = 2 * kPi * static_cast<float>(i) / n;
      float u = std::cos(a) * r, v = std::sin(a) * r;
      return axis == 0   ? Vec3{c.x, c.y + u, c.z + v}
             : axis == 1 ? Vec3{c.x + u, c.y, c.z + v}
                         : Vec3{c.x + u, c.y + v, c.z};
    };
    for (int i = 0; i < n; ++i) draw_line(point(i), point(i + 1));
  }
}

}  // namespace engine
