#pragma once
// CarPath: drives its object (the path owner, a vehicle) along a chain of NodeScript nodes, the
// children of NodeParent. The path build turns the nodes into `points` (one point per plain or
// stop node, NumberOfTurnPoints samples per curve node) and picks the arrival distance and
// turning rate from the nodes' average speed; the follower `Following` then visits the points
// at the physics rate (car_path_follower.cpp). The path also runs in the level editor: it
// draws itself, offers its editing commands as buttons and previews the drive in
// EditorUpdate.
#include <cstdint>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/gizmos.h"
#include "engine/core/routine.h"
#include "engine/scene/registry.h"
#include "game/traffic/node_list_class.h"

namespace game {

class NodeScript;

class CarPath : public engine::Component {
 public:
  std::vector<engine::Ref<engine::GameObject>> Nodes;
  std::vector<NodeListClass> NodesProperties;
  float RotationSpeed = 50;
  float NodeThreshold = 0.25f;
  bool Repeat = true;
  bool ReverseDirections = false;
  bool SingleSpeedForAllNodes = false;
  float SingleSpeed = 0;
  engine::Ref<engine::GameObject> NodeParent;
  // The run the editor preview steps by hand.
  engine::Routine ienum;

  // Path start-up: the start-up build (in the editor also the preview run).
  void start() override;
  // Path validation: pushes the speed table (or the single speed) onto the nodes.
  void on_validate() override;
  void on_draw_gizmos(engine::Gizmos& gizmos) override;
  void editor_update() override { EditorUpdate(); }

  // Editing commands.
  void AddNode();
  void RemoveNode();
  void ReevaluatePath();
  void RecalculatePath();
  void SampleRotation();
  void MTSP();

  // A new following run, not yet started (car_path_follower.cpp).
  engine::Routine Following();
  // The editor preview: steps `ienum` up to 2501 times.
  virtual void EditorUpdate();

  const std::vector<engine::Vec3>& points() const { return points_; }
  int NumberOfTurnPoints() const { return NumberOfTurnPoints_; }
  float OriginalSpeed() const { return OriginalSpeed_; }
  engine::Quat SampledRotation() const { return SampledRotation_; }
  // The node's NodeScript, or null (a missing or destroyed node, an object without one).
  static NodeScript* node(const engine::Ref<engine::GameObject>& n);

  static constexpr int kPreviewStepsPerUpdate = 2500;  // after the first step of an update
  static void reflect(engine::TypeBuilder<CarPath>& t);

 private:
  enum class Build { StartUp, Recalculation };
  void build(Build variant);
  void refill_nodes_from_parent();
  void start_run();
  float step_seconds() const;

  int NumberOfTurnPoints_ = 100;
  std::vector<engine::Vec3> points_;
  engine::Quat SampledRotation_{0, 0, 0, 0};
  float OriginalSpeed_ = 0;
  uint64_t builds_ = 0;  // counts point-list rebuilds, so a run sees the list change under it

  void set_turn_points(int) {}  // the count is not stored with the level: always 100
  friend class NodeScript;
};

}  // namespace game
