// The level scene as the game ships it, with its traffic driving: a traffic car's obstacle ray
// sees each vehicle the player can drive standing still in the car's lane, so the car stops
// short of it and never touches it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/nav/nav_mesh_agent.h"
#include "engine/nav/nav_system.h"
#include "game/traffic/car_instantiate.h"
#include "level_fixture.h"

namespace {

using engine::Vec3;
using game::G_manager;

// A shipped level with its traffic.
class LevelTraffic : public leveltest::ShippedLevelFixture {
 public:
  void load_level(int n, int vehicle) {
    store().set_int("LevelLoad", n);
    store().set_int("SelectedVehicle", vehicle);
    rt->load_scene_now(1);
    frames(1);
  }
};

// Half the length of the box an object's collider spans.
float half_length(engine::GameObject& o) {
  auto* box = o.get_component<engine::BoxCollider>();
  return box ? box->size.z / 2 : 0.0f;
}

TEST_F(LevelTraffic, ACarStopsShortOfEveryVehicleThePlayerCanDriveStandingInItsLane) {
  struct Case {
    const char* what;
    int vehicle;  // "SelectedVehicle"
  };
  const Case cases[] = {
      {"the first bike", 0}, {"the second bike", 1}, {"the third bike", 2}, {"the car", 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    load_level(1, c.vehicle);
    seconds(2);
    // One car driving up the avenue, alone: the others go (and, still counted by the spawner,
    // bring no new ones), so the lane ahead of it is clear.
    auto* spawner = rt->components<game::Car_Instantiate>().front();
    ASSERT_GE(spawner->Instantiated_Cars.size(), 2u);
    engine::GameObject* car = spawner->Instantiated_Cars[1].get();
    ASSERT_NE(car, nullptr);
    for (const auto& other : spawner->Instantiated_Cars)
      if (other.get() && other.get() != car) rt->destroy(other.get());
    frames(1);
    auto* agent = car->get_component<engine::NavMeshAgent>();
    ASSERT_NE(agent, nullptr);
    ASSERT_EQ(agent->speed, 3.0f) << "driving up the lane";

    // Standing still in the lane 6 m ahead of the car's front, facing the way it drives.
    engine::GameObject* vehicle = G_manager::car.get();
    ASSERT_NE(vehicle, nullptr);
    Vec3 ahead = car->transform().forward();
    ahead.y = 0;
    ahead = engine::normalize(ahead);
    const float vehicle_half = half_length(*vehicle);
    Vec3 at = car->transform().position() + ahead * (half_length(*car) + 6 + vehicle_half);
    at.y = 0.6f;
    vehicle->transform().set_position_and_rotation(at, car->transform().rotation());
    auto* body = vehicle->get_component<engine::Rigidbody>();
    body->set_velocity({});

    // From the car's front to the vehicle's back, the closest they came.
    float closest = 1e9f;
    auto frame = [&] {
      frames(1);
      const Vec3 between = vehicle->transform().position() - car->transform().position();
      closest = std::min(closest, engine::dot(between, ahead) - half_length(*car) - vehicle_half);
    };
    // It drops onto its wheels and comes to rest; then it stands there for 8 s.
    int still = 0;
    for (int i = 0; i < 10 * 60 && still < 30; ++i) {
      frame();
      still = engine::length(body->velocity()) < 0.02f ? still + 1 : 0;
    }
    if (still < 30) {
      ADD_FAILURE() << "the vehicle never came to rest";
      continue;
    }
    const Vec3 standing = vehicle->transform().position();

    float pushed = 0;
    for (int i = 0; i < 8 * 60; ++i) {
      frame();
      pushed = std::max(pushed, engine::distance(vehicle->transform().position(), standing));
    }
    EXPECT_EQ(agent->speed, 0.0f) << "the car waits behind it";
    EXPECT_GT(closest, 0.5f) << "m between the car's front and the vehicle's back";
    EXPECT_LT(pushed, 0.05f) << "m the vehicle moved";
  }
}

}  // namespace
