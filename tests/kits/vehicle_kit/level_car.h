#pragma once
// The player's car as the level scene builds it (tools/gen_level_scene.py, `car_vehicle`): a
// 900 kg body on four wheels where the model draws them, driven by the car kit's controller
// alone. Keep the two in step.
#include "kits/vehicle_kit/car_controller.h"
#include "vehicles.h"

namespace test {

struct LevelCar {
  engine::GameObject* body = nullptr;
  kits::CarController* car = nullptr;
};

inline LevelCar level_car(engine::Runtime& rt, float top_speed = 135,
                          engine::Vec3 at = {0, 0.55f, 0}) {
  LevelCar c;
  c.body = rt.create_object("Bike4");
  c.body->set_tag("Player");
  c.body->transform().set_position(at);
  auto* rb = c.body->add_component<engine::Rigidbody>();
  rb->mass = 900;
  rb->drag = 0.05f;
  rb->angular_drag = 0.5f;
  rb->center_of_mass = {0, -0.25f, 0};
  auto* box = c.body->add_component<engine::BoxCollider>();
  box->center = {0, 0.3f, 0.05f};
  box->size = {1.6f, 0.9f, 3.3f};
  std::vector<engine::WheelCollider*> wheels;
  for (engine::Vec3 p : {engine::Vec3{-0.74f, 0, 1.05f}, engine::Vec3{0.74f, 0, 1.05f},
                         engine::Vec3{-0.74f, 0, -1.05f}, engine::Vec3{0.74f, 0, -1.05f}}) {
    engine::GameObject* w = VehicleFixture::wheel(rt, c.body, "Wheel", p, 0.33f, 26000, 3300);
    auto* wc = w->get_component<engine::WheelCollider>();
    wc->target_position = 0.5f;
    wc->friction = 1.6f;
    wc->roll_influence = 0.1f;
    wheels.push_back(wc);
  }
  c.car = c.body->add_component<kits::CarController>();
  c.car->front_wheels = {wheels[0], wheels[1]};
  c.car->rear_wheels = {wheels[2], wheels[3]};
  c.car->top_speed = top_speed;
  c.car->walk_turn_rate = 45;
  return c;
}

}  // namespace test
