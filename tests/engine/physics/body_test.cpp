// Rigidbodies: the transform and the body in sync both ways, freezing, kinematic bodies, and
// settings changed while the game runs.
#include "physics_fixture.h"

namespace {

using engine::Rigidbody;
using engine::Vec3;

class Bodies : public test::PhysicsFixture {
 protected:
  Rigidbody& rb(engine::GameObject* g) { return *g->get_component<Rigidbody>(); }
};

TEST_F(Bodies, FallingBodyMovesItsTransformAndComesToRest) {
  ground();
  engine::GameObject* b = ball("Ball", {0, 5, 0});
  seconds(0.5);
  float y = b->transform().position().y;
  EXPECT_LT(y, 5.0f - 0.5f * 9.81f * 0.4f * 0.4f);  // at least 0.4 s of free fall
  EXPECT_LT(rb(b).velocity().y, -3.0f);
  seconds(3);
  EXPECT_NEAR(b->transform().position().y, 0.5f, 0.02f);
  EXPECT_NEAR(length(rb(b).velocity()), 0.0f, 0.05f);
}

TEST_F(Bodies, TransformMovedByCodeTeleportsTheBodyKeepingItsVelocity) {
  engine::GameObject* b = ball("Ball", {0, 0, 0});
  rb(b).use_gravity = false;
  rb(b).set_velocity({1, 0, 0});
  step(10);
  EXPECT_NEAR(b->transform().position().x, 0.2f, 1e-3f);
  b->transform().set_position({5, 2, 0});
  step(10);
  EXPECT_NEAR(b->transform().position().x, 5.2f, 1e-3f);
  EXPECT_NEAR(b->transform().position().y, 2.0f, 1e-4f);
  // A scripted placement clears the velocity: the body then stays put.
  b->transform().set_position({-3, 1, 0});
  rb(b).set_velocity({});
  step(10);
  EXPECT_NEAR(b->transform().position().x, -3.0f, 1e-4f);
  // Rotations set by code reach the body too.
  b->transform().set_rotation(engine::Quat::euler(0, 90, 0));
  step();
  EXPECT_NEAR(b->transform().euler_angles().y, 90.0f, 0.01f);
}

// A frozen axis does not move under force or gravity; the others still do.
TEST_F(Bodies, FrozenAxesDoNotMove) {
  struct Case {
    const char* name;
    int constraints;
    Vec3 moves;  // 1 where the position may change
    bool turns;
  };
  const Case cases[] = {
      {"all", Rigidbody::FreezeAll, {0, 0, 0}, false},
      {"position", Rigidbody::FreezePosition, {0, 0, 0}, true},
      {"y only", Rigidbody::FreezePositionY, {1, 0, 1}, true},
      {"x and z", Rigidbody::FreezePositionX | Rigidbody::FreezePositionZ, {0, 1, 0}, true},
      {"rotation", Rigidbody::FreezeRotation, {1, 1, 1}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine::GameObject* b = box("Crate", {0, 10, 0}, {1, 1, 1});
    b->add_component<Rigidbody>()->constraints = c.constraints;
    for (int i = 0; i < 50; ++i) {
      rb(b).add_force({100, 50, -80});
      rb(b).add_torque({0.1f, 0.15f, 0.05f});
      step();
    }
    Vec3 p = b->transform().position();
    Vec3 moved{p.x, p.y - 10, p.z};
    for (int axis = 0; axis < 3; ++axis) {
      if (c.moves[axis] == 0)
        EXPECT_NEAR(moved[axis], 0.0f, 1e-4f) << "axis " << axis;
      else
        EXPECT_GT(std::fabs(moved[axis]), 0.5f) << "axis " << axis;
    }
    float turned = engine::angle_between(b->transform().rotation(), engine::Quat::identity());
    if (c.turns)
      EXPECT_GT(turned, 5.0f);
    else
      EXPECT_NEAR(turned, 0.0f, 0.01f);
    rt.destroy_immediate(b);
  }
}

TEST_F(Bodies, FreezingAMovingBodyStopsItAtOnceEvenWhileInactive) {
  engine::GameObject* b = ball("Bike", {0, 0, 0});
  rb(b).use_gravity = false;
  rb(b).set_velocity({10, 0, 0});
  rb(b).set_angular_velocity({0, 3, 0});
  step(5);
  rb(b).constraints = Rigidbody::FreezeAll;
  step();
  Vec3 at = b->transform().position();
  step(20);
  EXPECT_NEAR(distance(b->transform().position(), at), 0.0f, 1e-4f);
  EXPECT_NEAR(length(rb(b).velocity()), 0.0f, 1e-4f);
  // Frozen while its object is inactive: still frozen once active again.
  engine::GameObject* other = ball("Other", {5, 0, 0});
  other->set_active(false);
  rb(other).constraints = Rigidbody::FreezeAll;
  other->set_active(true);
  step(20);
  EXPECT_NEAR(other->transform().position().y, 0.0f, 1e-4f);
}

TEST_F(Bodies, KinematicBodyFollowsCodeAndPushesDynamicBodies) {
  ground();
  engine::GameObject* pusher = box("Pusher", {-3, 1, 0}, {1, 2, 2});
  pusher->add_component<Rigidbody>()->is_kinematic = true;
  engine::GameObject* b = ball("Ball", {0, 0.5f, 0});
  step(20);
  EXPECT_NEAR(pusher->transform().position().y, 1.0f, 1e-5f);  // no gravity on it
  for (int i = 0; i < 100; ++i) {
    pusher->transform().translate({0.05f, 0, 0});  // 2.5 m/s
    step();
  }
  EXPECT_NEAR(pusher->transform().position().x, 2.0f, 1e-4f);
  EXPECT_GT(b->transform().position().x, 2.4f);  // pushed ahead of it
  EXPECT_NEAR(rb(pusher).velocity().x, 2.5f, 0.01f);
  // move_position carries it over the next step and writes the transform after it.
  rb(pusher).move_position({2, 1, 5});
  step();
  EXPECT_NEAR(distance(pusher->transform().position(), Vec3{2, 1, 5}), 0.0f, 1e-4f);
}

TEST_F(Bodies, ChildCollidersAreOneBodyAndSettingsChangeWhileRunning) {
  engine::GameObject* root = box("Root", {0, 10, 0}, {1, 1, 1});
  engine::GameObject* arm = box("Arm", {2, 10, 0}, {1, 1, 1}, &root->transform());
  root->add_component<Rigidbody>();
  step(25);  // half a second of falling: both together
  EXPECT_LT(root->transform().position().y, 9.0f);
  EXPECT_NEAR(arm->transform().position().y, root->transform().position().y, 1e-4f);
  EXPECT_EQ(physics.body_count(), 1);
  EXPECT_EQ(physics.static_collider_count(), 0);
  // Without gravity it keeps its speed; kinematic it stops.
  rb(root).use_gravity = false;
  float vy = rb(root).velocity().y;
  step(10);
  EXPECT_NEAR(rb(root).velocity().y, vy, 1e-3f);
  rb(root).is_kinematic = true;
  step();
  float y = root->transform().position().y;
  step(10);
  EXPECT_NEAR(root->transform().position().y, y, 1e-5f);
  // Removing the body leaves both colliders as static scenery.
  rb(root).set_enabled(false);
  step();
  EXPECT_EQ(physics.body_count(), 0);
  EXPECT_EQ(physics.static_collider_count(), 2);
}

// A body made on a tree takes in the colliders under it that are already in the world as static
// scenery, whether the whole tree was there before the last step, only a child moved under a new
// root was, or the tree is new (a copy made this frame).
TEST_F(Bodies, ANewBodyTakesInTheCollidersUnderItWhereverTheyComeFrom) {
  enum class Tree { BothOld, OldChildUnderNewRoot, BothNew };
  struct Case {
    const char* name;
    Tree tree;
  };
  const Case cases[] = {{"both old", Tree::BothOld},
                        {"old child under a new root", Tree::OldChildUnderNewRoot},
                        {"both new", Tree::BothNew}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine::GameObject* root = nullptr;
    engine::GameObject* arm = nullptr;
    if (c.tree == Tree::BothOld) {
      root = box("Root", {0, 10, 0}, {1, 1, 1});
      arm = box("Arm", {2, 10, 0}, {1, 1, 1}, &root->transform());
    } else if (c.tree == Tree::OldChildUnderNewRoot) {
      arm = box("Arm", {2, 10, 0}, {1, 1, 1});
    }
    step();  // what exists now is in the world as static scenery
    if (c.tree == Tree::OldChildUnderNewRoot) {
      root = box("Root", {0, 10, 0}, {1, 1, 1});
      arm->transform().set_parent(&root->transform());
    } else if (c.tree == Tree::BothNew) {
      root = box("Root", {0, 10, 0}, {1, 1, 1});
      arm = box("Arm", {2, 10, 0}, {1, 1, 1}, &root->transform());
    }
    root->add_component<Rigidbody>();
    step(25);
    EXPECT_EQ(physics.body_count(), 1);
    EXPECT_EQ(physics.static_collider_count(), 0);
    EXPECT_LT(root->transform().position().y, 9.0f);
    EXPECT_NEAR(arm->transform().position().y, root->transform().position().y, 1e-4f);
    rt.destroy_immediate(root);
    step();
    EXPECT_EQ(physics.body_count(), 0);
  }
}

TEST_F(Bodies, HeavierBodyGainsLessSpeedFromTheSameForce) {
  engine::GameObject* light = ball("Light", {0, 0, 0}, 1);
  engine::GameObject* heavy = ball("Heavy", {0, 0, 5}, 4);
  for (auto* g : {light, heavy}) rb(g).use_gravity = false;
  for (int i = 0; i < 50; ++i) {
    rb(light).add_force({10, 0, 0});
    rb(heavy).add_force({10, 0, 0});
    rb(heavy).add_force({1, 0, 0}, engine::ForceMode::Acceleration);
    step();
  }
  // One second of 10 N: 10 m/s on 1 kg; 2.5 m/s plus 1 m/s from the acceleration on 4 kg.
  EXPECT_NEAR(rb(light).velocity().x, 10.0f, 0.01f);
  EXPECT_NEAR(rb(heavy).velocity().x, 3.5f, 0.01f);
}

TEST_F(Bodies, ValuesSetWithoutAWorldAreKept) {
  engine::Runtime bare;
  engine::GameObject* g = bare.create_object("Loose");
  auto* r = g->add_component<Rigidbody>();
  r->set_velocity({1, 2, 3});
  r->add_force({5, 0, 0});
  EXPECT_EQ(r->velocity(), (Vec3{1, 2, 3}));
  EXPECT_EQ(r->world(), nullptr);
}

}  // namespace
