// Ray casts: the first collider along the ray, with its object, tag, point and distance.
#include <functional>

#include "physics_fixture.h"

namespace {

using engine::RaycastHit;
using engine::Vec3;

class Rays : public test::PhysicsFixture {};

TEST_F(Rays, StopAtTheFirstColliderAlongTheRay) {
  engine::GameObject* near_box = box("Near", {0, 0, 5}, {2, 2, 1});
  near_box->set_tag("Traffic_Car");
  box("Far", {0, 0, 10}, {2, 2, 1});
  RaycastHit hit;
  ASSERT_TRUE(physics.raycast({0, 0, 0}, {0, 0, 1}, 20, hit));
  EXPECT_EQ(hit.object, near_box);
  EXPECT_EQ(hit.collider, near_box->get_component<engine::BoxCollider>());
  EXPECT_EQ(hit.tag(), "Traffic_Car");
  EXPECT_NEAR(hit.distance, 4.5f, 1e-3f);
  EXPECT_NEAR(distance(hit.point, Vec3{0, 0, 4.5f}), 0.0f, 1e-3f);
  EXPECT_NEAR(hit.normal.z, -1.0f, 1e-3f);
  EXPECT_EQ(hit.rigidbody, nullptr);
  // Too short, or pointing away: nothing.
  EXPECT_FALSE(physics.raycast({0, 0, 0}, {0, 0, 1}, 4.4f, hit));
  EXPECT_EQ(hit.object, nullptr);
  EXPECT_FALSE(physics.raycast({0, 0, 0}, {0, 0, -1}, 20, hit));
  // The direction need not be of unit length; the game's shorthand finds the same.
  ASSERT_TRUE(engine::Physics::raycast({0, 0, 0}, {0, 0, 7}, 20, hit));
  EXPECT_NEAR(hit.distance, 4.5f, 1e-3f);
  // A ray from inside a collider does not hit that collider.
  ASSERT_TRUE(physics.raycast({0, 0, 5}, {0, 0, 1}, 20, hit));
  EXPECT_EQ(hit.object->name(), "Far");
}

TEST_F(Rays, AreExactOnAGroundHundredsOfMetresWide) {
  // Bullet's own ray cast is up to half a metre off on such a box, or misses it.
  ground(300);
  engine::GameObject* tilted = box("Ramp", {0, 0, 0}, {400, 1, 400});
  tilted->transform().set_position({0, 50, 0});
  tilted->transform().set_rotation(engine::Quat::euler(0, 30, 0));
  RaycastHit hit;
  for (float x : {-250.0f, -120.5f, 0.3f, 77.7f, 199.0f, 290.0f}) {
    for (float z : {-280.0f, -3.3f, 150.2f}) {
      ASSERT_TRUE(physics.raycast({x, 0.5f, z}, {0, -1, 0}, 2, hit)) << x << " " << z;
      EXPECT_NEAR(hit.point.y, 0.0f, 1e-4f);
      EXPECT_NEAR(hit.normal.y, 1.0f, 1e-4f);
      ASSERT_TRUE(physics.raycast({x * 0.5f, 60, z * 0.5f}, {0, -1, 0}, 20, hit));
      EXPECT_NEAR(hit.point.y, 50.5f, 1e-3f);
      EXPECT_EQ(hit.object, tilted);
    }
  }
}

TEST_F(Rays, PassThroughZonesUnlessAsked) {
  engine::GameObject* z = zone("Zone", {0, 0, 3}, {2, 2, 2});
  box("Wall", {0, 0, 10}, {4, 4, 1});
  RaycastHit hit;
  ASSERT_TRUE(physics.raycast({0, 0, 0}, {0, 0, 1}, 20, hit));
  EXPECT_EQ(hit.object->name(), "Wall");
  ASSERT_TRUE(physics.raycast({0, 0, 0}, {0, 0, 1}, 20, hit, true));
  EXPECT_EQ(hit.object, z);
}

TEST_F(Rays, HitBodiesWhereCodeJustPutThemAndNameTheirOwnCollider) {
  engine::GameObject* car = box("Car", {0, 0, 0}, {2, 1, 4});
  engine::GameObject* roof = box("Roof", {0, 1.5f, 0}, {1, 1, 1}, &car->transform());
  roof->set_tag("PlayerBody");
  car->add_component<engine::Rigidbody>()->is_kinematic = true;
  step();
  car->transform().set_position({0, 0, 20});  // moved after the last step
  RaycastHit hit;
  ASSERT_TRUE(physics.raycast({0, 1.5f, 0}, {0, 0, 1}, 50, hit));
  EXPECT_EQ(hit.collider, roof->get_component<engine::BoxCollider>());
  EXPECT_EQ(hit.tag(), "PlayerBody");
  EXPECT_EQ(hit.rigidbody, car->get_component<engine::Rigidbody>());
  EXPECT_NEAR(hit.distance, 19.5f, 1e-3f);
  ASSERT_TRUE(physics.raycast({0, 0, 0}, {0, 0, 1}, 50, hit));
  EXPECT_EQ(hit.object, car);
  EXPECT_NEAR(hit.distance, 18.0f, 1e-3f);
  // Disabled colliders are not hit.
  roof->get_component<engine::BoxCollider>()->set_enabled(false);
  EXPECT_FALSE(physics.raycast({0, 1.5f, 0}, {0, 0, 1}, 50, hit));
}

TEST_F(Rays, FindStaticSceneryWhereCodeMovedIt) {
  engine::GameObject* city = rt.create_object("City");
  engine::GameObject* other = rt.create_object("Elsewhere");
  engine::GameObject* wall = box("Wall", {0, 0, 5}, {4, 4, 1}, &city->transform());
  box("Kerb", {30, 0, 5}, {1, 1, 1}, &city->transform());
  RaycastHit hit;
  auto distance_ahead = [&] {
    step();
    return physics.raycast({0, 0, 0}, {0, 0, 1}, 100, hit) ? hit.distance : -1.0f;
  };
  EXPECT_NEAR(distance_ahead(), 4.5f, 1e-3f);
  wall->transform().set_position({0, 0, 10});  // the object itself
  EXPECT_NEAR(distance_ahead(), 9.5f, 1e-3f);
  city->transform().set_position({0, 0, 5});  // its tree's root
  EXPECT_NEAR(distance_ahead(), 14.5f, 1e-3f);
  wall->transform().set_local_scale({1, 1, 3});  // thicker: 3 m deep
  EXPECT_NEAR(distance_ahead(), 13.5f, 1e-3f);
  wall->transform().set_parent(&other->transform());  // into another tree, same place
  EXPECT_NEAR(distance_ahead(), 13.5f, 1e-3f);
  other->transform().set_position({0, 0, -10});  // and that tree moves it now
  EXPECT_NEAR(distance_ahead(), 3.5f, 1e-3f);
  city->transform().set_position({0, 0, 50});  // its old tree no longer does
  EXPECT_NEAR(distance_ahead(), 3.5f, 1e-3f);
  EXPECT_EQ(physics.static_collider_count(), 2);
  // A size changed by code counts once the collider is told.
  wall->get_component<engine::BoxCollider>()->size = {4, 4, 2};  // 6 m deep at its scale
  wall->get_component<engine::BoxCollider>()->shape_changed();
  EXPECT_NEAR(distance_ahead(), 2.0f, 1e-3f);
}

TEST_F(Rays, HitStaticMeshesAndNewObjectsBeforeAnyStep) {
  engine::GameObject* floor = rt.create_object("Road");
  floor->add_component<engine::MeshCollider>()->mesh = "plane";
  floor->transform().set_position({0, -1, 0});
  engine::GameObject* sphere = rt.create_object("Lamp");
  sphere->transform().set_position({3, 0, 0});
  sphere->add_component<engine::SphereCollider>()->radius = 1;
  RaycastHit hit;
  ASSERT_TRUE(physics.raycast({0, 5, 0}, {0, -1, 0}, 10, hit));
  EXPECT_EQ(hit.object, floor);
  EXPECT_NEAR(hit.point.y, -1.0f, 1e-4f);
  ASSERT_TRUE(physics.raycast({0, 0, 0}, {1, 0, 0}, 10, hit));
  EXPECT_EQ(hit.object, sphere);
  EXPECT_NEAR(hit.distance, 2.0f, 1e-3f);
}

TEST_F(Rays, HitBodiesOfBoxesOffTheirCentreWhereTheBoxesAre) {
  // A box off its body's centre, or several boxes, make the body a compound in Bullet. Each
  // case: a body at `pos` turned by `yaw` with its boxes, a ray, and the box and distance hit
  // (Bullet's own cast agrees within its millimetre).
  struct Part {
    Vec3 center, size;
  };
  struct Case {
    const char* name;
    Vec3 pos;
    float yaw;
    std::vector<Part> parts;
    Vec3 from, dir;
    int hit_part;  // -1: no hit
    float distance;
  };
  const Case cases[] = {
      {"car box raised", {0, 0, 10}, 0, {{{0, 0.5f, 0}, {1.8f, 0.6f, 4}}}, {0, 0.5f, 0}, {0, 0, 1},
       0, 8.0f},
      {"under the raised box", {0, 0, 10}, 0, {{{0, 0.5f, 0}, {1.8f, 0.6f, 4}}}, {0, 0.1f, 0},
       {0, 0, 1}, -1, 0},
      {"from the side, turned", {0, 0, 10}, 90, {{{0, 0.5f, 1}, {1.8f, 0.6f, 4}}}, {-10, 0.5f, 10},
       {1, 0, 0}, 0, 9.0f},
      {"front box nearer", {0, 0, 10}, 0, {{{0, 0.5f, 0}, {2, 1, 2}}, {{0, 0.5f, -3}, {2, 1, 1}}},
       {0, 0.5f, 0}, {0, 0, 1}, 1, 6.5f},
      {"only the back box in line", {0, 0, 10}, 0,
       {{{1.5f, 0.5f, 0}, {1, 1, 2}}, {{-1.5f, 0.5f, 2}, {1, 1, 1}}}, {-1.5f, 0.5f, 0}, {0, 0, 1},
       1, 11.5f},
      {"from above, slanted", {5, 0, 5}, 30, {{{0, 0.5f, 0}, {2, 1, 4}}}, {5, 10, 5},
       {0, -1, 0}, 0, 9.0f},
      {"starting inside one box", {0, 0, 0}, 0, {{{0, 0, 0.5f}, {2, 2, 2}}, {{0, 0, 6}, {2, 2, 2}}},
       {0, 0, 0}, {0, 0, 1}, 1, 5.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine::GameObject* body = rt.create_object(c.name);
    body->transform().set_position(c.pos);
    body->transform().set_rotation(engine::Quat::euler(0, c.yaw, 0));
    std::vector<engine::BoxCollider*> boxes;
    for (const Part& p : c.parts) {
      auto* b = body->add_component<engine::BoxCollider>();
      b->center = p.center;
      b->size = p.size;
      boxes.push_back(b);
    }
    body->add_component<engine::Rigidbody>()->is_kinematic = true;
    step();
    RaycastHit hit;
    bool found = physics.raycast(c.from, c.dir, 30, hit);
    if (c.hit_part < 0) {
      EXPECT_FALSE(found);
    } else {
      ASSERT_TRUE(found);
      EXPECT_EQ(hit.collider, boxes[static_cast<size_t>(c.hit_part)]);
      EXPECT_EQ(hit.object, body);
      EXPECT_NEAR(hit.distance, c.distance, 1e-3f);
      EXPECT_NEAR(distance(hit.point, c.from + normalize(c.dir) * c.distance), 0.0f, 1e-3f);
      EXPECT_NEAR(dot(hit.normal, normalize(c.dir)), -1.0f, 1e-3f);
    }
    rt.destroy_immediate(body);
  }
}

// Rays with no step between them: the world is synced again only when something it reads may
// have changed, so a change that the second ray missed would show here. Each case: a wall at
// z 10 (scenery under a root), a kinematic car behind it at z 20, one ray along +z, a change
// by code, and where the second ray must stop.
TEST(RaysOfOneFrame, SeeWhatCodeChangedSinceTheLastRay) {
  struct F : test::PhysicsFixture {
    void TestBody() override {}
  };
  struct Scene {
    engine::GameObject *city, *wall, *car;
  };
  struct Case {
    const char* name;
    std::function<void(F&, Scene&)> change;
    float distance;  // of the second ray's hit; negative: no hit
  };
  const std::vector<Case> cases = {
      {"nothing", [](F&, Scene&) {}, 9.5f},
      {"the wall moved", [](F&, Scene& s) { s.wall->transform().set_position({0, 0, 15}); }, 14.5f},
      {"its tree's root moved",
       [](F&, Scene& s) { s.city->transform().set_position({0, 0, 3}); }, 12.5f},
      {"the wall thicker by scale",
       [](F&, Scene& s) { s.wall->transform().set_local_scale({1, 1, 3}); }, 8.5f},
      {"the wall's size told",
       [](F&, Scene& s) {
         auto* c = s.wall->get_component<engine::BoxCollider>();
         c->size = {4, 4, 5};
         c->shape_changed();
       },
       7.5f},
      {"the wall disabled",
       [](F&, Scene& s) { s.wall->get_component<engine::BoxCollider>()->set_enabled(false); },
       19.5f},
      {"the wall deactivated", [](F&, Scene& s) { s.wall->set_active(false); }, 19.5f},
      {"the wall destroyed", [](F& f, Scene& s) { f.rt.destroy_immediate(s.wall); }, 19.5f},
      {"the car moved by its transform",
       [](F&, Scene& s) { s.car->transform().set_position({0, 0, 5}); }, 4.5f},
      {"the car moved by move_position",
       [](F&, Scene& s) { s.car->get_component<engine::Rigidbody>()->move_position({0, 0, 5}); },
       4.5f},
      {"a new post in front", [](F& f, Scene&) { f.box("Post", {0, 0, 3}, {1, 1, 1}); }, 2.5f},
      {"a new body in front",
       [](F& f, Scene&) {
         f.box("Cart", {0, 0, 2}, {1, 1, 1})->add_component<engine::Rigidbody>()->is_kinematic =
             true;
       },
       1.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    F f;
    Scene s;
    s.city = f.rt.create_object("City");
    s.wall = f.box("Wall", {0, 0, 10}, {4, 4, 1}, &s.city->transform());
    s.car = f.box("Car", {0, 0, 20}, {2, 2, 1});
    s.car->add_component<engine::Rigidbody>()->is_kinematic = true;
    RaycastHit hit;
    ASSERT_TRUE(f.physics.raycast({0, 0, 0}, {0, 0, 1}, 50, hit));
    ASSERT_NEAR(hit.distance, 9.5f, 1e-3f);
    c.change(f, s);
    const bool found = f.physics.raycast({0, 0, 0}, {0, 0, 1}, 50, hit);
    EXPECT_NEAR(found ? hit.distance : -1.0f, c.distance, 1e-3f);
    // And a third ray, with nothing changed since, reads the same.
    const bool again = f.physics.raycast({0, 0, 0}, {0, 0, 1}, 50, hit);
    EXPECT_EQ(again, found);
    EXPECT_NEAR(again ? hit.distance : -1.0f, c.distance, 1e-3f);
  }
}


}  // namespace
