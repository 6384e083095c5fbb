// The rail mover: the Catmull-Rom rail through the nodes, and the mover's three modes.
#include <gtest/gtest.h>

#include "game/traffic/move_path.h"
#include "rotation_blend.h"
#include "traffic_fixture.h"

namespace traffictest {
namespace {

using engine::Vec3;
using game::Move;
using game::Move_Path;

class Rail : public TrafficWorld {
 protected:
  Rail() : TrafficWorld(1.0 / 60) {}
  // A rail object at the first point with the other points as its children, and a mover.
  void make(const std::vector<Vec3>& at, bool looping, bool reversed, bool pingpong) {
    engine::GameObject* r = object("Rail", at[0]);
    for (size_t i = 1; i < at.size(); ++i) object("RailNode", at[i], r);
    rail = r->add_component<Move_Path>();
    mover_obj = object("Tram", {0, 5, 0});
    mover = mover_obj->add_component<Move>();
    mover->rail = rail;
    mover->islooping = looping;
    mover->isreversed = reversed;
    mover->pingpong = pingpong;
  }
  Vec3 pos() const { return mover_obj->transform().position(); }
  void seconds(double s) { frames(static_cast<int>(s * 60 + 0.5)); }
  Move_Path* rail = nullptr;
  Move* mover = nullptr;
  engine::GameObject* mover_obj = nullptr;
};

TEST_F(Rail, TheSplinePassesThroughEveryNodeWithTheEndsDoubled) {
  make({{0, 0, 0}, {5, 0, 0}, {5, 0, 5}, {10, 0, 5}}, false, false, false);
  frames(1);
  ASSERT_EQ(rail->node_count(), 4);
  struct Case {
    int seg;
    float t;
    Vec3 want;
  };
  for (Case c : {Case{0, 0, {0, 0, 0}}, Case{0, 1, {5, 0, 0}}, Case{1, 0, {5, 0, 0}},
                 Case{1, 1, {5, 0, 5}}, Case{2, 1, {10, 0, 5}}}) {
    EXPECT_TRUE(near(rail->SmoothPosition(c.seg, c.t), c.want)) << c.seg << " " << c.t;
  }
  // Segment 0 doubles node 0: 0.5 * (2 P1 + (P2 - P0) t + (2 P0 - 5 P1 + 4 P2 - P3) t^2 + ...).
  Vec3 p0{0, 0, 0}, p1 = p0, p2{5, 0, 0}, p3{5, 0, 5};
  float t = 0.5f;
  Vec3 want = 0.5f * (2.0f * p1 + (p2 - p0) * t + (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) * t * t +
                      (-1.0f * p0 + 3.0f * p1 - 3.0f * p2 + p3) * t * t * t);
  EXPECT_TRUE(near(rail->SmoothPosition(0, 0.5f), want));
  EXPECT_TRUE(near(rail->LinearPosition(1, 2.0f), {5, 0, 5})) << "ratio clamped";
}

TEST_F(Rail, OnceRunsTheRailAndFinishesWhereItWasLastPlaced) {
  // 3 nodes 5 apart at 2.5 a second: about 2 s a segment.
  make({{0, 0, 0}, {5, 0, 0}, {10, 0, 0}}, false, false, false);
  seconds(2.1);
  EXPECT_EQ(mover->current_segment(), 1);
  seconds(1.8);
  EXPECT_FALSE(mover->completed());
  seconds(0.3);
  EXPECT_TRUE(mover->completed());
  Vec3 done = pos();
  EXPECT_GT(done.x, 9.8f);
  EXPECT_LE(done.x, 10.0f);
  seconds(1);
  EXPECT_TRUE(near(pos(), done)) << "finished for good";
}

TEST_F(Rail, LoopingWrapsToTheFirstNode) {
  make({{0, 0, 0}, {5, 0, 0}, {10, 0, 0}}, true, false, false);
  seconds(4.1);
  EXPECT_FALSE(mover->completed());
  EXPECT_EQ(mover->current_segment(), 0);
  EXPECT_LT(pos().x, 1.0f);
}

TEST_F(Rail, PingpongGoesBackAndForthFlippingDirectionAtEachEnd) {
  make({{0, 0, 0}, {5, 0, 0}, {10, 0, 0}}, true, false, true);
  seconds(4.1);
  EXPECT_TRUE(mover->isreversed);
  EXPECT_GT(pos().x, 9.0f);
  seconds(2.0);
  EXPECT_LT(pos().x, 9.0f) << "coming back";
  seconds(2.1);
  EXPECT_FALSE(mover->isreversed);
  EXPECT_LT(pos().x, 1.0f);
  EXPECT_FALSE(mover->completed());
}

TEST_F(Rail, StartingReversed) {
  struct Case {
    bool looping;
    bool completed;
    Vec3 first_frame;
  };
  // Not looping: the start of segment 0 is passed at once; the mover never moves.
  // Looping: it jumps to the last node and runs backward from there.
  for (Case c : {Case{false, true, {0, 5, 0}}, Case{true, false, {10, 0, 0}}}) {
    SCOPED_TRACE(c.looping);
    make({{0, 0, 0}, {5, 0, 0}, {10, 0, 0}}, c.looping, true, false);
    frames(1);
    EXPECT_EQ(mover->completed(), c.completed);
    EXPECT_TRUE(near(pos(), c.first_frame));
    frames(30);
    if (c.looping) EXPECT_LT(pos().x, 10);
    rt.destroy_immediate(&rail->game_object());
    rt.destroy_immediate(mover_obj);
  }
}

TEST_F(Rail, RotationBlendsFromNodeToNode) {
  make({{0, 0, 0}, {5, 0, 0}, {10, 0, 0}}, false, false, false);
  rail->game_object().transform().child(0)->set_rotation(engine::Quat::euler(0, 90, 0));
  frames(1);
  engine::Quat half = rail->Orientation(0, 0.5f);
  EXPECT_NEAR(engine::angle_between(half, engine::Quat::identity()), 45, 0.5f);
  EXPECT_NEAR(engine::angle_between(rail->Orientation(0, 3), engine::Quat::euler(0, 90, 0)), 0,
              0.01f);
  // A quarter of the way: the normalised linear blend of the two node rotations (21.6 degrees
  // here), not the spherical one (22.5).
  const engine::Quat quarter = rail->Orientation(0, 0.25f);
  expect_same_rotation(quarter, linear_blend(engine::Quat::identity(),
                                             engine::Quat::euler(0, 90, 0), 0.25f));
  EXPECT_NEAR(engine::angle_between(quarter, engine::Quat::identity()), 21.6f, 0.05f);
}

TEST_F(Rail, RemovingTheRailStopsTheMoverWithoutFinishingIt) {
  make({{0, 0, 0}, {5, 0, 0}, {10, 0, 0}}, false, false, false);
  seconds(1);
  Vec3 at = pos();
  rt.destroy_immediate(&rail->game_object());
  seconds(1);
  EXPECT_TRUE(near(pos(), at));
  EXPECT_FALSE(mover->completed());
}

TEST_F(Rail, RailsTooShortOrWithNodesOnTopOfEachOtherDoNotBreakTheMover) {
  // Two nodes: the last node doubled for the only segment. Two nodes on one spot: a segment of
  // no length is passed at once.
  for (auto nodes : {std::vector<Vec3>{{0, 0, 0}, {5, 0, 0}},
                     std::vector<Vec3>{{0, 0, 0}, {0, 0, 0}, {5, 0, 0}}}) {
    make(nodes, false, false, false);
    seconds(3);
    EXPECT_TRUE(mover->completed());
    EXPECT_TRUE(std::isfinite(pos().x));
    EXPECT_GT(pos().x, 4.5f);
    rt.destroy_immediate(&rail->game_object());
    rt.destroy_immediate(mover_obj);
  }
}

}  // namespace
}  // namespace traffictest
