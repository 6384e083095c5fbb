/*
 * Projects the transform handles into window pixels, finds the part under the cursor and turns
 * mouse movement into a local pose. The segments built for drawing are the same ones picking
 * measures against, so what is seen and what can be grabbed agree. Starting a drag freezes the
 * object's pose, axes, parent frame and handle size; each later pose is worked out from that
 * frozen start and the current pixel, not from the previous pose, so errors do not pile up. A drag
 * must therefore be begun before a pose is asked for.
 */
#include "engine/editor/handles.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace {

constexpr float kPickPixels = 8;
constexpr int kRingSegments = 48;

Vec3 axis_dir(Quat axes, int a) {
  Vec3 v;
  v[a] = 1;
  return axes * v;
}

Color axis_color(int a) {
  return a == 0 ? Color(0.95f, 0.25f, 0.25f) : a == 1 ? Color(0.3f, 0.9f, 0.3f)
                                                       : Color(0.3f, 0.5f, 1.0f);
}

HandlePart axis_part(int a) { return a == 0 ? HandlePart::X : a == 1 ? HandlePart::Y : HandlePart::Z; }
// Anything but X or Y yields 2, so the result names an axis only for X, Y and Z.
int part_axis(HandlePart p) { return p == HandlePart::X ? 0 : p == HandlePart::Y ? 1 : 2; }
// The axis a plane part holds still (its normal).
int plane_normal(HandlePart p) { return p == HandlePart::YZ ? 0 : p == HandlePart::XZ ? 1 : 2; }

// Projects p on the line through a and b and clamps t to the segment's ends. For a (0,0), b
// (10,0), p (13,4), t goes from 1.3 to 1 and the distance is 5. A segment of zero length gives the
// distance to a.
float segment_distance(Vec2 p, Vec2 a, Vec2 b, float* along = nullptr) {
  Vec2 ab{b.x - a.x, b.y - a.y}, ap{p.x - a.x, p.y - a.y};
  float len2 = ab.x * ab.x + ab.y * ab.y;
  float t = len2 > 0 ? std::clamp((ap.x * ab.x + ap.y * ab.y) / len2, 0.0f, 1.0f) : 0.0f;
  if (along) *along = t;
  float dx = a.x + ab.x * t - p.x, dy = a.y + ab.y * t - p.y;
  return std::sqrt(dx * dx + dy * dy);
}

float snap_to(float v, float step) { return std::round(v / step) * step; }

}  // namespace

std::optional<Vec2> ViewGeometry::project(Vec3 world, float* depth) const {
  Vec3 c = view.rotation.inverse() * (world - view.position);
  // A point at or behind the eye has no pixel, and dividing by a depth near zero would blow up.
  if (c.z <= 0.01f) return std::nullopt;
  float t = std::tan(view.field_of_view * kDeg2Rad * 0.5f);
  float aspect = static_cast<float>(width) / static_cast<float>(height);
  // t is half the view's height at depth 1, so nx and ny run from -1 to 1 across the picture. With
  // a 90 degree field of view and a square picture, c = (1, 0, 2) gives nx 0.5, three quarters of
  // the way across.
  float nx = c.x / (c.z * t * aspect), ny = c.y / (c.z * t);
  if (depth) *depth = c.z;
  return Vec2{(nx + 1) * 0.5f * static_cast<float>(width), (1 - ny) * 0.5f * static_cast<float>(height)};
}

// Undoes project: the pixel goes back to -1..1, with y flipped because pixels count downwards, and
// is then scaled to the view plane at depth 1.
Vec3 ViewGeometry::ray(Vec2 pixel) const {
  float t = std::tan(view.field_of_view * kDeg2Rad * 0.5f);
  float w = static_cast<float>(width), h = static_cast<float>(height);
  float nx = (2 * pixel.x / w - 1) * t * w / h;
  float ny = (1 - 2 * pixel.y / h) * t;
  return normalize(view.rotation * Vec3{nx, ny, 1});
}

float Handles::size_at(const ViewGeometry& g, Vec3 point) {
  Vec3 c = g.view.rotation.inverse() * (point - g.view.position);
  // The floor keeps the size positive when the point is very near or behind the eye.
  float d = std::max(c.z, 0.5f);
  // d times the tangent is half the picture's height in world units at that depth, so the handle
  // is 15 percent of the window's height long.
  return d * std::tan(g.view.field_of_view * kDeg2Rad * 0.5f) * 0.3f;
}

Quat Handles::axes(const Transform& t) const {
  return (local || mode == HandleMode::Scale) ? t.rotation() : Quat::identity();
}

std::vector<Handles::Line> Handles::lines(const ViewGeometry& g, const Transform& t) const {
  std::vector<Line> out;
  Vec3 o = t.position();
  Quat q = axes(t);
  float s = size_at(g, o);
  auto add = [&](Vec3 a, Vec3 b, Color c, HandlePart part) {
    float da = 0, db = 0;
    auto pa = g.project(a, &da), pb = g.project(b, &db);
    // A segment with one end behind the eye is dropped whole, not clipped.
    if (!pa || !pb) return;
    if (part_ != HandlePart::None && part_ == part) c = Color(1, 0.9f, 0.2f);
    out.push_back({*pa, *pb, c, part, std::min(da, db)});
  };
  for (int a = 0; a < 3; ++a) {
    Vec3 d = axis_dir(q, a);
    Color c = axis_color(a);
    HandlePart part = axis_part(a);
    if (mode == HandleMode::Rotate) {
      Vec3 u = axis_dir(q, (a + 1) % 3), v = axis_dir(q, (a + 2) % 3);
      for (int i = 0; i < kRingSegments; ++i) {
        float a0 = 2 * kPi * static_cast<float>(i) / kRingSegments;
        float a1 = 2 * kPi * static_cast<float>(i + 1) / kRingSegments;
        add(o + (u * std::cos(a0) + v * std::sin(a0)) * s,
            o + (u * std::cos(a1) + v * std::sin(a1)) * s, c, part);
      }
      continue;
    }
    add(o, o + d * s, c, part);
    // Arrow heads for moving, small boxes for scaling: two crossing strokes at the tip.
    Vec3 u = axis_dir(q, (a + 1) % 3), v = axis_dir(q, (a + 2) % 3);
    float k = s * 0.08f;
    Vec3 tip = o + d * s;
    if (mode == HandleMode::Move) {
      add(tip, tip - d * (k * 2) + u * k, c, part);
      add(tip, tip - d * (k * 2) - u * k, c, part);
      add(tip, tip - d * (k * 2) + v * k, c, part);
      add(tip, tip - d * (k * 2) - v * k, c, part);
    } else {
      for (int i = 0; i < 4; ++i) {
        Vec3 p0 = tip + (i & 1 ? u : u * -1.0f) * k + (i & 2 ? v : v * -1.0f) * k;
        add(p0, p0 - (i & 1 ? u : u * -1.0f) * (2 * k), c, part);
      }
    }
  }
  if (mode == HandleMode::Move) {
    // Plane squares between two axes, coloured as the axis they hold still.
    for (HandlePart p : {HandlePart::XY, HandlePart::YZ, HandlePart::XZ}) {
      int n = plane_normal(p);
      Vec3 u = axis_dir(q, (n + 1) % 3), v = axis_dir(q, (n + 2) % 3);
      // The corners go round the square in order, so neighbours form its edges. Starting at 0.25
      // of the handle's length keeps the square off the axis lines.
      Vec3 c0 = o + (u + v) * (s * 0.25f), c1 = o + u * (s * 0.45f) + v * (s * 0.25f),
           c2 = o + (u + v) * (s * 0.45f), c3 = o + u * (s * 0.25f) + v * (s * 0.45f);
      Color c = axis_color(n);
      add(c0, c1, c, p);
      add(c1, c2, c, p);
      add(c2, c3, c, p);
      add(c3, c0, c, p);
    }
  }
  if (mode == HandleMode::Scale) {
    float k = s * 0.1f;
    Vec3 u = axis_dir(q, 0) * k, v = axis_dir(q, 1) * k;
    add(o - u - v, o + u - v, Color(0.9f, 0.9f, 0.9f), HandlePart::Center);
    add(o + u - v, o + u + v, Color(0.9f, 0.9f, 0.9f), HandlePart::Center);
    add(o + u + v, o - u + v, Color(0.9f, 0.9f, 0.9f), HandlePart::Center);
    add(o - u + v, o - u - v, Color(0.9f, 0.9f, 0.9f), HandlePart::Center);
  }
  // Stable, so lines of equal depth keep the order they were added in and do not swap between
  // frames.
  std::stable_sort(out.begin(), out.end(), [](const Line& a, const Line& b) { return a.depth > b.depth; });
  return out;
}

HandlePart Handles::pick(const ViewGeometry& g, const Transform& t, Vec2 pixel) const {
  HandlePart best = HandlePart::None;
  float best_depth = 0, best_dist = 0;
  // Depths within 5 percent of the best count as equal. With a best depth of 10, a part at 9.4
  // wins outright, one at 9.8 wins only if closer to the cursor, and one at 10.6 loses.
  auto consider = [&](HandlePart part, float dist, float depth) {
    if (dist > kPickPixels) return;
    // Nearer to the camera wins; among parts at about the same depth, the closer to the cursor.
    bool better = best == HandlePart::None || depth < best_depth - 0.05f * best_depth ||
                  (depth <= best_depth + 0.05f * best_depth && dist < best_dist);
    if (better) {
      best = part;
      best_depth = depth;
      best_dist = dist;
    }
  };
  for (const Line& l : lines(g, t)) {
    float along = 0;
    float dist = segment_distance(pixel, l.from, l.to, &along);
    consider(l.part, dist, l.depth);
  }
  // The inside of a plane square counts as the square.
  if (mode == HandleMode::Move) {
    Vec3 o = t.position();
    Quat q = axes(t);
    float s = size_at(g, o);
    for (HandlePart p : {HandlePart::XY, HandlePart::YZ, HandlePart::XZ}) {
      int n = plane_normal(p);
      Vec3 u = axis_dir(q, (n + 1) % 3), v = axis_dir(q, (n + 2) % 3);
      Vec3 corners[4] = {o + (u + v) * (s * 0.25f), o + u * (s * 0.45f) + v * (s * 0.25f),
                         o + (u + v) * (s * 0.45f), o + u * (s * 0.25f) + v * (s * 0.45f)};
      Vec2 px[4];
      float depth = 1e30f;
      bool visible = true;
      for (int i = 0; i < 4 && visible; ++i) {
        float d = 0;
        auto pp = g.project(corners[i], &d);
        if (!pp) visible = false; else { px[i] = *pp; depth = std::min(depth, d); }
      }
      if (!visible) continue;
      // The pixel is inside when it lies on the same side of all four edges. Either sign will do,
      // since the square's winding reverses when seen from behind; zero, on an edge, does not
      // count against it.
      int sign = 0;
      bool inside = true;
      for (int i = 0; i < 4 && inside; ++i) {
        Vec2 a = px[i], b = px[(i + 1) % 4];
        float c = (b.x - a.x) * (pixel.y - a.y) - (b.y - a.y) * (pixel.x - a.x);
        int sg = c > 0 ? 1 : c < 0 ? -1 : 0;
        if (sg != 0 && sign != 0 && sg != sign) inside = false;
        if (sg != 0) sign = sg;
      }
      // Distance 0 lets the inside win over a line some pixels away at about the same depth.
      if (inside) consider(p, 0, depth);
    }
  }
  return best;
}

std::optional<Vec2> Handles::part_pixel(const ViewGeometry& g, const Transform& t,
                                        HandlePart part) const {
  Vec3 o = t.position();
  Quat q = axes(t);
  float s = size_at(g, o);
  Vec3 p = o;
  switch (part) {
    case HandlePart::X:
    case HandlePart::Y:
    case HandlePart::Z: {
      int a = part_axis(part);
      if (mode == HandleMode::Rotate) {
        Vec3 u = axis_dir(q, (a + 1) % 3), v = axis_dir(q, (a + 2) % 3);
        // A point of the ring's near half, an eighth of a turn from where the other two
        // rings may cross it.
        Vec3 to_cam = g.view.position - o;
        // The direction to the camera flattened into the ring's plane. It vanishes when looking
        // straight down the axis, so u stands in.
        Vec3 dir = u * dot(to_cam, u) + v * dot(to_cam, v);
        dir = length(dir) > 1e-4f ? normalize(dir) : u;
        p = o + normalize(dir + cross(axis_dir(q, a), dir)) * s;
      } else {
        // Beyond the plane squares, which end at 0.45.
        p = o + axis_dir(q, a) * (s * 0.7f);
      }
      break;
    }
    case HandlePart::XY:
    case HandlePart::YZ:
    case HandlePart::XZ: {
      int n = plane_normal(part);
      p = o + (axis_dir(q, (n + 1) % 3) + axis_dir(q, (n + 2) % 3)) * (s * 0.35f);
      break;
    }
    case HandlePart::Center: p = o; break;
    case HandlePart::None: return std::nullopt;
  }
  return g.project(p);
}

std::optional<float> Handles::along_axis(const ViewGeometry& g, Vec2 pixel, Vec3 dir) const {
  // The point of the axis line nearest the ray through the pixel.
  Vec3 r = g.ray(pixel), w0 = origin_ - g.view.position;
  // Closest points of two lines, shortened because dir and r both have length 1. The result is a
  // signed world distance along dir from origin_.
  float b = dot(dir, r), d = dot(dir, w0), e = dot(r, w0);
  float denom = 1 - b * b;
  if (denom < 1e-5f) return std::nullopt;  // looking along the axis
  return (b * e - d) / denom;
}

std::optional<Vec3> Handles::on_plane(const ViewGeometry& g, Vec2 pixel, Vec3 normal) const {
  Vec3 r = g.ray(pixel);
  float den = dot(r, normal);
  if (std::fabs(den) < 1e-4f) return std::nullopt;
  float t = dot(origin_ - g.view.position, normal) / den;
  // The plane is met behind the eye, where the cursor cannot be pointing.
  if (t <= 0) return std::nullopt;
  return g.view.position + r * t;
}

void Handles::begin_drag(const ViewGeometry& g, const Transform& t, HandlePart part, Vec2 pixel) {
  part_ = part;
  start_ = {t.local_position(), t.local_rotation(), t.local_scale()};
  origin_ = t.position();
  axes_ = axes(t);
  world_rot_ = t.rotation();
  Transform* parent = t.parent();
  // Without a parent, the identity rotation and unit scale make local and world offsets the same.
  parent_rot_ = parent ? parent->rotation() : Quat::identity();
  parent_scale_ = parent ? parent->lossy_scale() : Vec3{1, 1, 1};
  size_ = size_at(g, origin_);
  start_pixel_ = pixel;
  start_t_ = 0;
  if (part == HandlePart::X || part == HandlePart::Y || part == HandlePart::Z) {
    int a = part_axis(part);
    if (mode == HandleMode::Rotate) {
      if (auto h = on_plane(g, pixel, axis_dir(axes_, a))) start_hit_ = *h;
    } else if (auto tt = along_axis(g, pixel, axis_dir(axes_, a))) {
      start_t_ = *tt;
    }
  } else if (part != HandlePart::Center) {
    if (auto h = on_plane(g, pixel, axis_dir(axes_, plane_normal(part)))) start_hit_ = *h;
  }
}

LocalPose Handles::drag_to(const ViewGeometry& g, Vec2 pixel, bool snap) const {
  LocalPose pose = start_;
  // Takes the parent's rotation off first, then its scale: under a parent scaled by 2, a world
  // move of 4 becomes a local move of 2. An axis scaled to almost zero is left undivided.
  auto local_offset = [&](Vec3 world_delta) {
    Vec3 l = parent_rot_.inverse() * world_delta;
    for (int a = 0; a < 3; ++a)
      if (std::fabs(parent_scale_[a]) > 1e-6f) l[a] /= parent_scale_[a];
    return l;
  };
  switch (mode) {
    case HandleMode::Move: {
      Vec3 delta;
      if (part_ == HandlePart::X || part_ == HandlePart::Y || part_ == HandlePart::Z) {
        Vec3 d = axis_dir(axes_, part_axis(part_));
        auto tt = along_axis(g, pixel, d);
        if (!tt) return pose;
        float moved = *tt - start_t_;
        // Snaps the distance moved, not the position: an object at 0.3 dragged by 0.6 moves 0.5
        // and lands on 0.8, off the grid.
        if (snap) moved = snap_to(moved, kMoveSnap);
        delta = d * moved;
      } else if (part_ != HandlePart::Center && part_ != HandlePart::None) {
        auto hit = on_plane(g, pixel, axis_dir(axes_, plane_normal(part_)));
        if (!hit) return pose;
        Vec3 in_axes = axes_.inverse() * (*hit - start_hit_);
        if (snap)
          for (int a = 0; a < 3; ++a) in_axes[a] = snap_to(in_axes[a], kMoveSnap);
        // Clears what rounding leaves along the normal, so the object stays in its plane.
        in_axes[plane_normal(part_)] = 0;
        delta = axes_ * in_axes;
      }
      pose.position = start_.position + local_offset(delta);
      break;
    }
    case HandleMode::Rotate: {
      if (part_ == HandlePart::None || part_ == HandlePart::Center) break;
      Vec3 n = axis_dir(axes_, part_axis(part_));
      auto hit = on_plane(g, pixel, n);
      if (!hit) return pose;
      Vec3 v0 = start_hit_ - origin_, v1 = *hit - origin_;
      if (length(v0) < 1e-5f || length(v1) < 1e-5f) return pose;
      // Signed angle about n from the grabbed point to the current one, within half a turn: 190
      // degrees reads as -170, which is the same orientation.
      float angle = std::atan2(dot(n, cross(v0, v1)), dot(v0, v1)) * kRad2Deg;
      if (snap) angle = snap_to(angle, kRotateSnap);
      // n is a world direction, so the turn goes on the left of the world rotation; the parent's
      // rotation is taken off afterwards.
      Quat world = normalize(Quat::angle_axis(angle, n) * world_rot_);
      pose.rotation = normalize(parent_rot_.inverse() * world);
      break;
    }
    case HandleMode::Scale: {
      if (part_ == HandlePart::Center) {
        // Each 100 pixels upwards add the starting size once more. The floor stops a long downward
        // drag from reaching zero or mirroring the object.
        float factor = std::max(0.01f, 1 + (start_pixel_.y - pixel.y) / 100.0f);
        for (int a = 0; a < 3; ++a) {
          pose.scale[a] = start_.scale[a] * factor;
          // Here the resulting scale is snapped, not the change: 1.27 becomes 1.3.
          if (snap) pose.scale[a] = snap_to(pose.scale[a], kScaleSnap);
        }
      } else if (part_ != HandlePart::None) {
        int a = part_axis(part_);
        auto tt = along_axis(g, pixel, axis_dir(axes_, a));
        if (!tt) return pose;
        // Measured in handle lengths: pulling the tip out by one full length doubles the scale,
        // however far away the object is.
        float factor = 1 + (*tt - start_t_) / size_;
        pose.scale[a] = start_.scale[a] * factor;
        if (snap) pose.scale[a] = snap_to(pose.scale[a], kScaleSnap);
      }
      break;
    }
  }
  return pose;
}

}  // namespace engine
