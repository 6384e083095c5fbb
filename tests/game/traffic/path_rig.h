#pragma once
// A node path laid out in code as a designer would in the editor: an owner with CarPath, a
// node parent, and a chain of nodes linked both ways with their curve handles worked out.
#include <vector>

#include "engine/core/runtime.h"
#include "game/traffic/car_path.h"
#include "game/traffic/node_script.h"

namespace traffictest {

struct NodeSpec {
  engine::Vec3 at;
  float speed = 10;
  bool curve = false;
  bool stop = false;
  bool smooth = false;
  float stop_time = 1;
};

struct PathRig {
  engine::GameObject* owner = nullptr;
  game::CarPath* path = nullptr;
  engine::GameObject* parent = nullptr;
  std::vector<game::NodeScript*> nodes;
};

inline PathRig make_path(engine::Runtime& rt, const std::vector<NodeSpec>& specs, bool repeat,
                         engine::Vec3 owner_at = {}) {
  PathRig r;
  r.owner = rt.create_object("Owner");
  r.owner->transform().set_position(owner_at);
  r.path = r.owner->add_component<game::CarPath>();
  r.path->Repeat = repeat;
  r.parent = rt.create_object("NodeParent");
  r.path->NodeParent = r.parent;
  for (size_t i = 0; i < specs.size(); ++i) {
    engine::GameObject* n = rt.create_object("Node", &r.parent->transform());
    n->transform().set_position(specs[i].at);
    auto* ns = n->add_component<game::NodeScript>();
    ns->Speed = specs[i].speed;
    ns->CurvePoint = specs[i].curve;
    ns->StopPoint = specs[i].stop;
    ns->SmoothStopping = specs[i].smooth;
    ns->StopTime = specs[i].stop_time;
    ns->Car = r.owner;
    ns->ThisNodeClass = {n, specs[i].speed};  // as the editor stores it with the level
    r.nodes.push_back(ns);
    r.path->Nodes.emplace_back(n);
  }
  const size_t count = r.nodes.size();
  for (size_t i = 0; i < count; ++i) {
    game::NodeScript* ns = r.nodes[i];
    bool has_before = i > 0 || repeat, has_after = i + 1 < count || repeat;
    if (count > 1 && has_before) ns->BefNode = &r.nodes[(i + count - 1) % count]->game_object();
    if (count > 1 && has_after) ns->AftNode = &r.nodes[(i + 1) % count]->game_object();
    engine::Vec3 p = specs[i].at;
    if (ns->BefNode)
      ns->CurveStartPoint =
          engine::move_towards(p, ns->BefNode->transform().position(), ns->EntryDistance);
    if (ns->AftNode)
      ns->CurveEndPoint =
          engine::move_towards(p, ns->AftNode->transform().position(), ns->ExitDistance);
  }
  return r;
}

}  // namespace traffictest
