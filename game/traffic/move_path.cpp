/*
 * Builds a smooth rail through a list of scene objects and carries another object along it. The
 * node list is gathered at start-up and again on each gizmo draw while editing; positions and
 * rotations are read live from the nodes, so moving one bends the curve at once. The mover keeps a
 * segment index and a 0 to 1 position within it, steps that position each frame, deals with the
 * ends, then asks the rail for the pose.
 */
#include "game/traffic/move_path.h"

#include <algorithm>

#include "engine/core/runtime.h"
#include "game/traffic/active_descendants.h"

namespace game {

using engine::GameObject;
using engine::Quat;
using engine::Vec3;

// --- Move_Path ---------------------------------------------------------------------------------

void Move_Path::collect_nodes() {
  // Cleared first because the editor collects again on each draw; otherwise the list would grow by
  // a full set each time.
  nodes.clear();
  nodes.emplace_back(&game_object());
  collect_active_descendants(game_object(), nodes);
}

Vec3 Move_Path::node_position(int i) const {
  if (nodes.empty()) return {};
  i = std::clamp(i, 0, node_count() - 1);
  GameObject* n = nodes[static_cast<size_t>(i)].get();
  return n ? n->transform().position() : Vec3{};
}

Quat Move_Path::node_rotation(int i) const {
  if (nodes.empty()) return Quat::identity();
  i = std::clamp(i, 0, node_count() - 1);
  GameObject* n = nodes[static_cast<size_t>(i)].get();
  return n ? n->transform().rotation() : Quat::identity();
}

Vec3 Move_Path::SmoothPosition(int seg, float t) const {
  const int n = node_count();
  // The first node is doubled for the first segment, the last for the last one (also on a
  // rail of two nodes, which has no node 2 to read).
  Vec3 p0 = node_position(seg == 0 ? 0 : seg - 1);
  Vec3 p1 = node_position(seg);
  Vec3 p2 = node_position(seg + 1);
  Vec3 p3 = seg + 2 >= n ? p2 : node_position(seg + 2);
  float t2 = t * t, t3 = t2 * t;
  // Yields p1 at t = 0 and p2 at t = 1, so neighbouring segments meet at their shared node. In one
  // dimension, points 0, 0, 10, 10 at t = 0.5 give 0.5 * (0 + 5 + 7.5 - 2.5) = 5.
  return 0.5f * (2.0f * p1 + (p2 - p0) * t + (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) * t2 +
                 (-1.0f * p0 + 3.0f * p1 - 3.0f * p2 + p3) * t3);
}

Vec3 Move_Path::LinearPosition(int seg, float ratio) const {
  return engine::lerp(node_position(seg), node_position(seg + 1), ratio);
}

Quat Move_Path::Orientation(int seg, float ratio) const {
  return engine::nlerp(node_rotation(seg), node_rotation(seg + 1), ratio);
}

void Move_Path::on_draw_gizmos(engine::Gizmos& g) {
  // In the editor the nodes are read afresh, so the drawn rail follows every edit.
  if (runtime().editing()) collect_nodes();
  g.color = engine::Color(0, 1, 1);
  for (int seg = 0; seg + 1 < node_count(); ++seg) {
    Vec3 last = SmoothPosition(seg, 0);
    for (int s = 1; s <= kDrawnSamplesPerSegment; ++s) {
      Vec3 next = SmoothPosition(seg, static_cast<float>(s) / kDrawnSamplesPerSegment);
      g.draw_line(last, next);
      last = next;
    }
  }
  for (int i = 0; i < node_count(); ++i) g.draw_wire_sphere(node_position(i), 0.25f);
}

void Move_Path::reflect(engine::TypeBuilder<Move_Path>& t) {
  t.field("nodes", &Move_Path::nodes).runs_in_editor();
}

// --- Move --------------------------------------------------------------------------------------

void Move::update() {
  if (rail && !iscompleted) play(!isreversed);
}

void Move::play(bool forward) {
  Move_Path* r = rail.get();
  if (!r) return;
  const int n = r->node_count();
  if (n < 2) return;  // a rail with no segment
  // Segments run from 0 to n - 2. The rail may have changed since the last frame, and a finished
  // run leaves the index one outside this range.
  currentseg = std::clamp(currentseg, 0, n - 2);
  const float dt = static_cast<float>(runtime().time().delta_time);
  // This is the straight distance between the nodes, not the curve's length, so the pace on a bent
  // segment differs from speed. With speed 2.5, length 10 and dt 0.02, step is 0.005, about 200
  // frames a segment.
  const float length =
      engine::distance(r->node_position(currentseg + 1), r->node_position(currentseg));
  // A segment of no length is passed at once (the step would divide by zero).
  const float step = length > 0 ? dt / length * speed : 2.0f;
  transition += forward ? step : -step;

  if (transition > 1) {
    transition = 0;
    ++currentseg;
    if (currentseg == n - 1) {
      if (!islooping) {
        // Returning here skips the pose below, so the object keeps the previous frame's pose
        // instead of snapping to the last node.
        iscompleted = true;
        return;
      }
      if (pingpong) {
        transition = 1;
        currentseg = n - 2;
        // update passes !isreversed to play, so this flip is what sends the next frame the other
        // way.
        isreversed = !isreversed;
      } else {
        currentseg = 0;
      }
    }
  } else if (transition < 0) {
    transition = 1;
    const bool was_first = currentseg == 0;
    --currentseg;
    if (was_first) {
      if (!islooping) {
        iscompleted = true;
        return;
      }
      if (pingpong) {
        transition = 0;
        currentseg = 0;
        isreversed = !isreversed;
      } else {
        currentseg = n - 2;
      }
    }
  }
  transform().set_position_and_rotation(r->SmoothPosition(currentseg, transition),
                                        r->Orientation(currentseg, transition));
}

void Move::reflect(engine::TypeBuilder<Move>& t) {
  t.field("rail", &Move::rail)
      .field("speed", &Move::speed)
      .field("currentseg", &Move::currentseg)
      .field("islooping", &Move::islooping)
      .field("isreversed", &Move::isreversed)
      .field("pingpong", &Move::pingpong)
      .field("transition", &Move::transition)
      .field("iscompleted", &Move::iscompleted);
}

}  // namespace game
