// The path follower: one following run visits the point list at the physics rate, with each
// node's speed, smooth turning, stop points and smooth stopping; the editor preview steps a run
// by hand.
#include <cstddef>

#include "engine/core/runtime.h"
#include "game/traffic/car_path.h"
#include "game/traffic/node_script.h"

namespace game {

using engine::Quat;
using engine::Vec3;

namespace {

constexpr float kStoppedSpeed = 0.05f;
constexpr float kSpeedAfterStop = 2;

// How far the owner is from node n - 1 along the way to node n, 0..1 (0 when the two coincide
// or there is no node before n).
float fraction(Vec3 owner, const NodeScript* before, const NodeScript* node) {
  if (!before || !node) return 0;
  Vec3 a = before->transform().position();
  float span = engine::distance(node->transform().position(), a);
  if (span == 0) return 0;
  return engine::clamp01(engine::distance(owner, a) / span);
}

}  // namespace

engine::Routine CarPath::Following() {
  for (;;) {
    const uint64_t build_seen = builds_;
    bool waited = false;
    int n = 0;
    size_t k = 0;
    // Read live: an editing command may rebuild the list while the preview run is in a pass.
    while (k < points_.size() && builds_ == build_seen) {
      const Vec3 p = points_[k];
      const int count = static_cast<int>(Nodes.size());
      NodeScript* cur = n < count ? node(Nodes[n]) : nullptr;
      NodeScript* prev = n > 0 && n - 1 < count ? node(Nodes[n - 1]) : nullptr;
      bool stopping = false, accelerating = false;
      if (cur && cur->StopPoint && cur->SmoothStopping) {
        stopping = true;
        OriginalSpeed_ = cur->Speed;
      } else if (prev && cur && prev->StopPoint && prev->SmoothStopping) {
        accelerating = true;
        OriginalSpeed_ = cur->Speed;
        cur->Speed = kSpeedAfterStop;
      }

      while (engine::distance(transform().position(), p) > NodeThreshold) {
        const float dt = step_seconds();
        const float v = cur ? cur->Speed : SingleSpeed;
        transform().set_position(engine::move_towards(transform().position(), p, dt * v));

        const Vec3 here = transform().position();
        Vec3 d = points_.size() > k ? points_[k] - here : p - here;
        bool turn = !engine::approximately_equal(d, Vec3::zero());
        if (!turn && k + 1 < points_.size()) {
          d = points_[k + 1] - here;
          turn = true;
        }
        if (turn)
          transform().set_rotation(
              engine::nlerp(transform().rotation(), Quat::look_rotation(d), dt * RotationSpeed));

        if (stopping) {
          if (cur->Speed <= kStoppedSpeed) {
            cur->Speed = SingleSpeedForAllNodes ? SingleSpeed : OriginalSpeed_;
            break;
          }
          cur->Speed = engine::lerp(OriginalSpeed_, 0.0f, fraction(here, prev, cur));
        } else if (accelerating) {
          if (cur->Speed >= OriginalSpeed_) {
            cur->Speed = SingleSpeedForAllNodes ? SingleSpeed : OriginalSpeed_;
            break;
          }
          cur->Speed = engine::lerp(kSpeedAfterStop, OriginalSpeed_, fraction(here, prev, cur));
        }
        waited = true;
        co_await engine::next_fixed_step();
        if (builds_ != build_seen) break;
      }
      if (builds_ != build_seen) break;
      if (stopping && cur->Speed != OriginalSpeed_) cur->Speed = OriginalSpeed_;
      ++k;

      // Node advance: the target point is a node's position or a curve node's exit handle.
      for (const auto& entry : Nodes) {
        NodeScript* ns = node(entry);
        if (!ns) continue;
        if (!engine::approximately_equal(ns->transform().position(), p) &&
            !engine::approximately_equal(ns->CurveEndPoint, p))
          continue;
        if (n + 1 < static_cast<int>(Nodes.size())) ++n;
        if (ns->StopPoint) {
          waited = true;
          co_await engine::wait_seconds(ns->StopTime);
        }
        break;
      }

      // Loop restart: the next run takes over at once; this one runs out its remaining points.
      if (Repeat && !points_.empty() && engine::approximately_equal(p, points_.back())) start_run();
    }
    if (!runtime().editing()) co_return;
    // Editing: the preview picks up node changes at every pass.
    if (builds_ == build_seen) RecalculatePath();
    // A pass that never waited would start pass after pass within one step.
    if (!waited) co_await engine::next_fixed_step();
  }
}

void CarPath::EditorUpdate() {
  if (!ienum.valid()) ienum = Following();
  if (!runtime().editing()) return;
  if (!ienum.step()) return;
  for (int i = 0; i < kPreviewStepsPerUpdate; ++i) ienum.step();
}

}  // namespace game
