/*
 * Quaternion blending, angle measurement and conversion to and from directions and Euler angles. A
 * quaternion and its negation are the same rotation, so the blends flip one input when the dot
 * product is negative, and angle_between ignores the sign. Public angles are in degrees.
 */
#include "engine/core/math.h"

namespace engine {

float dot(Quat a, Quat b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }

Quat normalize(Quat q) {
  float l = std::sqrt(dot(q, q));
  // Too short to divide by, so it becomes no rotation.
  if (l < 1e-8f) return Quat::identity();
  return {q.x / l, q.y / l, q.z / l, q.w / l};
}

Quat slerp(Quat a, Quat b, float t) {
  t = clamp01(t);
  float d = dot(a, b);
  if (d < 0) {
    b = {-b.x, -b.y, -b.z, -b.w};
    d = -d;
  }
  // Nearly equal rotations make sin(theta) approach 0, so a straight blend replaces the division
  // by it.
  if (d > 0.9995f) {
    return normalize(Quat{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t,
                          a.w + (b.w - a.w) * t});
  }
  float theta = std::acos(d);
  float s = std::sin(theta);
  float wa = std::sin((1 - t) * theta) / s, wb = std::sin(t * theta) / s;
  return normalize(Quat{a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb,
                        a.w * wa + b.w * wb});
}

Quat nlerp(Quat a, Quat b, float t) {
  t = clamp01(t);
  if (dot(a, b) < 0) b = {-b.x, -b.y, -b.z, -b.w};
  return normalize(Quat{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t,
                        a.w + (b.w - a.w) * t});
}

float angle_between(Quat a, Quat b) {
  // Rounding can push the dot product above 1, where acos gives NaN. It is the cosine of half the
  // angle, hence the doubling below.
  float d = std::min(std::fabs(dot(normalize(a), normalize(b))), 1.0f);
  return 2.0f * std::acos(d) * kRad2Deg;
}

// Never overshoots: 90 degrees apart with a limit of 30 blends by a third, and within the limit it
// returns the target itself.
Quat rotate_towards(Quat from, Quat to, float max_degrees) {
  float angle = angle_between(from, to);
  if (angle <= max_degrees || angle == 0.0f) return to;
  return slerp(from, to, max_degrees / angle);
}

Quat Quat::look_rotation(Vec3 dir, Vec3 up) {
  Vec3 f = normalize(dir);
  if (length_squared(f) == 0.0f) return identity();
  Vec3 r = normalize(cross(up, f));
  // The direction is parallel to up, so another axis supplies the sideways vector.
  if (length_squared(r) == 0.0f) r = normalize(cross(Vec3::forward(), f));
  Vec3 u = cross(f, r);
  // Rotation matrix with columns r, u, f to quaternion.
  float m00 = r.x, m01 = u.x, m02 = f.x;
  float m10 = r.y, m11 = u.y, m12 = f.y;
  float m20 = r.z, m21 = u.z, m22 = f.z;
  float trace = m00 + m11 + m22;
  Quat q;
  // Each branch solves first for a component that is not near 0, keeping the divisor s large.
  if (trace > 0) {
    float s = std::sqrt(trace + 1.0f) * 2;
    q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
  } else if (m00 > m11 && m00 > m22) {
    float s = std::sqrt(1.0f + m00 - m11 - m22) * 2;
    q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
  } else if (m11 > m22) {
    float s = std::sqrt(1.0f + m11 - m00 - m22) * 2;
    q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
  } else {
    float s = std::sqrt(1.0f + m22 - m00 - m11) * 2;
    q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
  }
  return normalize(q);
}

Vec3 Quat::euler_angles() const {
  // Inverse of euler(): rotation = Ry * Rx * Rz.
  Quat q = normalize(*this);
  float sinx = 2.0f * (q.w * q.x - q.y * q.z);
  sinx = std::clamp(sinx, -1.0f, 1.0f);
  float ex = std::asin(sinx);
  float ey, ez;
  if (std::fabs(sinx) < 0.9999f) {
    ey = std::atan2(2.0f * (q.x * q.z + q.w * q.y), 1.0f - 2.0f * (q.x * q.x + q.y * q.y));
    ez = std::atan2(2.0f * (q.x * q.y + q.w * q.z), 1.0f - 2.0f * (q.x * q.x + q.z * q.z));
  } else {
    // Looking straight up or down, yaw and roll turn about the same axis, so yaw takes it all.
    ey = std::atan2(-2.0f * (q.x * q.z - q.w * q.y), 1.0f - 2.0f * (q.y * q.y + q.z * q.z));
    ez = 0.0f;
  }
  // Brings angles into 0 to 360: -30 becomes 330.
  auto wrap = [](float rad) {
    float d = std::fmod(rad * kRad2Deg, 360.0f);
    return d < 0 ? d + 360.0f : d;
  };
  return {wrap(ex), wrap(ey), wrap(ez)};
}

}  // namespace engine
