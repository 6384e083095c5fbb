#pragma once
// NodeScript: one node of a node path (see car_path.h). A node is a plain node (the owner drives
// through it), a curve node (the owner drives a curved corner near it, from its entry handle
// CurveStartPoint to its exit handle CurveEndPoint) or a stop point (the owner waits there).
// Nodes also run in the level editor, where they keep their links and handles up to date and
// draw themselves.
#include "engine/core/component.h"
#include "engine/core/gizmos.h"
#include "engine/scene/registry.h"
#include "game/traffic/node_list_class.h"

namespace game {

class CarPath;

class NodeScript : public engine::Component {
 public:
  bool CurvePoint = false;
  bool StopPoint = false;
  bool SmoothStopping = false;
  float StopTime = 1;
  float EntryDistance = 2;
  float ExitDistance = 2;
  float Speed = 15;
  engine::Ref<engine::GameObject> BefNode;
  engine::Ref<engine::GameObject> AftNode;
  engine::Vec3 CurveStartPoint;
  engine::Vec3 CurveEndPoint;
  engine::Ref<engine::GameObject> Car;
  NodeListClass ThisNodeClass;

  // Node start-up: captures this node's record and, for a node new to its path (a copy made
  // in the editor), links it in and re-reads the path's nodes.
  void start() override;
  // Node validation: captures the record; a node cannot be both curve node and stop point.
  void on_validate() override;
  // The destruction handler: takes this node out of its path and joins its neighbours.
  void on_destroy() override;
  void on_draw_gizmos(engine::Gizmos& gizmos) override;

  // Editing commands.
  void AddNode();
  void RemoveNode();

  // The path on `Car`, or null.
  CarPath* path() const;
  static NodeScript* of(const engine::GameObject* node);
  static constexpr const char* kStopPointHint = "Stop Points don't work in Edit mode";
  static constexpr const char* kCurveNeedsNextNode =
      "There must be another node after the curve node";

  static void reflect(engine::TypeBuilder<NodeScript>& t);

 private:
  void capture_record();
  void leave_path();  // shared by RemoveNode and the destruction handler
};

// Quadratic Bezier curve of a curve node: from its entry handle s, with the node p as control
// point, to its exit handle e.
engine::Vec3 curve_point(engine::Vec3 s, engine::Vec3 p, engine::Vec3 e, float t);

}  // namespace game
