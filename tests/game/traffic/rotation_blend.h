#pragma once
// The rotation blend of the path follower and the rail written out as its formula, for tests
// that pin a turn: normalize(a * (1 - g) + b * g), b taken the shorter way round, g in 0..1.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/core/math.h"

namespace traffictest {

inline engine::Quat linear_blend(engine::Quat a, engine::Quat b, float g) {
  g = std::clamp(g, 0.0f, 1.0f);
  const float sign = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w < 0 ? -1.0f : 1.0f;
  const float x = a.x * (1 - g) + sign * b.x * g, y = a.y * (1 - g) + sign * b.y * g,
              z = a.z * (1 - g) + sign * b.z * g, w = a.w * (1 - g) + sign * b.w * g;
  const float l = std::sqrt(x * x + y * y + z * z + w * w);
  return {x / l, y / l, z / l, w / l};
}

// The same rotation (q and -q are one rotation), to within float rounding.
inline void expect_same_rotation(engine::Quat got, engine::Quat want) {
  const float d = std::fabs(got.x * want.x + got.y * want.y + got.z * want.z + got.w * want.w);
  EXPECT_NEAR(d, 1.0f, 1e-6f) << "got (" << got.x << ", " << got.y << ", " << got.z << ", "
                              << got.w << "), want (" << want.x << ", " << want.y << ", "
                              << want.z << ", " << want.w << ")";
}

}  // namespace traffictest
