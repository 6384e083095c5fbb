// Sphere casts: the first collider a swept sphere meets (the follow camera keeps its clear line
// with them), and the camera-only scenery that only they meet.
#include "physics_fixture.h"

namespace {

using engine::RaycastHit;
using engine::Vec3;

class SphereCasts : public test::PhysicsFixture {
 protected:
  void SetUp() override { frames(1); }
  void frames(int n) {
    for (int i = 0; i < n; ++i) rt.frame();
  }
};

TEST_F(SphereCasts, StopWhereTheSphereFirstTouches) {
  struct Case {
    const char* name;
    Vec3 from, along;
    float radius, range;
    const char* met;  // nullptr: nothing
    float distance;
  };
  box("Wall", {0, 1, 5}, {4, 2, 1});                     // face at z = 4.5
  box("Ground", {0, -0.5f, 0}, {600, 1, 600});           // top at y = 0, hundreds of metres wide
  engine::GameObject* ball = rt.create_object("Ball");   // a shape left to Bullet
  ball->transform().set_position({10, 1, 5});
  ball->add_component<engine::SphereCollider>()->radius = 1;
  frames(1);
  const Case cases[] = {
      {"straight at the wall", {0, 1, 0}, {0, 0, 1}, 0.5f, 20, "Wall", 4.0f},
      {"the same, a fatter sphere", {0, 1, 0}, {0, 0, 1}, 1.0f, 20, "Wall", 3.5f},
      {"too short to reach it", {0, 1, 0}, {0, 0, 1}, 0.5f, 3.9f, nullptr, 0},
      {"grazing the wall's edge", {2.4f, 1, 0}, {0, 0, 1}, 0.5f, 20, "Wall", 4.0f},
      {"passing clear of its edge", {2.6f, 1, 0}, {0, 0, 1}, 0.5f, 20, nullptr, 0},
      {"down onto the wide ground", {123.4f, 5, -250}, {0, -1, 0}, 0.5f, 10, "Ground", 4.5f},
      {"at a ball", {10, 1, 0}, {0, 0, 1}, 0.5f, 20, "Ball", 3.5f},
      {"out of the wall it starts in", {0, 1, 5}, {0, 0, -1}, 0.3f, 20, nullptr, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RaycastHit hit;
    bool met = physics.sphere_cast(c.from, c.radius, c.along, c.range, hit);
    ASSERT_EQ(met, c.met != nullptr) << (hit.object ? hit.object->name() : "");
    if (!met) continue;
    EXPECT_EQ(hit.object->name(), c.met);
    EXPECT_NEAR(hit.distance, c.distance, 0.02f);
  }
}

TEST_F(SphereCasts, PassThroughTheBodyToIgnoreAndZones) {
  engine::GameObject* car = box("Car", {0, 1, 3}, {2, 1, 2});
  auto* rb = car->add_component<engine::Rigidbody>();
  rb->use_gravity = false;
  zone("Zone", {0, 1, 6}, {4, 4, 1});
  box("Wall", {0, 1, 10}, {4, 4, 1});
  frames(1);
  RaycastHit hit;
  ASSERT_TRUE(physics.sphere_cast({0, 1, 0}, 0.3f, {0, 0, 1}, 20, hit));
  EXPECT_EQ(hit.object, car);
  EXPECT_EQ(hit.rigidbody, rb);
  ASSERT_TRUE(physics.sphere_cast({0, 1, 0}, 0.3f, {0, 0, 1}, 20, hit, rb));
  EXPECT_EQ(hit.object->name(), "Wall");
  EXPECT_NEAR(hit.distance, 9.2f, 0.02f);
}

// A camera-only collider: sphere casts meet it, while bodies, rays and wheels pass through it.
TEST_F(SphereCasts, CameraOnlySceneryIsMetBySphereCastsAlone) {
  ground();
  engine::GameObject* post = box("Post", {0, 2, 5}, {0.3f, 4, 0.3f});
  post->get_component<engine::BoxCollider>()->camera_only = true;
  engine::GameObject* falling = box("Crate", {0, 6, 5}, {0.5f, 0.5f, 0.5f});
  falling->add_component<engine::Rigidbody>();
  frames(1);
  RaycastHit hit;
  ASSERT_TRUE(physics.sphere_cast({0, 1, 0}, 0.3f, {0, 0, 1}, 20, hit));
  EXPECT_EQ(hit.object, post);
  EXPECT_FALSE(physics.raycast({0, 1, 0}, {0, 0, 1}, 20, hit));
  frames(120);  // the crate falls through the post onto the ground
  EXPECT_NEAR(falling->transform().position().y, 0.25f, 0.05f);
}

}  // namespace
