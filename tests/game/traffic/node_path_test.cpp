// Node paths: the path build into points, the speed bands, the editing commands, validation and
// the editor drawing.
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "path_rig.h"
#include "traffic_fixture.h"

namespace traffictest {
namespace {

using engine::Vec3;
using game::CarPath;
using game::NodeScript;

class NodePath : public TrafficWorld {};

// --- the path build --------------------------------------------------------------------------

TEST_F(NodePath, PlainAndStopNodesGiveOnePointEachACurveNodeItsHundredSamples) {
  struct Case {
    const char* name;
    std::vector<NodeSpec> nodes;
    bool reverse;
    size_t points;
  };
  // A plain or stop node gives one point and a curve node 100, so a curve between two plain ends
  // makes 1 + 100 + 1 = 102.
  const std::vector<Case> cases = {
      {"plain", {{{0, 0, 0}}, {{10, 0, 0}}, {{10, 0, 10}}}, false, 3},
      {"stop", {{{0, 0, 0}}, {{10, 0, 0}, 10, false, true}, {{10, 0, 10}}}, false, 3},
      {"curve", {{{0, 0, 0}}, {{10, 0, 0}, 10, true}, {{10, 0, 10}}}, false, 102},
      {"curve reversed", {{{0, 0, 0}}, {{10, 0, 0}, 10, true}, {{10, 0, 10}}}, true, 102},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PathRig r = make_path(rt, c.nodes, false);
    r.path->ReverseDirections = c.reverse;
    r.path->RecalculatePath();
    std::vector<Vec3> pts = r.path->points();
    ASSERT_EQ(pts.size(), c.points);
    // Turned back to node order, so the checks below serve both directions.
    if (c.reverse) std::reverse(pts.begin(), pts.end());
    EXPECT_TRUE(near(pts.front(), c.nodes.front().at));
    EXPECT_TRUE(near(pts.back(), c.nodes.back().at));
    if (c.nodes[1].curve) {
      NodeScript* corner = r.nodes[1];
      // The handles sit 2 units from the corner on the legs to its neighbours, and the samples run
      // from one handle to the other: they fill pts[1] to pts[100], with the plain nodes at 0 and
      // 101.
      EXPECT_TRUE(near(corner->CurveStartPoint, {8, 0, 0}));
      EXPECT_TRUE(near(corner->CurveEndPoint, {10, 0, 2}));
      EXPECT_TRUE(near(pts[1], corner->CurveStartPoint));
      EXPECT_TRUE(near(pts[100], corner->CurveEndPoint));
      // The corner itself is only the control point: sample 50 of 100 at t = 50/99.
      float t = 50.0f / 99.0f;
      Vec3 want = game::curve_point({8, 0, 0}, {10, 0, 0}, {10, 0, 2}, t);
      EXPECT_TRUE(near(pts[51], want));
      for (const Vec3& p : pts) EXPECT_FALSE(near(p, {10, 0, 0}, 1e-3f));
    } else {
      EXPECT_TRUE(near(pts[1], c.nodes[1].at));
    }
    rt.destroy_immediate(r.owner);
    rt.destroy_immediate(r.parent);
  }
}

// One node is enough for a point but not for a run: start-up logs the message, starts no routine
// and leaves the owner at the origin instead of moving it to the node at (3, 0, 4).
TEST_F(NodePath, OneNodeBuildsOnePointAndFollowsNothing) {
  PathRig r = make_path(rt, {{{3, 0, 4}}}, false);
  frames(1);  // path start-up
  EXPECT_EQ(r.path->points().size(), 1u);
  EXPECT_EQ(log_count("Too few nodes to follow"), 1);
  EXPECT_EQ(rt.routine_count(), 0u);
  EXPECT_TRUE(near(r.owner->transform().position(), {0, 0, 0}));
}

TEST_F(NodePath, AverageSpeedPicksArrivalDistanceAndTurningRate) {
  struct Case {
    float speed;
    float start_up, recalculated, rotation;  // threshold after start-up, after RecalculatePath
  };
  // 0.25 and 50 are the construction defaults: no band from 12 up to 20.
  const std::vector<Case> cases = {
      {5, 0.35f, 0.35f, 30},    {11.9f, 0.35f, 0.35f, 30}, {12, 0.25f, 0.25f, 50},
      {15, 0.25f, 0.25f, 50},   {19.9f, 0.25f, 0.25f, 50}, {20, 0.95f, 0.95f, 100},
      {50, 1.35f, 1.55f, 120},  {60, 1.35f, 1.55f, 120},   {100, 1.55f, 1.95f, 150},
      {200, 2.75f, 2.75f, 250}, {299, 2.75f, 2.75f, 250},  {300, 2.5f, 2.5f, 350},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.speed);
    // Two nodes whose speeds average to c.speed.
    PathRig r = make_path(rt, {{{0, 0, 0}, c.speed - 1}, {{50, 0, 0}, c.speed + 1}}, false);
    frames(1);
    EXPECT_FLOAT_EQ(r.path->NodeThreshold, c.start_up);
    EXPECT_FLOAT_EQ(r.path->RotationSpeed, c.rotation);
    r.path->RecalculatePath();
    EXPECT_FLOAT_EQ(r.path->NodeThreshold, c.recalculated);
    EXPECT_FLOAT_EQ(r.path->RotationSpeed, c.rotation);
    rt.destroy_immediate(r.owner);
    rt.destroy_immediate(r.parent);
  }
}

// NodesProperties has two sources. Start-up leaves the 30 and 40 set here in place, whereas
// RecalculatePath refills the table from the nodes, which were made with speed 10, so values set
// by hand are lost at that point.
TEST_F(NodePath, StartUpKeepsTheDesignersSpeedTableRecalculationRereadsIt) {
  PathRig r = make_path(rt, {{{0, 0, 0}, 10}, {{10, 0, 0}, 10}}, false);
  r.path->NodesProperties = {{&r.nodes[0]->game_object(), 30}, {&r.nodes[1]->game_object(), 40}};
  frames(1);
  ASSERT_EQ(r.path->NodesProperties.size(), 2u);
  EXPECT_FLOAT_EQ(r.path->NodesProperties[1].Speed, 40);
  r.path->RecalculatePath();
  ASSERT_EQ(r.path->NodesProperties.size(), 2u);
  EXPECT_FLOAT_EQ(r.path->NodesProperties[1].Speed, 10) << "the nodes' captured records";
  EXPECT_EQ(r.path->NodesProperties[1].Node.get(), &r.nodes[1]->game_object());
}

TEST_F(NodePath, SpeedRecordsRoundTripThroughSceneFilesAndABrokenOneIsNamed) {
  // The bus refers to object 2 before the file defines it, so the reference cannot be resolved
  // while the bus itself is being read.
  engine::Json good = engine::Json::parse(R"({"objects": [
    {"id": 1, "name": "Bus", "components": [{"type": "CarPath", "fields": {
      "NodesProperties": [{"Node": {"ref": 2}, "Speed": 22}]}}], "children": []},
    {"id": 2, "name": "Node", "components": [{"type": "NodeScript"}], "children": []}]})");
  scenes.load_json(good, "good.json");
  auto* path = rt.find("Bus")->get_component<CarPath>();
  ASSERT_EQ(path->NodesProperties.size(), 1u);
  EXPECT_EQ(path->NodesProperties[0].Node.get(), rt.find("Node"));
  EXPECT_FLOAT_EQ(path->NodesProperties[0].Speed, 22);

  struct Case {
    const char* record;
    const char* reason;
  };
  // One broken record for each way to fail: a wrong value type, a reference to an absent id, an
  // unknown part name, and something that is not a record.
  for (Case c : {Case{R"({"Node": null, "Speed": "fast"})", "Speed: expected float"},
                 Case{R"({"Node": {"ref": 99}, "Speed": 1})", "Node: "},
                 Case{R"({"Nod": null})", "unknown part 'Nod'"}, Case{"7", "expected {"}}) {
    SCOPED_TRACE(c.record);
    // Only the one record is swapped in a fresh copy of the good scene, so the error can be put
    // down to it.
    engine::Json bad = good;
    bad["objects"][0]["components"][0]["fields"]["NodesProperties"][0] =
        engine::Json::parse(c.record);
    try {
      scenes.load_json(bad, "bad.json");
      ADD_FAILURE() << "loaded";
    } catch (const engine::SceneError& e) {
      std::string what = e.what();
      EXPECT_NE(what.find("bad.json"), std::string::npos) << what;
      EXPECT_NE(what.find("NodesProperties"), std::string::npos) << what;
      EXPECT_NE(what.find(c.reason), std::string::npos) << what;
    }
  }
}

// --- editing commands ------------------------------------------------------------------------

TEST_F(NodePath, AddingNodesPlacesThemAndClosesTheChain) {
  rt.set_editing(true);
  // Off the origin, so a node left at a default position would be noticed: new nodes are expected
  // where the owner stands.
  engine::GameObject* owner = object("Bus", {4, 0, 2});
  auto* path = owner->add_component<CarPath>();
  path->AddNode();
  EXPECT_EQ(log_count("No Node Parent set, creating one automatically"), 1);
  ASSERT_TRUE(path->NodeParent);
  EXPECT_EQ(path->NodeParent->name(), "NodeParent");
  ASSERT_EQ(path->Nodes.size(), 1u);
  engine::GameObject* first = path->Nodes[0].get();
  EXPECT_EQ(first->name(), "Node");
  EXPECT_TRUE(near(first->transform().position(), {4, 0, 2}));
  EXPECT_EQ(first->transform().parent(), &path->NodeParent->transform());

  path->AddNode();
  EXPECT_EQ(log_count("No Node Parent set, creating one automatically"), 1);
  ASSERT_EQ(path->Nodes.size(), 2u);
  engine::GameObject* second = path->Nodes[1].get();
  auto* a = first->get_component<NodeScript>();
  auto* b = second->get_component<NodeScript>();
  EXPECT_TRUE(near(second->transform().position(), {4, 0, 2}));
  EXPECT_EQ(b->BefNode.get(), first);
  // The chain is closed from one side only: the first node's BefNode points to the last, while the
  // last node's AftNode stays empty.
  EXPECT_FALSE(b->AftNode);
  EXPECT_EQ(a->AftNode.get(), second);
  EXPECT_EQ(a->BefNode.get(), second);
  EXPECT_EQ(b->Car.get(), owner);
}

TEST_F(NodePath, RemovingTheLastNodeDropsOnlyItAndClearsCurvesAtTheEnds) {
  rt.set_editing(true);
  PathRig r = make_path(rt, {{{0, 0, 0}}, {{10, 0, 0}, 10, true}, {{20, 0, 0}}}, false);
  // Removal makes node 1 the new last node, so the curve flags of both ends must go: a bend needs
  // a neighbour on each side.
  r.nodes[0]->CurvePoint = true;
  r.path->RemoveNode();
  ASSERT_EQ(r.path->Nodes.size(), 2u);
  EXPECT_EQ(r.parent->transform().child_count(), 2);
  EXPECT_FALSE(r.nodes[0]->CurvePoint);
  EXPECT_FALSE(r.nodes[1]->CurvePoint);
  r.path->RemoveNode();
  r.path->RemoveNode();
  EXPECT_TRUE(r.path->Nodes.empty());
  r.path->RemoveNode();
  EXPECT_EQ(log_count("No nodes to remove"), 1);
}

TEST_F(NodePath, RemovingTheLastNodeInPlayTakesOutThatNodeAlone) {
  // In play the node's own destruction handler also takes it out of the path.
  PathRig r = make_path(rt, {{{0, 0, 0}}, {{10, 0, 0}}, {{20, 0, 0}}}, false);
  frames(1);
  r.path->RemoveNode();
  // Two, not one: the command and the destruction handler must not each take a node out.
  ASSERT_EQ(r.path->Nodes.size(), 2u);
  EXPECT_EQ(r.path->Nodes[1].get(), &r.nodes[1]->game_object());
}

TEST_F(NodePath, ANodeRemovedFromTheMiddleJoinsItsNeighbours) {
  PathRig r = make_path(rt, {{{0, 0, 0}}, {{10, 0, 0}}, {{20, 0, 0}}}, false);
  frames(1);
  engine::GameObject* middle = &r.nodes[1]->game_object();
  // Called on the node, not the path. Nodes, NodesProperties, the neighbours' links and the
  // parent's children are all checked with no frame in between, so none of this may be put off to
  // a later frame.
  r.nodes[1]->RemoveNode();
  ASSERT_EQ(r.path->Nodes.size(), 2u);
  EXPECT_EQ(r.path->NodesProperties.size(), 2u);
  EXPECT_EQ(r.nodes[0]->AftNode.get(), &r.nodes[2]->game_object());
  EXPECT_EQ(r.nodes[2]->BefNode.get(), &r.nodes[0]->game_object());
  EXPECT_EQ(r.parent->transform().child_count(), 2);
  (void)middle;
}

TEST_F(NodePath, ReevaluateRereadsTheChildrenOfTheNodeParentInOrder) {
  PathRig r = make_path(rt, {{{0, 0, 0}}, {{10, 0, 0}}}, false);
  // An emptied list and swapped children leave the hierarchy as the one source of order, so node 1
  // at (10, 0, 0) has to come first in both Nodes and the points.
  r.path->Nodes.clear();
  r.nodes[1]->transform().set_sibling_index(0);
  r.path->ReevaluatePath();
  ASSERT_EQ(r.path->Nodes.size(), 2u);
  EXPECT_EQ(r.path->Nodes[0].get(), &r.nodes[1]->game_object());
  EXPECT_TRUE(near(r.path->points()[0], {10, 0, 0}));
}

TEST_F(NodePath, ANodeCopiedInTheEditorLinksItselfIn) {
  rt.set_editing(true);
  PathRig r = make_path(rt, {{{0, 0, 0}}, {{10, 0, 0}}, {{20, 0, 0}}}, false);
  // A copy of node 1 that its neighbours do not know yet.
  engine::GameObject* copy = rt.create_object("Node", &r.parent->transform());
  auto* ns = copy->add_component<NodeScript>();
  ns->Car = r.owner;
  ns->BefNode = &r.nodes[0]->game_object();
  ns->AftNode = &r.nodes[1]->game_object();
  // No frame runs in this test, so start-up is called by hand. It makes the two neighbours named
  // by the copy point back to it. In Nodes the copy lands at index 3, since it was created as the
  // parent's last child, although its links place it between nodes 0 and 1.
  ns->start();
  EXPECT_EQ(r.nodes[1]->BefNode.get(), copy);
  EXPECT_EQ(r.nodes[0]->AftNode.get(), copy);
  ASSERT_EQ(r.path->Nodes.size(), 4u);
  EXPECT_EQ(r.path->Nodes[3].get(), copy) << "refilled in child order";
}

// Works on the registered type data alone, without a scene. Fields and commands are looked up by
// name as strings, so renaming one breaks this test at run time and not at compile time.
TEST_F(NodePath, TheEditorShowsTheStopPointHintAndHidesWhatTheCommandsFill) {
  const engine::TypeInfo* node = engine::Registry::global().find("NodeScript");
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->find_field("StopPoint")->editor_hint, "Stop Points don't work in Edit mode");
  for (const char* hidden :
       {"Speed", "BefNode", "AftNode", "CurveStartPoint", "CurveEndPoint", "Car", "ThisNodeClass"})
    EXPECT_TRUE(node->find_field(hidden)->hidden_in_editor) << hidden;
  EXPECT_FALSE(node->find_field("StopTime")->hidden_in_editor);
  const engine::TypeInfo* path = engine::Registry::global().find("CarPath");
  EXPECT_TRUE(path->find_field("Nodes")->hidden_in_editor);
  EXPECT_FALSE(path->find_field("NodesProperties")->hidden_in_editor);
  for (const char* command :
       {"AddNode", "RemoveNode", "ReevaluatePath", "RecalculatePath", "SampleRotation", "MTSP"})
    EXPECT_NE(path->find_method(command), nullptr) << command;
}

TEST_F(NodePath, ValidationKeepsACurveNodeFromBeingAStopPoint) {
  PathRig r = make_path(rt, {{{0, 0, 0}, 7}}, false);
  struct Case {
    bool curve, stop, want_curve, want_stop;
  };
  // With both flags set the curve wins and the stop flag is dropped; either flag alone is kept.
  // Validation also refreshes ThisNodeClass with the node and its speed, the record that
  // RecalculatePath reads.
  for (Case c : {Case{true, true, true, false}, Case{false, true, false, true},
                 Case{true, false, true, false}}) {
    r.nodes[0]->CurvePoint = c.curve;
    r.nodes[0]->StopPoint = c.stop;
    r.nodes[0]->Speed = 7;
    r.nodes[0]->on_validate();
    EXPECT_EQ(r.nodes[0]->CurvePoint, c.want_curve);
    EXPECT_EQ(r.nodes[0]->StopPoint, c.want_stop);
    EXPECT_EQ(r.nodes[0]->ThisNodeClass.Node.get(), &r.nodes[0]->game_object());
    EXPECT_FLOAT_EQ(r.nodes[0]->ThisNodeClass.Speed, 7);
  }
}

TEST_F(NodePath, PathValidationPushesTheSpeedTableOrTheSingleSpeed) {
  PathRig r = make_path(rt, {{{0, 0, 0}}, {{10, 0, 0}}}, false);
  r.path->NodesProperties = {{&r.nodes[0]->game_object(), 12}, {&r.nodes[1]->game_object(), 24}};
  // The single speed of 40 overrides the table without overwriting it, which is why clearing the
  // flag brings 12 and 24 back.
  r.path->SingleSpeedForAllNodes = true;
  r.path->SingleSpeed = 40;
  r.path->on_validate();
  EXPECT_FLOAT_EQ(r.nodes[0]->Speed, 40);
  EXPECT_FLOAT_EQ(r.nodes[1]->Speed, 40);
  r.path->SingleSpeedForAllNodes = false;
  r.path->on_validate();
  EXPECT_FLOAT_EQ(r.nodes[0]->Speed, 12);
  EXPECT_FLOAT_EQ(r.nodes[1]->Speed, 24);
}

TEST_F(NodePath, SampledRotationAndMoveToStart) {
  PathRig r = make_path(rt, {{{5, 0, 5}}, {{10, 0, 0}}}, false);
  engine::Quat q = engine::Quat::euler(0, 90, 0);
  r.owner->transform().set_rotation(q);
  r.path->SampleRotation();
  // The owner is moved and its rotation reset, so MTSP has to bring back both: the position from
  // the first node and the rotation from the earlier sample.
  r.owner->transform().set_position_and_rotation({-3, 0, 0}, engine::Quat::identity());
  r.path->MTSP();
  EXPECT_TRUE(near(r.owner->transform().position(), {5, 0, 5}));
  EXPECT_NEAR(engine::angle_between(r.owner->transform().rotation(), q), 0, 0.01f);
}

// --- editor drawing --------------------------------------------------------------------------

TEST_F(NodePath, EditorDrawingOfEachKindOfNode) {
  PathRig r =
      make_path(rt, {{{0, 0, 0}}, {{10, 0, 0}, 10, true}, {{10, 0, 10}, 10, false, true}}, false);
  // Cleared so that the handle checks below can pass only if drawing computed them.
  r.nodes[1]->CurveStartPoint = r.nodes[1]->CurveEndPoint = {};
  RecordingGizmos curve, stop, plain;
  r.nodes[1]->on_draw_gizmos(curve);
  r.nodes[2]->on_draw_gizmos(stop);
  r.nodes[0]->on_draw_gizmos(plain);
  // The recorder counts cubes by size, so changing a drawn size breaks these counts as surely as
  // changing the number of cubes.
  EXPECT_EQ(curve.count(RecordingGizmos::Shape::Cube, 0.1f), 50);
  EXPECT_EQ(curve.count(RecordingGizmos::Shape::Cube, 0.5f), 1);
  EXPECT_EQ(curve.count(RecordingGizmos::Shape::Cube, 0.15f), 2);
  EXPECT_EQ(curve.count(RecordingGizmos::Shape::Line), 3);  // to BefNode and to both handles
  EXPECT_TRUE(near(r.nodes[1]->CurveStartPoint, {8, 0, 0})) << "drawing works out the handles";
  EXPECT_TRUE(near(r.nodes[1]->CurveEndPoint, {10, 0, 2}));
  EXPECT_EQ(stop.shapes.back().color, (engine::Color{1, 0.92f, 0.016f}));
  EXPECT_EQ(plain.shapes.back().color, (engine::Color{1, 0, 0}));
  EXPECT_EQ(log_count(NodeScript::kCurveNeedsNextNode), 0);

  // A curve node that is also a stop point draws only its link.
  r.nodes[1]->StopPoint = true;
  RecordingGizmos both;
  r.nodes[1]->on_draw_gizmos(both);
  EXPECT_EQ(both.shapes.size(), 1u);
}

TEST_F(NodePath, ACurveNodeWithoutANextNodeSaysSoAndKeepsItsExitHandle) {
  PathRig r = make_path(rt, {{{0, 0, 0}}, {{10, 0, 0}, 10, true}}, false);
  // A recognisable value: without a next node there is no leg to place the exit handle on, and
  // drawing must leave it alone.
  r.nodes[1]->CurveEndPoint = {1, 2, 3};
  RecordingGizmos g;
  r.nodes[1]->on_draw_gizmos(g);
  EXPECT_EQ(log_count("There must be another node after the curve node"), 1);
  EXPECT_TRUE(near(r.nodes[1]->CurveEndPoint, {1, 2, 3}));
}

TEST_F(NodePath, PathDrawingClosesALoopOrUnlinksTheEnds) {
  PathRig loop = make_path(rt, {{{0, 0, 0}}, {{10, 0, 0}}, {{10, 0, 10}}}, true);
  RecordingGizmos g;
  loop.path->on_draw_gizmos(g);
  // The nodes draw their own links, so the path adds just the closing line from the last node to
  // the first.
  ASSERT_EQ(g.count(RecordingGizmos::Shape::Line), 1);
  EXPECT_TRUE(near(g.shapes[0].a, {10, 0, 10}));
  EXPECT_TRUE(near(g.shapes[0].b, {0, 0, 0}));

  PathRig open =
      make_path(rt, {{{0, 0, 0}, 10, true}, {{10, 0, 0}}, {{10, 0, 10}, 10, true}}, true);
  open.path->Repeat = false;
  RecordingGizmos h;
  // Drawing also edits the nodes: with Repeat off it clears the outward links and the curve flags
  // of both ends.
  open.path->on_draw_gizmos(h);
  EXPECT_FALSE(open.nodes[0]->BefNode);
  EXPECT_FALSE(open.nodes[0]->CurvePoint);
  EXPECT_FALSE(open.nodes[2]->AftNode);
  EXPECT_FALSE(open.nodes[2]->CurvePoint);
  // Plain nodes of a loop find their missing links at the path's ends.
  open.path->Repeat = true;
  // Repeat is on again, so drawing node 0 fills the link just cleared with the last node of the
  // path.
  RecordingGizmos k;
  open.nodes[0]->on_draw_gizmos(k);
  EXPECT_EQ(open.nodes[0]->BefNode.get(), &open.nodes[2]->game_object());
}

}  // namespace
}  // namespace traffictest
