/*
 * Builds a fresh physics world for each test, with a flat ground whose top is at y = 0, and
 * assembles vehicles on it from a body, a box and wheel colliders. A test creates a vehicle, adds
 * the controller it wants, sets the input axes, then steps frames and reads the signed speed. No
 * vehicle gets a controller here, so input alone moves nothing.
 */
#pragma once
// The player's vehicles as the game builds them, made in code: a four-wheeled car and a
// two-wheeled bike on a large flat ground, in a headless runtime with physics.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/runtime.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/wheel_collider.h"

namespace test {

class VehicleFixture : public ::testing::Test {
 public:
  VehicleFixture() : physics(rt) {
    rt.add_system(&physics);
    engine::GameObject* g = rt.create_object("Ground");
    g->transform().set_position({0, -0.5f, 0});
    g->add_component<engine::BoxCollider>()->size = {2000, 1, 2000};
  }
  // Runs before the members are destroyed, so the runtime lets go of the physics system while both
  // still exist.
  ~VehicleFixture() override { rt.remove_system(&physics); }

  static engine::GameObject* wheel(engine::Runtime& rt, engine::GameObject* body,
                                   const std::string& name, engine::Vec3 at, float radius,
                                   float spring, float damper) {
    engine::GameObject* w = rt.create_object(name, &body->transform());
    w->transform().set_local_position(at);
    auto* wc = w->add_component<engine::WheelCollider>();
    wc->radius = radius;
    wc->suspension_distance = 0.2f;
    wc->suspension_spring = spring;
    wc->suspension_damper = damper;
    return w;
  }
  // 1200 kg, 4 m long, facing +z, tagged "Player".
  engine::GameObject* car(engine::Vec3 at = {0, 0.3f, 0}) {
    engine::GameObject* g = rt.create_object("Car");
    g->set_tag("Player");
    g->transform().set_position(at);
    auto* box = g->add_component<engine::BoxCollider>();
    box->size = {1.8f, 0.6f, 4.0f};
    box->center = {0, 0.6f, 0};
    auto* rb = g->add_component<engine::Rigidbody>();
    rb->mass = 1200;
    // Level with the underside of the box (0.6 - 0.6 / 2), low down so that hard cornering does
    // not tip the car.
    rb->center_of_mass = {0, 0.3f, 0};
    // Keep the front pair first: the drive model test takes wheels 0 and 1 as front, 2 and 3 as
    // rear.
    wheel(rt, g, "FL", {-0.8f, 0.35f, 1.3f}, 0.35f, 35000, 4500);
    wheel(rt, g, "FR", {0.8f, 0.35f, 1.3f}, 0.35f, 35000, 4500);
    wheel(rt, g, "RL", {-0.8f, 0.35f, -1.3f}, 0.35f, 35000, 4500);
    wheel(rt, g, "RR", {0.8f, 0.35f, -1.3f}, 0.35f, 35000, 4500);
    return g;
  }
  // 220 kg with its rider, 1.9 m long, two wheels on its centre line, tagged "Player".
  engine::GameObject* bike(engine::Vec3 at = {0, 0.2f, 0}) {
    engine::GameObject* g = rt.create_object("Bike");
    g->set_tag("Player");
    g->transform().set_position(at);
    auto* box = g->add_component<engine::BoxCollider>();
    box->size = {0.5f, 0.8f, 1.9f};
    box->center = {0, 0.75f, 0};
    auto* rb = g->add_component<engine::Rigidbody>();
    rb->mass = 220;
    rb->center_of_mass = {0, 0.5f, 0};
    wheel(rt, g, "Front", {0, 0.42f, 0.7f}, 0.32f, 20000, 2000);
    wheel(rt, g, "Rear", {0, 0.42f, -0.7f}, 0.32f, 20000, 2000);
    return g;
  }

  // The value stays in force over later frames until it is set again; pass 0 to let go.
  void hold(const char* axis, float value) { rt.input().set_axis_override(axis, value); }
  void handbrake(bool on) { rt.input().set_button("Jump", on); }
  void seconds(double s) {
    // Adding 0.5 rounds to the nearest whole frame at 60 a second: 0.5 s runs 30 frames, and under
    // 1/120 s runs none.
    for (int i = 0, n = static_cast<int>(s * 60 + 0.5); i < n; ++i) rt.frame();
  }
  static float kmh(engine::GameObject* g) {
    // Only motion along the heading counts: sliding sideways reads 0 and reversing at 4 m/s reads
    // -14.4. The object must have a Rigidbody.
    return dot(g->get_component<engine::Rigidbody>()->velocity(), g->transform().forward()) * 3.6f;
  }

  // Must stay declared before the physics world, which is constructed from it and destroyed first.
  engine::Runtime rt;
  engine::PhysicsWorld physics;
};

}  // namespace test
