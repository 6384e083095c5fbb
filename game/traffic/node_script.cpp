/*
 * Keeps one node of a vehicle's path linked to its neighbours and to the path's lists, and draws
 * it in the editor. A node joins its path at start if it is not listed yet and leaves it on
 * removal or destruction, closing the gap in the chain behind it. Drawing is more than display: it
 * also stores the curve handles and fills in the missing links of a repeating path.
 */
#include "game/traffic/node_script.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "game/traffic/car_path.h"

namespace game {

using engine::Color;
using engine::GameObject;
using engine::Vec3;

namespace {
constexpr Color kBlue{0, 0, 1};
constexpr Color kYellow{1, 0.92f, 0.016f};
constexpr Color kRed{1, 0, 0};
constexpr int kCurveGizmoSamples = 50;
}  // namespace

// A quadratic Bezier curve from s to e. It is pulled towards p without generally touching it: at t
// = 0.5 the weights are 0.25, 0.5 and 0.25.
Vec3 curve_point(Vec3 s, Vec3 p, Vec3 e, float t) {
  float u = 1 - t;
  return s * (u * u) + p * (2 * t * u) + e * (t * t);
}

NodeScript* NodeScript::of(const GameObject* node) {
  return node ? node->get_component<NodeScript>() : nullptr;
}

CarPath* NodeScript::path() const {
  GameObject* car = Car.get();
  return car ? car->get_component<CarPath>() : nullptr;
}

void NodeScript::capture_record() {
  // leave_path looks for an equal record in the path's speed table, so node and speed both have to
  // match the entry there.
  ThisNodeClass.Node = &game_object();
  ThisNodeClass.Speed = Speed;
}

void NodeScript::start() {
  capture_record();
  CarPath* p = path();
  if (!p) return;
  GameObject* self = &game_object();
  if (std::find(p->Nodes.begin(), p->Nodes.end(), self) != p->Nodes.end()) return;
  // A node new to its path, such as a copy made in the editor: its neighbours point at it.
  if (NodeScript* aft = of(AftNode.get()); aft && aft->BefNode.get() != self) aft->BefNode = self;
  if (NodeScript* bef = of(BefNode.get()); bef && bef->AftNode.get() != self) bef->AftNode = self;
  p->refill_nodes_from_parent();
}

void NodeScript::on_validate() {
  // A node cannot be both kinds, and the curve wins: with both flags set, StopPoint is cleared.
  capture_record();
  if (CurvePoint)
    StopPoint = false;
  else if (StopPoint)
    CurvePoint = false;
}

void NodeScript::leave_path() {
  if (CarPath* p = path()) {
    GameObject* self = &game_object();
    auto& nodes = p->Nodes;
    // Removes every entry of this node, while the speed table below loses at most the first equal
    // record.
    nodes.erase(std::remove(nodes.begin(), nodes.end(), self), nodes.end());
    auto& records = p->NodesProperties;
    if (auto it = std::find(records.begin(), records.end(), ThisNodeClass); it != records.end())
      records.erase(it);
  }
  // In a chain A, B, C, removing B links A to C in both directions. At an end of the chain the
  // null link is passed on. This happens even when the node has no path.
  if (NodeScript* bef = of(BefNode.get())) bef->AftNode = AftNode;
  if (NodeScript* aft = of(AftNode.get())) aft->BefNode = BefNode;
}

void NodeScript::RemoveNode() {
  // Has to run before the fields are cleared, since it reads Car and both links. Destroying the
  // object comes last because this component goes with it.
  leave_path();
  // Already out of the path: the destruction handler finds nothing more to do.
  Car = nullptr;
  BefNode = nullptr;
  AftNode = nullptr;
  runtime().destroy_immediate(&game_object());
}

void NodeScript::on_destroy() {
  // Covers nodes destroyed by other means than RemoveNode, which has cleared Car by then.
  if (Car) leave_path();
}

void NodeScript::AddNode() {
  if (CarPath* p = path()) p->AddNode();
}

void NodeScript::on_draw_gizmos(engine::Gizmos& g) {
  Vec3 here = transform().position();
  GameObject* bef = BefNode.get();
  GameObject* aft = AftNode.get();
  if (bef) g.draw_line(here, bef->transform().position());
  if (CurvePoint) {
    if (StopPoint) return;
    for (int i = 0; i < kCurveGizmoSamples; ++i) {
      // Dividing by 49 makes the 50 samples include both ends, t = 0 and t = 1. They use the
      // handles stored by an earlier draw, as the new ones are computed further down.
      float t = static_cast<float>(i) / (kCurveGizmoSamples - 1);
      g.draw_cube(curve_point(CurveStartPoint, here, CurveEndPoint, t), Vec3::one() * 0.1f);
    }
    g.color = kBlue;
    g.draw_cube(here, Vec3::one() * 0.5f);
    // The handles are worked out here only, so the designer sees (and saves) what the
    // follower will drive. A curve node always has a node before it.
    if (bef)
      CurveStartPoint = engine::move_towards(here, bef->transform().position(), EntryDistance);
    if (aft) CurveEndPoint = engine::move_towards(here, aft->transform().position(), ExitDistance);
    g.draw_cube(CurveStartPoint, Vec3::one() * 0.15f);
    g.draw_line(here, CurveStartPoint);
    if (aft) {
      g.draw_cube(CurveEndPoint, Vec3::one() * 0.15f);
      g.draw_line(here, CurveEndPoint);
    } else {
      engine::log::error(kCurveNeedsNextNode);
    }
    return;
  }
  if (StopPoint) {
    g.color = kYellow;
    g.draw_cube(here, Vec3::one() * 0.5f);
    return;
  }
  g.color = kRed;
  g.draw_cube(here, Vec3::one() * 0.5f);
  CarPath* p = path();
  if (!p || !p->Repeat || p->Nodes.empty()) return;
  // Closes the loop of a repeating path by linking the ends to each other. Only plain nodes get
  // this far, and links already set are kept.
  if (!BefNode) BefNode = p->Nodes.back();
  if (!AftNode) AftNode = p->Nodes.front();
}

void NodeScript::reflect(engine::TypeBuilder<NodeScript>& t) {
  // The fields hidden in the editor are filled by code, such as the links, the handles and the
  // captured record.
  t.field("CurvePoint", &NodeScript::CurvePoint)
      .field("StopPoint", &NodeScript::StopPoint)
      .editor_hint("StopPoint", kStopPointHint)
      .field("SmoothStopping", &NodeScript::SmoothStopping)
      .field("StopTime", &NodeScript::StopTime)
      .field("EntryDistance", &NodeScript::EntryDistance)
      .editor_range("EntryDistance", 0, 100)
      .field("ExitDistance", &NodeScript::ExitDistance)
      .editor_range("ExitDistance", 0, 100)
      .field("Speed", &NodeScript::Speed)
      .hide_in_editor("Speed")
      .field("BefNode", &NodeScript::BefNode)
      .hide_in_editor("BefNode")
      .field("AftNode", &NodeScript::AftNode)
      .hide_in_editor("AftNode")
      .field("CurveStartPoint", &NodeScript::CurveStartPoint)
      .hide_in_editor("CurveStartPoint")
      .field("CurveEndPoint", &NodeScript::CurveEndPoint)
      .hide_in_editor("CurveEndPoint")
      .field("Car", &NodeScript::Car)
      .hide_in_editor("Car")
      .field("ThisNodeClass", &NodeScript::ThisNodeClass)
      .hide_in_editor("ThisNodeClass")
      .method("AddNode", &NodeScript::AddNode)
      .method("RemoveNode", &NodeScript::RemoveNode)
      .runs_in_editor();
}

}  // namespace game
