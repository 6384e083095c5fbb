// The node path: the path build, the editing commands, validation and the editor drawing.
// The follower itself is in car_path_follower.cpp.
#include "game/traffic/car_path.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "game/traffic/node_script.h"

namespace game {

using engine::GameObject;
using engine::Ref;
using engine::Vec3;

namespace {

struct SpeedBand {
  float below;  // the band holds averages under this and at least the previous band's bound
  float threshold_start_up;
  float threshold_recalculation;
  float rotation_speed;
};
// An average from 12 up to 20 matches no band and leaves both values as they are.
constexpr float kNoBandFrom = 12, kNoBandTo = 20;
constexpr SpeedBand kBands[] = {
    {12, 0.35f, 0.35f, 30},   {50, 0.95f, 0.95f, 100},  {100, 1.35f, 1.55f, 120},
    {200, 1.55f, 1.95f, 150}, {300, 2.75f, 2.75f, 250},
};
constexpr SpeedBand kTopBand{0, 2.5f, 2.5f, 350};  // 300 and above

const SpeedBand* band_of(float average) {
  if (average >= kNoBandFrom && average < kNoBandTo) return nullptr;
  for (const SpeedBand& b : kBands)
    if (average < b.below) return &b;
  return &kTopBand;
}

}  // namespace

NodeScript* CarPath::node(const Ref<GameObject>& n) {
  return NodeScript::of(n.get());
}

void CarPath::refill_nodes_from_parent() {
  Nodes.clear();
  if (GameObject* parent = NodeParent.get())
    for (engine::Transform* child : parent->transform().children())
      Nodes.emplace_back(&child->game_object());
}

float CarPath::step_seconds() const {
  // The editor runs no frames: its preview steps as physics steps of the fixed length.
  const engine::TimeState& t = runtime().time();
  if (runtime().editing()) return static_cast<float>(t.fixed_delta_time);
  return static_cast<float>(t.in_fixed_step ? t.fixed_delta_time : t.delta_time);
}

void CarPath::start() {
  // Points are never stored with the level; a copy or a saved scene may carry some.
  points_.clear();
  if (runtime().editing()) ienum = Following();
  build(Build::StartUp);
}

void CarPath::build(Build variant) {
  if (variant == Build::Recalculation) NodesProperties.clear();
  if (variant == Build::Recalculation || NodesProperties.empty())
    for (const auto& n : Nodes)
      if (NodeScript* ns = node(n)) NodesProperties.push_back(ns->ThisNodeClass);

  // Average node speed; a path without (live) nodes has none and keeps its band values.
  float sum = 0;
  int count = 0;
  for (const auto& n : Nodes)
    if (NodeScript* ns = node(n)) sum += ns->Speed, ++count;
  if (count > 0) {
    if (const SpeedBand* band = band_of(sum / static_cast<float>(count))) {
      NodeThreshold =
          variant == Build::StartUp ? band->threshold_start_up : band->threshold_recalculation;
      RotationSpeed = band->rotation_speed;
    }
  }

  if (variant == Build::Recalculation) {
    stop_all_routines();
    points_.clear();
  }
  for (const auto& n : Nodes) {
    NodeScript* ns = node(n);
    if (!ns) continue;
    Vec3 p = ns->transform().position();
    if (!ns->CurvePoint) {
      points_.push_back(p);
      continue;
    }
    for (int j = 0; j < NumberOfTurnPoints_; ++j) {
      float t = static_cast<float>(j) / static_cast<float>(NumberOfTurnPoints_ - 1);
      points_.push_back(curve_point(ns->CurveStartPoint, p, ns->CurveEndPoint, t));
    }
  }
  if (ReverseDirections) std::reverse(points_.begin(), points_.end());
  ++builds_;
  if (Nodes.size() > 1)
    start_run();
  else
    engine::log::info("Too few nodes to follow");
}

void CarPath::start_run() {
  // In the editor no frame ever advances a scheduled run; the preview run stands for it there.
  if (runtime().editing()) return;
  start_routine(Following());
}

void CarPath::RecalculatePath() {
  build(Build::Recalculation);
}

void CarPath::ReevaluatePath() {
  refill_nodes_from_parent();
  RecalculatePath();
}

void CarPath::AddNode() {
  if (!NodeParent) {
    engine::log::info("No Node Parent set, creating one automatically");
    GameObject* parent = runtime().create_object("NodeParent");
    parent->transform().set_position(Vec3::zero());
    NodeParent = parent;
  }
  GameObject* made = runtime().create_object("Node");
  auto* added = made->add_component<NodeScript>();
  GameObject* last = Nodes.empty() ? nullptr : Nodes.back().get();
  if (last) {
    added->BefNode = last;
    made->transform().set_position(last->transform().position());
    if (NodeScript* l = NodeScript::of(last)) l->AftNode = made;
    if (NodeScript* first = node(Nodes.front())) first->BefNode = made;
  } else {
    made->transform().set_position(transform().position());
  }
  made->transform().set_parent(&NodeParent->transform(), true);
  added->Car = &game_object();
  Nodes.emplace_back(made);
}

void CarPath::RemoveNode() {
  if (Nodes.empty()) {
    engine::log::info("No nodes to remove");
    return;
  }
  Ref<GameObject> last = Nodes.back();
  if (GameObject* obj = last.get()) runtime().destroy_immediate(obj);
  // The node's own destruction handler may have taken it out already; remove it only if it is
  // still listed, so no other node is dropped with it.
  if (!Nodes.empty() && !Nodes.back()) Nodes.pop_back();
  if (Nodes.empty()) return;
  NodeScript* new_last = node(Nodes.back());
  NodeScript* first = node(Nodes.front());
  if ((new_last && new_last->CurvePoint) || (first && first->CurvePoint)) {
    if (new_last) new_last->CurvePoint = false;
    if (first) first->CurvePoint = false;
  }
}

void CarPath::on_validate() {
  for (const NodeListClass& record : NodesProperties)
    if (NodeScript* ns = NodeScript::of(record.Node.get()))
      ns->Speed = SingleSpeedForAllNodes ? SingleSpeed : record.Speed;
}

void CarPath::SampleRotation() {
  SampledRotation_ = transform().rotation();
}

void CarPath::MTSP() {
  if (Nodes.empty() || !Nodes.front()) return;
  transform().set_position_and_rotation(Nodes.front()->transform().position(), SampledRotation_);
}

void CarPath::on_draw_gizmos(engine::Gizmos& g) {
  if (Repeat) {
    if (Nodes.size() >= 2 && Nodes.front() && Nodes.back())
      g.draw_line(Nodes.back()->transform().position(), Nodes.front()->transform().position());
    return;
  }
  if (Nodes.empty()) return;
  if (NodeScript* first = node(Nodes.front())) {
    first->BefNode = nullptr;
    first->CurvePoint = false;
  }
  if (NodeScript* last = node(Nodes.back())) {
    last->AftNode = nullptr;
    last->CurvePoint = false;
  }
}

void CarPath::reflect(engine::TypeBuilder<CarPath>& t) {
  t.field("Nodes", &CarPath::Nodes)
      .hide_in_editor("Nodes")
      .field("NodesProperties", &CarPath::NodesProperties)
      .field("RotationSpeed", &CarPath::RotationSpeed)
      .hide_in_editor("RotationSpeed")
      .property("NumberOfTurnPoints", &CarPath::NumberOfTurnPoints, &CarPath::set_turn_points)
      .hide_in_editor("NumberOfTurnPoints")
      .field("NodeThreshold", &CarPath::NodeThreshold)
      .hide_in_editor("NodeThreshold")
      .field("Repeat", &CarPath::Repeat)
      .field("ReverseDirections", &CarPath::ReverseDirections)
      .field("SingleSpeedForAllNodes", &CarPath::SingleSpeedForAllNodes)
      .field("SingleSpeed", &CarPath::SingleSpeed)
      .editor_range("SingleSpeed", 0.01f, 120)
      .field("NodeParent", &CarPath::NodeParent)
      .field("points", &CarPath::points_)
      .hide_in_editor("points")
      .field("SampledRotation", &CarPath::SampledRotation_)
      .hide_in_editor("SampledRotation")
      .field("OriginalSpeed", &CarPath::OriginalSpeed_)
      .hide_in_editor("OriginalSpeed")
      .method("AddNode", &CarPath::AddNode)
      .method("RemoveNode", &CarPath::RemoveNode)
      .method("ReevaluatePath", &CarPath::ReevaluatePath)
      .method("RecalculatePath", &CarPath::RecalculatePath)
      .method("SampleRotation", &CarPath::SampleRotation)
      .method("MTSP", &CarPath::MTSP)
      .runs_in_editor();
}

}  // namespace game
