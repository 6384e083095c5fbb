// The physics types in scene files: names, fields and their checks.
#include "engine/physics/register.h"
#include "engine/physics/trigger_probe.h"
#include "engine/scene/scene_system.h"
#include "physics_fixture.h"

namespace {

// Loads scenes from JSON text through a SceneSystem and checks what arrives in the runtime:
// component fields, how the physics world sorts the objects, and the trigger events after some
// steps. The fixture registers the physics types before a test body runs, so the "type" names in
// the JSON can be resolved. A misspelt field and a wrongly typed value must both throw.
class SceneTypes : public test::PhysicsFixture {
 protected:
  SceneTypes() : scenes(rt, {}) {
    static bool registered = false;
    // The registry is global but gtest builds a new fixture for each test, so the static flag
    // keeps a second test from registering the types again.
    if (!registered) engine::register_physics_types(engine::Registry::global());
    registered = true;
  }
  engine::SceneSystem scenes;
};

TEST_F(SceneTypes, SceneFileBuildsBodiesCollidersAndWheels) {
  auto doc = engine::Json::parse(R"({"objects": [
    {"id": 1, "name": "Ground", "position": [0, -0.5, 0],
     "components": [{"type": "BoxCollider", "fields": {"size": [50, 1, 50]}}]},
    {"id": 2, "name": "Finish", "tag": "Finish", "position": [0, 1, 10],
     "components": [{"type": "BoxCollider", "fields": {"is_trigger": true, "size": [4, 2, 2]}},
                    {"type": "TriggerProbe"}]},
    {"id": 3, "name": "Bike", "tag": "Player", "position": [0, 1, 0],
     "components": [{"type": "CapsuleCollider", "fields": {"radius": 0.3, "height": 1.8, "direction": 2}},
                    {"type": "Rigidbody", "fields": {"mass": 200, "constraints": 126,
                                                     "center_of_mass": [0, -0.2, 0]}}],
     "children": [
       {"id": 4, "name": "Wheel", "position": [0, -0.2, 0.7],
        "components": [{"type": "WheelCollider",
                        "fields": {"radius": 0.33, "suspension_distance": 0.2, "steer_angle": 10}}]}]},
    {"id": 5, "name": "Ball", "position": [0, 3, 10],
     "components": [{"type": "SphereCollider", "fields": {"radius": 0.25}},
                    {"type": "Rigidbody", "fields": {"velocity": [0, -1, 0]}}]}]})");
  auto roots = scenes.load_json(doc, "physics.json");
  // Five objects but four roots: Wheel is a child of Bike.
  ASSERT_EQ(roots.size(), 4u);
  auto* bike = rt.find("Bike");
  auto* rb = bike->get_component<engine::Rigidbody>();
  EXPECT_EQ(rb->mass, 200.0f);
  EXPECT_EQ(rb->constraints, engine::Rigidbody::FreezeAll);
  EXPECT_EQ(rt.find("Wheel")->get_component<engine::WheelCollider>()->radius, 0.33f);
  step(50);
  // Bike and Ball carry a Rigidbody; Ground is a collider without one, and Finish counts as a
  // trigger, not as a static collider.
  EXPECT_EQ(physics.body_count(), 2);
  EXPECT_EQ(physics.static_collider_count(), 1);
  EXPECT_EQ(physics.trigger_count(), 1);
  // Frozen: the bike stays put; the ball falls into the finish zone.
  EXPECT_NEAR(bike->transform().position().y, 1.0f, 1e-4f);
  // The zone spans y 0 to 2, so the ball (radius 0.25) touches it at y = 2.25, after dropping 0.75
  // m. It comes to rest on the ground near y = 0.25, still inside, so no exit follows.
  auto* probe = rt.find("Finish")->get_component<engine::TriggerProbe>();
  EXPECT_EQ(probe->enters, 1);
  EXPECT_EQ(probe->sequence, "enter stay");
  EXPECT_EQ(probe->last_other, "Ball");
  EXPECT_EQ(probe->inside, 1);
}

TEST_F(SceneTypes, WrongFieldsFailWithTheirName) {
  auto doc = engine::Json::parse(R"({"objects": [
    {"id": 1, "name": "Crate",
     "components": [{"type": "Rigidbody", "fields": {"mas": 2}}]}]})");
  try {
    scenes.load_json(doc, "bad.json");
    FAIL() << "loaded";
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find("mas"), std::string::npos) << e.what();
  }
  auto wrong_type = engine::Json::parse(R"({"objects": [
    {"id": 1, "name": "Crate",
     "components": [{"type": "BoxCollider", "fields": {"is_trigger": 3}}]}]})");
  EXPECT_THROW(scenes.load_json(wrong_type, "bad.json"), std::exception);
}

}  // namespace
