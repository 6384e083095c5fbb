// The waypoint drivers on navigation agents: routes forward and back without end, the obstacle
// rays, and the pedestrian's push.
#include "game/traffic/navigation_script.h"

#include <gtest/gtest.h>

#include "engine/nav/nav_mesh_agent.h"
#include "traffic_fixture.h"

namespace traffictest {
namespace {

using engine::GameObject;
using engine::NavMeshAgent;
using engine::Vec3;
using game::NavigationScript;
using game::NavigationScript_1;

// Fixture for both kinds of driver. The helpers share `agent`: car() sets it and sent() reads it,
// so they follow one car at a time, the one made last.
class Drivers : public TrafficWorld {
 protected:
  Drivers() { box("Ground", {0, -0.5f, 0}, {80, 1, 80}); }
  // A traffic car at the origin facing +z: a kinematic body carried by its agent, and its ray
  // origin at the front.
  template <class Driver>
  Driver* car(Vec3 at = {}) {
    GameObject* g = object("TrafficCar", at);
    g->set_tag("Traffic_Car");
    g->add_component<engine::BoxCollider>()->size = {1.6f, 1.2f, 3.6f};
    g->add_component<engine::Rigidbody>()->is_kinematic = true;
    agent = g->add_component<NavMeshAgent>();
    agent->radius = 1;
    GameObject* ray = object("RayCast_Point", at + Vec3{0, 0.6f, 2.0f}, g);
    auto* d = g->add_component<Driver>();
    // NavigationScript_1 is handed its ray origin here. NavigationScript is left to get one
    // itself, which the ray test checks after the first frame.
    if constexpr (std::is_same_v<Driver, NavigationScript_1>) d->raycastPoint = ray;
    return d;
  }
  // Route checkpoints at these x along z = 0 (the points stay within reach of each other).
  std::vector<engine::Ref<GameObject>> route(const std::vector<float>& xs) {
    std::vector<engine::Ref<GameObject>> out;
    for (float x : xs) out.emplace_back(object("CheckPoint", {x, 0, 0}));
    return out;
  }
  // Which route entry the agent was sent to last (-1 for none).
  int sent(const std::vector<engine::Ref<GameObject>>& r) const {
    if (!agent->has_destination()) return -1;
    // The agent goes to the mesh point nearest the checkpoint: compare on the ground.
    Vec3 d = agent->destination();
    // The first match wins, so the entries of a route must lie well beyond the 0.1 tolerance from
    // each other; the tightest routes here use 0.3.
    for (size_t i = 0; i < r.size(); ++i) {
      Vec3 c = r[i]->transform().position();
      if (std::abs(d.x - c.x) < 0.1f && std::abs(d.z - c.z) < 0.1f) return static_cast<int>(i);
    }
    return -2;
  }
  NavMeshAgent* agent = nullptr;
};

// The driver turns round at either end without sending the end twice: four entries give 1, 2, 3,
// 2, 1, 0, 1. Entries 0.3 apart keep the car near enough to its target to be sent on in every
// frame.
TEST_F(Drivers, TrafficCarRoutesRunToTheEndAndBackWithoutEnd) {
  struct Case {
    std::vector<float> xs;
    std::vector<int> sends;  // the entry sent in each frame
  };
  const std::vector<Case> cases = {
      {{0}, {0, 0, 0, 0}},
      {{0, 0.3f}, {1, 0, 1, 0, 1}},
      {{0, 0.3f, 0.6f, 0.9f}, {1, 2, 3, 2, 1, 0, 1, 2, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.xs.size());
    NavigationScript* d = car<NavigationScript>();
    d->checkPoints = route(c.xs);
    frames(1);  // start-up: the first step sends entry 1 (entry 0 is where the car stands)
    std::vector<int> got{sent(d->checkPoints)};
    while (got.size() < c.sends.size()) {
      frames(1);
      got.push_back(sent(d->checkPoints));
    }
    EXPECT_EQ(got, c.sends);
    rt.destroy_immediate(&d->game_object());
  }
}

TEST_F(Drivers, TrafficCarWithNoRouteOrACounterOffItsRouteSendsNothingWrong) {
  NavigationScript* d = car<NavigationScript>();
  frames(3);
  EXPECT_FALSE(agent->has_destination());
  // The route arrives after start-up, with the counter far past its end: 7 is brought back to 1,
  // the last index of two, and the turn then sends entry 0.
  d->checkPoints = route({0, 0.3f});
  d->cpCounter = 7;
  frames(1);
  EXPECT_EQ(sent(d->checkPoints), 0) << "brought back to the last entry, then turned";
}

TEST_F(Drivers, TrafficCarStopsForWhatItsRayMeets) {
  NavigationScript* d = car<NavigationScript>();
  frames(1);
  ASSERT_TRUE(d->raycastPoint);
  GameObject* other = moving_box("OtherCar", {0, 0.6f, 7}, {1.6f, 1.2f, 1}, "Traffic_Car");
  GameObject* wall = moving_box("Wall", {0, 0.6f, 30}, {4, 2, 1});
  struct Case {
    const char* what;
    GameObject* obstacle;
    Vec3 at;
    float speed_before, speed_after;
  };
  // Parking place for whichever box a row does not use, well off the ray along x = 0; the wall
  // goes 5 further so the two boxes do not overlap.
  const Vec3 away{50, 0.6f, 50};
  // The ray starts at z = 2 and the boxes are 1 deep, so traffic at 7 has its near face 4.5 away
  // and traffic at 4 has it 1.5 away. In these rows speed 0 is lifted when the ray meets nothing,
  // not when the obstacle merely draws off.
  const std::vector<Case> cases = {
      {"nothing: cruising speed", nullptr, {}, 7, 3},
      {"traffic 7 ahead: keeps going", other, {0, 0.6f, 7}, 3, 3},
      {"traffic 4 ahead: stops", other, {0, 0.6f, 4}, 3, 0},
      {"the same car 7 ahead again: stays stopped", other, {0, 0.6f, 7}, 0, 0},
      {"a wall: keeps whatever speed it had", wall, {0, 0.6f, 10}, 0, 0},
      {"a wall while cruising", wall, {0, 0.6f, 10}, 3, 3},
      {"2ndCollider at 19: stops", other, {0, 0.6f, 19}, 3, 0},
      {"clear again: goes on", nullptr, {}, 0, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The label also picks the tag: a row whose text begins with 2ndCollider retags the box, so
    // rewording it changes what is tested.
    other->set_tag(std::string(c.what).find("2ndCollider") == 0 ? "2ndCollider" : "Traffic_Car");
    other->transform().set_position(c.obstacle == other ? c.at : away);
    wall->transform().set_position(c.obstacle == wall ? c.at : away + Vec3{5, 0, 0});
    // The boxes were moved through their transforms with no physics step in between, so the ray
    // query needs the new positions passed on first.
    physics.sync_transforms();
    agent->speed = c.speed_before;
    d->lookForObstacles();
    EXPECT_FLOAT_EQ(agent->speed, c.speed_after);
  }
}

TEST_F(Drivers, ATrafficCarWaitsWhileSomethingIsInTheWayAndDrivesOnWhenItClears) {
  NavigationScript* d = car<NavigationScript>();
  d->checkPoints = route({0, 0.5f});
  d->checkPoints.emplace_back(object("Far", {0, 0, 30}));
  frames(1);
  d->cpCounter = 1;  // heading for the far checkpoint next
  frames(30);
  GameObject* blocker = moving_box("Roadworks", {0, 1, 12}, {6, 2, 1}, "2ndCollider");
  frames(40);  // the next look within 0.5 s sets speed 0; the agent slows to a stop
  EXPECT_FLOAT_EQ(agent->speed, 0);
  Vec3 held = agent->transform().position();
  frames(50);
  EXPECT_LT(engine::distance(agent->transform().position(), held), 0.05f);
  EXPECT_LT(held.z, 11.0f);
  rt.destroy_immediate(blocker);
  // 30 frames are 0.6 s, enough for one look at the 0.5 s interval to find the way clear and
  // restore speed 3.
  frames(30);
  EXPECT_FLOAT_EQ(agent->speed, 3);
  frames(50);
  EXPECT_GT(agent->transform().position().z, held.z + 1);
}

TEST_F(Drivers, AVehicleThatRamsATrafficCarIsStoppedNotLetThrough) {
  NavigationScript* d = car<NavigationScript>();
  frames(1);
  GameObject* bike = object("Bike", {0, 0.8f, -10});
  bike->add_component<engine::BoxCollider>()->size = {0.8f, 0.9f, 2};
  auto* body = bike->add_component<engine::Rigidbody>();
  body->mass = 220;
  body->use_gravity = false;
  frames(1);
  body->set_velocity({0, 0, 12});
  // 100 frames are 2 s, in which an unhindered bike would cover 24 units; its front has only 7.2
  // to go to the car's back at z = -1.8.
  frames(100);
  float car_back = d->transform().position().z - 1.8f;
  EXPECT_LT(bike->transform().position().z + 1, car_back + 0.1f) << "not through the car";
  EXPECT_LT(engine::length(body->velocity()), 6.0f) << "stopped by it";
}

// Unlike NavigationScript, this driver sends an end entry twice before it turns. The steps are
// called directly with no frame between them, so neither the timer nor the distance driven affects
// the result.
TEST_F(Drivers, EditorRouteDriverSendsTheLastEntryAgainBeforeTurningBack) {
  NavigationScript_1* d = car<NavigationScript_1>();
  d->checkPoints = route({0, 1, 2});
  frames(1);
  std::vector<int> got;
  for (int i = 0; i < 10; ++i) {
    d->checkNextPoint();
    got.push_back(sent(d->checkPoints));
  }
  EXPECT_EQ(got, (std::vector<int>{0, 1, 2, 2, 1, 0, 0, 1, 2, 2}));
}

TEST_F(Drivers, EditorRouteDriverStepsEverySecondFromTwoAndAHalfSeconds) {
  NavigationScript_1* d = car<NavigationScript_1>();
  d->checkPoints = route({0, 1, 2});
  frames(1);
  // With the start-up frame this makes 121 frames of 0.02 s, just short of the first step at 2.5
  // s. Five more reach 2.52 s, and another fifty reach 3.52 s, past the second step at 3.5 s.
  frames(120);  // 2.42 s
  EXPECT_EQ(d->cpCounter, 0);
  frames(5);
  EXPECT_EQ(d->cpCounter, 1);
  frames(50);
  EXPECT_EQ(d->cpCounter, 2);
}

TEST_F(Drivers, EditorRouteDriverWithAnEmptyRouteSendsNothing) {
  NavigationScript_1* d = car<NavigationScript_1>();
  frames(1);
  for (int i = 0; i < 3; ++i) d->checkNextPoint();
  EXPECT_FALSE(agent->has_destination());
  EXPECT_EQ(d->cpCounter, 0);
}

TEST_F(Drivers, EditorRouteDriverWaitsWhileThePlayerIsOnItsLeft) {
  NavigationScript_1* d = car<NavigationScript_1>();
  frames(1);
  // The car faces +z, so its left is -x; the box is centred at the ray origin's height and z,
  // which puts it squarely on a ray cast that way.
  GameObject* body = moving_box("Rider", {-10, 0.6f, 2.0f}, {1, 1, 1}, "PlayerBody");
  physics.sync_transforms();
  d->lookForObstacles();
  EXPECT_FLOAT_EQ(agent->speed, 0);
  EXPECT_EQ(log_count("Collider"), 1);
  body->set_tag("Player");
  d->lookForObstacles();
  EXPECT_FLOAT_EQ(agent->speed, 4) << "anything else";
  rt.destroy_immediate(body);
  // Zero first, so that the 6 can only come from the driver's own speed field.
  agent->speed = 0;
  d->speed = 6;
  d->lookForObstacles();
  EXPECT_FLOAT_EQ(agent->speed, 6) << "nothing";
}

class Pedestrians : public TrafficWorld {
 protected:
  explicit Pedestrians(double frame) : TrafficWorld(frame) {}
};
struct AtSixty : Pedestrians {
  AtSixty() : Pedestrians(1.0 / 60) {}
};
struct AtThirty : Pedestrians {
  AtThirty() : Pedestrians(1.0 / 30) {}
};

// The callers turn the walker 90 degrees at the origin, so its forward is +x and the returned x is
// the distance walked.
float walked_in_one_second(engine::Runtime& rt, int fps, GameObject* walker) {
  walker->add_component<game::Pedestrian_movement>();
  for (int i = 0; i < fps; ++i) rt.frame();
  return walker->transform().position().x;
}

TEST_F(AtSixty, PedestrianCoversAFixedStepPerFrame) {
  GameObject* w = object("Walker");
  w->transform().set_rotation(engine::Quat::euler(0, 90, 0));
  EXPECT_NEAR(walked_in_one_second(rt, 60, w), 0.9f, 1e-4f);
}

// The step is tied to frames, not time: 0.9 over 60 frames is 0.015 each, and 30 such steps give
// 0.45.
TEST_F(AtThirty, PedestrianCoversHalfAsMuchAtThirtyFrames) {
  GameObject* w = object("Walker");
  w->transform().set_rotation(engine::Quat::euler(0, 90, 0));
  EXPECT_NEAR(walked_in_one_second(rt, 30, w), 0.45f, 1e-4f);
}

}  // namespace
}  // namespace traffictest
