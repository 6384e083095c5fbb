// The path follower, stepped at the physics rate (one 0.02 s frame is one physics step here):
// per-node speed, stop points, smooth stopping, looping, and the editor preview.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "path_rig.h"
#include "rotation_blend.h"
#include "traffic_fixture.h"

namespace traffictest {
namespace {

using engine::Vec3;

class PathFollower : public TrafficWorld {
 protected:
  float x() const { return rig.owner->transform().position().x; }
  PathRig rig;
};

TEST_F(PathFollower, MovesSpeedTimesStepPerPhysicsStepAndStopsAtTheEnd) {
  // Speed 10 (band below 12: arrival within 0.35): 0.2 per step. The first frame moves twice:
  // once as the run starts, once in that frame's physics step.
  rig = make_path(rt, {{{0, 0, 0}}, {{10, 0, 0}}}, false);
  struct Step {
    int frames;
    float x;
  };
  int done = 0;
  for (Step s : {Step{1, 0.4f}, Step{2, 0.6f}, Step{10, 2.2f}, Step{47, 9.6f}, Step{48, 9.8f},
                 Step{60, 9.8f}}) {
    frames(s.frames - done);
    done = s.frames;
    EXPECT_NEAR(x(), s.x, 1e-3f) << "after " << s.frames << " frames";
  }
  EXPECT_EQ(rt.routine_count(), 0u) << "a path that does not repeat ends its run";
}

TEST_F(PathFollower, EachNodeSetsTheSpeedWhileTheOwnerHeadsForIt) {
  // Node 1 at speed 5 (0.1 a step), node 2 at speed 15 (0.3 a step); average 10.
  rig = make_path(rt, {{{0, 0, 0}, 10}, {{2, 0, 0}, 5}, {{20, 0, 0}, 15}}, false);
  frames(5);
  EXPECT_NEAR(x(), 0.6f, 1e-3f);
  frames(15);  // 1.7 after 16 frames (within 0.35 of node 1), then on at 0.3 a step
  EXPECT_NEAR(x(), 1.7f + 0.3f * 4, 1e-3f);
}

TEST_F(PathFollower, TheOwnerTurnsSmoothlyTowardThePointAhead) {
  rig = make_path(rt, {{{0, 0, 0}}, {{0, 0, 20}}}, false);
  rig.owner->transform().set_rotation(engine::Quat::euler(0, 90, 0));  // facing +x
  frames(1);
  float first = engine::angle_between(rig.owner->transform().rotation(), engine::Quat::identity());
  EXPECT_GT(first, 1.0f) << "not snapped";
  EXPECT_LT(first, 89.0f);
  frames(30);
  EXPECT_LT(engine::angle_between(rig.owner->transform().rotation(), engine::Quat::identity()),
            1.0f);
}

TEST_F(PathFollower, EachTurnStepIsTheNormalisedLinearBlendTowardThePointAhead) {
  // Facing +x with the point ahead on +z, one physics step a frame here. The path's start-up
  // sets the turn rate from its speed band; then a factor of 0.02 s x 12.5 = 0.25 turns the
  // owner 21.6 of the 90 degrees (a spherical blend would turn 22.5).
  rig = make_path(rt, {{{0, 0, 0}}, {{0, 0, 20}}}, false);
  frames(1);
  rig.path->RotationSpeed = 12.5f;
  const engine::Quat across = engine::Quat::euler(0, 90, 0);
  rig.owner->transform().set_rotation(across);
  frames(1);
  expect_same_rotation(rig.owner->transform().rotation(),
                       linear_blend(across, engine::Quat::identity(), 0.25f));
  EXPECT_NEAR(engine::angle_between(rig.owner->transform().rotation(), across), 21.6f, 0.05f);
}

TEST_F(PathFollower, AStopPointHoldsTheOwnerForItsStopTime) {
  rig =
      make_path(rt, {{{0, 0, 0}}, {{4, 0, 0}, 10, false, true, false, 1.0f}, {{10, 0, 0}}}, false);
  frames(19);  // 0.4, 0.6, ... 3.8: within 0.35 of the stop point after 19 frames
  EXPECT_NEAR(x(), 3.8f, 1e-3f);
  frames(49);
  EXPECT_NEAR(x(), 3.8f, 1e-3f) << "waiting 1 s";
  frames(3);
  EXPECT_GT(x(), 3.85f);
}

TEST_F(PathFollower, SmoothStoppingSlowsToTheStopPointAndSpeedsUpAfterIt) {
  // Speed 15 everywhere (no band: arrival within 0.25); the stop point 10 from node 0.
  rig = make_path(
      rt, {{{0, 0, 0}, 15}, {{10, 0, 0}, 15, false, true, true, 0.5f}, {{30, 0, 0}, 15}}, false);
  game::NodeScript* stop = rig.nodes[1];
  bool checked_half = false;
  for (int i = 0; i < 400; ++i) {
    frames(1);
    if (stop->Speed == 15) break;  // put back on arrival
    // After each step the speed is 15 scaled down by the way travelled from node 0.
    EXPECT_NEAR(stop->Speed, 15 * (1 - x() / 10), 1e-3f) << "at " << x();
    if (!checked_half && x() >= 5) {
      checked_half = true;
      EXPECT_NEAR(stop->Speed, 7.5f, 0.2f) << "half way";
    }
  }
  ASSERT_TRUE(checked_half);
  EXPECT_GE(x(), 9.75f - 1e-4f) << "within the arrival distance of 0.25";
  EXPECT_FLOAT_EQ(stop->Speed, 15);
  float held = x();
  frames(20);
  EXPECT_FLOAT_EQ(x(), held) << "waits its stop time";
  frames(6);
  // After the stop, node 2 starts at speed 2 and grows with the way travelled from the stop.
  game::NodeScript* after = rig.nodes[2];
  EXPECT_GT(x(), held);
  EXPECT_NEAR(after->Speed, 2 + 13 * (std::fabs(x() - 10) / 20), 0.02f);
  EXPECT_LT(after->Speed, 4);
}

TEST_F(PathFollower, ALoopingPathStartsOverAtOnceAfterItsLastPoint) {
  rig = make_path(rt, {{{0, 0, 0}}, {{4, 0, 0}}, {{4, 0, 4}}}, true);
  const Vec3 last{4, 0, 4};
  for (int i = 0; i < 100 && engine::distance(rig.owner->transform().position(), last) > 0.35f; ++i)
    frames(1);
  Vec3 arrived = rig.owner->transform().position();
  ASSERT_LE(engine::distance(arrived, last), 0.35f);
  EXPECT_EQ(rt.routine_count(), 1u);
  frames(1);
  // The last point was reached: the next run heads for the first point in the same step.
  Vec3 p = rig.owner->transform().position();
  EXPECT_NEAR(engine::distance(p, {}), engine::length(arrived) - 0.2f, 1e-3f);
  EXPECT_EQ(rt.routine_count(), 1u);
  frames(200);
  EXPECT_EQ(rt.routine_count(), 1u) << "one run at a time";
}

TEST_F(PathFollower, APointOnTheLastPointRestartsTheLoopWhereverItIsInTheList) {
  // Node 1 sits on the last node: reaching it starts a second run while the first goes on.
  rig = make_path(rt, {{{0, 0, 0}}, {{4, 0, 0}}, {{0, 0, 4}}, {{4, 0, 0}}}, true);
  frames(19);  // within reach of (4, 0, 0) after 18 frames, reached at the 19th
  EXPECT_EQ(rt.routine_count(), 2u);
}

TEST_F(PathFollower, AfterASmoothStopANodeOfSpeedTwoOrLessEndsTheSpeedUpAtOnce) {
  // Node 2 (speed 1.5) follows the smooth stop: one step at 2, its speed put back, and the
  // owner heads on for node 3 at once, at node 3's speed of 10.
  rig = make_path(rt,
                  {{{0, 0, 0}, 15},
                   {{2, 0, 0}, 15, false, true, true, 0.1f},
                   {{30, 0, 0}, 1.5f},
                   {{60, 0, 0}, 10}},
                  false);
  for (int i = 0; i < 600 && x() < 2.5f; ++i) frames(1);
  ASSERT_GE(x(), 2.5f);
  EXPECT_FLOAT_EQ(rig.nodes[2]->Speed, 1.5f);
  float at = x();
  frames(10);
  EXPECT_NEAR(x() - at, 10 * 0.2f, 1e-3f);
}

TEST_F(PathFollower, RecalculatingStopsTheRunningFollowerAndStartsAFreshOne) {
  rig = make_path(rt, {{{0, 0, 0}}, {{10, 0, 0}}}, true);
  frames(10);
  rig.nodes[1]->transform().set_position({0, 0, 10});
  rig.path->RecalculatePath();
  EXPECT_EQ(rt.routine_count(), 1u);
  frames(20);  // back to the first node (2.2 away), then toward the moved one
  EXPECT_GT(rig.owner->transform().position().z, 0.5f) << "heads for the moved node";
}

// --- the editor preview ----------------------------------------------------------------------

TEST_F(PathFollower, EditorPreviewAdvancesUpTo2501StepsPerUpdate) {
  rt.set_editing(true);
  rig = make_path(rt, {{{0, 0, 0}}, {{1000, 0, 0}}}, false);
  rig.path->start();  // as the editor starts path components
  EXPECT_EQ(rt.routine_count(), 0u) << "no frame runs in the editor; the preview is the run";
  rig.path->EditorUpdate();
  // 2501 steps of 0.02 s at speed 10; the first point is reached without a step.
  EXPECT_NEAR(x(), 2501 * 0.2f, 0.05f);
  rig.path->EditorUpdate();
  EXPECT_NEAR(x(), 999.2f, 0.05f) << "at the end (999.8), the next pass heads back to the start";
}

TEST_F(PathFollower, EditorPreviewPicksUpMovedNodesAtTheNextPass) {
  rt.set_editing(true);
  rig = make_path(rt, {{{0, 0, 0}}, {{100, 0, 0}}}, false);
  rig.path->start();
  rig.path->EditorUpdate();
  rig.nodes[1]->transform().set_position({0, 0, 50});
  for (int i = 0; i < 3; ++i) rig.path->EditorUpdate();
  EXPECT_NEAR(x(), 0, 0.5f) << "on the rebuilt path";
  EXPECT_GT(rig.path->points().back().z, 49.0f);
}

TEST_F(PathFollower, EditorPreviewIgnoresStopTimes) {
  rt.set_editing(true);
  rig =
      make_path(rt, {{{0, 0, 0}}, {{4, 0, 0}, 10, false, true, false, 100}, {{1000, 0, 0}}}, false);
  rig.path->start();
  rig.path->EditorUpdate();
  EXPECT_GT(x(), 400) << "a stop point's wait is one step";
}

TEST_F(PathFollower, EditorPreviewOfAPathWithNothingToDriveEnds) {
  rt.set_editing(true);
  rig = make_path(rt, {{{0, 0, 0}}, {{0, 0, 0}}}, true);
  rig.path->start();
  rig.path->EditorUpdate();  // would begin pass after pass within one step without end
  EXPECT_TRUE(near(rig.owner->transform().position(), {0, 0, 0}));
  EXPECT_TRUE(rig.path->ienum.valid());
}

}  // namespace
}  // namespace traffictest
