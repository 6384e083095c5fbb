// Trigger zones: enter once, stay once per step while inside, exit once — however the body
// leaves.
#include <functional>

#include "physics_fixture.h"

namespace {

using engine::Vec3;
using test::ZoneListener;

class Triggers : public test::PhysicsFixture {
 protected:
  ZoneListener& heard(engine::GameObject* g) { return *g->get_component<ZoneListener>(); }
};

TEST_F(Triggers, FallingBodyEntersOnceStaysEveryStepAndExitsOnce) {
  ground();
  engine::GameObject* z = zone("Zone", {0, 2, 0}, {4, 4, 4});  // y from 0 to 4
  engine::GameObject* b = ball("Ball", {0, 8, 0});
  ZoneListener& zl = heard(z);
  int steps = 0;
  while (zl.heard.empty() && steps < 200) step(), ++steps;
  ASSERT_EQ(zl.heard, std::vector<std::string>{"enter Ball"});
  // The ball reached the zone's top (4 + its radius) when it entered.
  EXPECT_LT(b->transform().position().y, 4.5f);
  EXPECT_GT(b->transform().position().y, 3.0f);

  // It falls to the ground inside the zone and goes to sleep there: one stay per step all along.
  step(300);
  EXPECT_EQ(zl.count("enter"), 1);
  EXPECT_EQ(zl.count("stay"), 300);
  EXPECT_EQ(zl.count("exit"), 0);
  EXPECT_TRUE(b->get_component<engine::Rigidbody>()->is_sleeping());

  // Code moves it out: one exit, then silence.
  b->transform().set_position({10, 0.5f, 0});
  step(20);
  EXPECT_EQ(zl.sequence(), "enter stay exit");
  EXPECT_EQ(zl.count("exit"), 1);
  // The body's own components heard the same story, naming the zone.
  EXPECT_EQ(heard(b).sequence(), "enter stay exit");
  EXPECT_EQ(heard(b).heard.front(), "enter Zone");
  EXPECT_EQ(heard(b).count("stay"), 300);
}

TEST_F(Triggers, BodyThatFallsThroughEntersAndExits) {
  engine::GameObject* z = zone("Zone", {0, 2, 0}, {4, 1, 4});
  ball("Ball", {0, 6, 0});
  step(100);
  EXPECT_EQ(heard(z).sequence(), "enter stay exit");
  EXPECT_EQ(heard(z).count("enter"), 1);
  EXPECT_EQ(heard(z).count("exit"), 1);
  EXPECT_GE(heard(z).count("stay"), 1);
}

// However a body stops overlapping a zone, each side hears exactly one exit (a side whose
// object went inactive hears nothing), and nothing more afterwards.
TEST_F(Triggers, EveryWayOfLeavingReportsOneExit) {
  struct Case {
    const char* name;
    std::function<void(Triggers&, engine::GameObject* zone, engine::GameObject* ball)> leave;
    int zone_exits;
    int ball_exits;
    bool at_once = true;  // reported before the next step
  };
  const Case cases[] = {
      {"moved away",
       [](Triggers&, auto*, auto* b) {
         b->transform().set_position({20, 1, 0});
       },
       1, 1, false},
      {"body deactivated", [](Triggers&, auto*, auto* b) { b->set_active(false); }, 1, 0},
      {"body destroyed at the end of the frame",
       [](Triggers& t, auto*, auto* b) {
         t.rt.destroy(b);
         t.rt.frame();
       },
       1, -1},
      {"body destroyed at once", [](Triggers& t, auto*, auto* b) { t.rt.destroy_immediate(b); }, 1,
       -1},
      {"rigidbody disabled",
       [](Triggers&, auto*, auto* b) {
         b->template get_component<engine::Rigidbody>()->set_enabled(false);
       },
       1, 1},
      {"body's collider disabled",
       [](Triggers&, auto*, auto* b) {
         b->template get_component<engine::SphereCollider>()->set_enabled(false);
       },
       1, 1},
      {"zone deactivated", [](Triggers&, auto* z, auto*) { z->set_active(false); }, 0, 1},
      {"zone's collider disabled",
       [](Triggers&, auto* z, auto*) {
         z->template get_component<engine::BoxCollider>()->set_enabled(false);
       },
       1, 1},
      {"zone destroyed at once", [](Triggers& t, auto* z, auto*) { t.rt.destroy_immediate(z); }, -1,
       1},
  };
  ground();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine::GameObject* z = zone("Zone", {0, 2, 0}, {4, 4, 4});
    engine::GameObject* b = ball("Ball", {0, 0.5f, 0});
    step(3);
    ZoneListener& zl = heard(z);
    ZoneListener& bl = heard(b);
    ASSERT_EQ(zl.sequence(), "enter stay");
    ASSERT_EQ(bl.sequence(), "enter stay");
    int zone_stays = zl.count("stay"), ball_stays = bl.count("stay");
    // Refs: a destroyed object's memory is gone after its frame ends.
    engine::Ref<engine::GameObject> zone_left = z, ball_left = b;
    c.leave(*this, z, b);
    // Removals report before any further step.
    if (c.at_once && c.zone_exits >= 0) EXPECT_EQ(zl.count("exit"), c.zone_exits);
    if (c.at_once && c.ball_exits >= 0) EXPECT_EQ(bl.count("exit"), c.ball_exits);
    step(10);
    if (c.zone_exits >= 0) {
      EXPECT_EQ(zl.count("exit"), c.zone_exits);
      EXPECT_EQ(zl.count("enter"), 1);
      EXPECT_LE(zl.count("stay"), zone_stays + 1);  // a frame's own step may add one
    }
    if (c.ball_exits >= 0) {
      EXPECT_EQ(bl.count("exit"), c.ball_exits);
      EXPECT_EQ(bl.count("enter"), 1);
      EXPECT_LE(bl.count("stay"), ball_stays + 1);
    }
    if (zone_left) rt.destroy_immediate(zone_left.get());
    if (ball_left) rt.destroy_immediate(ball_left.get());
    step();
  }
}

TEST_F(Triggers, KinematicBodyMovedByCodeCrossesZone) {
  engine::GameObject* z = zone("Zone", {0, 0, 0}, {2, 2, 2});
  engine::GameObject* mover = box("Mover", {-5, 0, 0}, {1, 1, 1});
  mover->add_component<engine::Rigidbody>()->is_kinematic = true;
  mover->add_component<ZoneListener>();
  // 0.1 m per step from x = -5 to x = 5: inside while |x| < 1.5.
  for (int i = 0; i < 100; ++i) {
    mover->transform().translate({0.1f, 0, 0});
    step();
  }
  ZoneListener& zl = heard(z);
  EXPECT_EQ(zl.sequence(), "enter stay exit");
  EXPECT_EQ(zl.count("enter"), 1);
  EXPECT_EQ(zl.count("exit"), 1);
  EXPECT_NEAR(zl.count("stay"), 29, 2);  // about 3 m of overlap at 0.1 m per step
  EXPECT_EQ(heard(mover).sequence(), "enter stay exit");
}

TEST_F(Triggers, ReenteringStartsAgainAndAZoneOnABodyIgnoresItsOwnBody) {
  engine::GameObject* z = zone("Zone", {0, 0, 0}, {2, 2, 2});
  engine::GameObject* mover = box("Mover", {0, 0, 0}, {1, 1, 1});
  mover->add_component<engine::Rigidbody>()->is_kinematic = true;
  // A sensor riding on the mover: sees the zone? No, zones see bodies only; but it must not
  // report the mover itself.
  engine::GameObject* sensor = box("Sensor", {0, 0, 0}, {3, 3, 3}, &mover->transform());
  sensor->get_component<engine::BoxCollider>()->is_trigger = true;
  sensor->add_component<ZoneListener>();
  step(2);
  mover->transform().set_position({10, 0, 0});
  step(2);
  mover->transform().set_position({0, 0, 0});
  step(2);
  EXPECT_EQ(heard(z).sequence(), "enter stay exit enter stay");
  EXPECT_EQ(heard(z).count("enter"), 2);
  EXPECT_TRUE(heard(sensor).heard.empty());
  // Another body entering the sensor is reported by it, and it moves with the mover.
  ball("Ball", {10, 0, 0})->get_component<engine::Rigidbody>()->use_gravity = false;
  mover->transform().set_position({10, 0, 0});
  step(2);
  EXPECT_EQ(heard(sensor).sequence(), "enter stay");
  EXPECT_EQ(heard(sensor).heard.front(), "enter Ball");
}

TEST_F(Triggers, HandlerThatDeactivatesTheBodyGetsNoStayAfterTheExit) {
  // A zone whose enter handler sends the body away (a finish zone removing a car).
  struct Remover : engine::Component {
    void on_trigger_enter(engine::Collider& other) override {
      other.game_object().set_active(false);
    }
  };
  engine::GameObject* z = zone("Zone", {0, 0, 0}, {4, 4, 4});
  z->add_component<Remover>();
  engine::GameObject* a = ball("A", {0, 0, 0});
  engine::GameObject* b = ball("B", {1, 0, 0});
  a->get_component<engine::Rigidbody>()->use_gravity = false;
  b->get_component<engine::Rigidbody>()->use_gravity = false;
  step(3);
  ZoneListener& zl = heard(z);
  EXPECT_EQ(zl.count("enter"), 2);
  EXPECT_EQ(zl.count("exit"), 2);
  EXPECT_EQ(zl.count("stay"), 0);
  EXPECT_FALSE(a->active_self());
  EXPECT_FALSE(b->active_self());
}

}  // namespace
