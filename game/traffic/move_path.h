#pragma once
// The smoothed rail mover. Move_Path is the rail: its own object and its active descendants
// (depth first) are the nodes, and a uniform Catmull-Rom spline runs through them. Move carries
// its object along a rail at `speed`, blending the rotation from node to node; it runs once,
// loops back to the start, or goes back and forth (pingpong).
#include <vector>

#include "engine/core/component.h"
#include "engine/core/gizmos.h"
#include "engine/scene/registry.h"

namespace game {

class Move_Path : public engine::Component {
 public:
  std::vector<engine::Ref<engine::GameObject>> nodes;

  void start() override { collect_nodes(); }
  void on_draw_gizmos(engine::Gizmos& gizmos) override;

  engine::Vec3 SmoothPosition(int seg, float ratio) const;
  engine::Vec3 LinearPosition(int seg, float ratio) const;
  engine::Quat Orientation(int seg, float ratio) const;
  int node_count() const { return static_cast<int>(nodes.size()); }
  // Position of node i (clamped to the rail; the origin for an empty rail).
  engine::Vec3 node_position(int i) const;

  static constexpr int kDrawnSamplesPerSegment = 16;
  static void reflect(engine::TypeBuilder<Move_Path>& t);

 private:
  void collect_nodes();
  engine::Quat node_rotation(int i) const;
};

class Move : public engine::Component {
 public:
  engine::Ref<Move_Path> rail;
  float speed = 2.5f;
  bool islooping = false;
  bool isreversed = false;
  bool pingpong = false;

  void update() override;
  void play(bool forward);

  int current_segment() const { return currentseg; }
  float segment_position() const { return transition; }
  bool completed() const { return iscompleted; }
  static void reflect(engine::TypeBuilder<Move>& t);

 private:
  int currentseg = 0;
  float transition = 0;
  bool iscompleted = false;
};

}  // namespace game
