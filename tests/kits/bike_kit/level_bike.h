#pragma once
// A player's bike as the level scene builds it (tools/gen_level_scene.py, `vehicle`): a 220 kg
// body on two wheels, driven by the car kit's controller, with the bike kit's bike on the same
// object. Keep the two in step.
#include "../vehicle_kit/vehicles.h"
#include "kits/bike_kit/bike_control.h"
#include "kits/vehicle_kit/car_controller.h"

namespace test {

struct LevelBike {
  engine::GameObject* body = nullptr;
  kits::CarController* car = nullptr;
  kits::BikeControl* bike = nullptr;
};

// `length` and `top_speed` as the four garage vehicles have them: 2.0 m / 90 km/h up to
// 2.3 m / 135 km/h.
inline LevelBike level_bike(engine::Runtime& rt, float length = 2.0f, float top_speed = 90,
                            engine::Vec3 at = {0, 0.55f, 0}) {
  LevelBike b;
  b.body = rt.create_object("Bike");
  b.body->set_tag("Player");
  b.body->transform().set_position(at);
  auto* rb = b.body->add_component<engine::Rigidbody>();
  rb->mass = 220;
  rb->drag = 0.05f;
  rb->angular_drag = 0.5f;
  rb->center_of_mass = {0, -0.3f, 0};
  auto* box = b.body->add_component<engine::BoxCollider>();
  box->center = {0, 0.25f, 0};
  box->size = {0.8f, 0.9f, length};
  engine::WheelCollider* wheels[2] = {};
  for (int i = 0; i < 2; ++i) {
    engine::GameObject* w = rt.create_object(i == 0 ? "FrontWheel" : "RearWheel", &b.body->transform());
    w->transform().set_local_position({0, 0, (i == 0 ? 0.42f : -0.42f) * length});
    auto* wc = w->add_component<engine::WheelCollider>();
    wc->radius = 0.33f;
    wc->suspension_distance = 0.2f;
    wc->suspension_spring = 13000;
    wc->suspension_damper = 1650;
    wc->target_position = 0.5f;
    wc->friction = 1.6f;
    wc->roll_influence = 0.05f;
    wheels[i] = wc;
  }
  b.car = b.body->add_component<kits::CarController>();
  b.car->front_wheels = {wheels[0]};
  b.car->rear_wheels = {wheels[1]};
  b.car->top_speed = top_speed;
  b.car->walk_turn_rate = 45;
  b.bike = b.body->add_component<kits::BikeControl>();
  b.bike->front_wheel = wheels[0];
  b.bike->rear_wheel = wheels[1];
  b.bike->top_speed = top_speed;
  return b;
}

}  // namespace test
