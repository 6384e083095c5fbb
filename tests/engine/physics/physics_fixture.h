#pragma once
// A headless runtime with a physics world, and builders for the small scenes the physics tests
// use: ground, boxes, balls, zones and a four-wheeled car.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/runtime.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/wheel_collider.h"

namespace test {

// Writes what a component hears from trigger zones.
class ZoneListener : public engine::Component {
 public:
  std::vector<std::string> heard;  // "enter Ball", "stay Ball", "exit Ball"
  void on_trigger_enter(engine::Collider& c) override { heard.push_back("enter " + c.name()); }
  void on_trigger_stay(engine::Collider& c) override { heard.push_back("stay " + c.name()); }
  void on_trigger_exit(engine::Collider& c) override { heard.push_back("exit " + c.name()); }
  int count(const std::string& kind) const {
    int n = 0;
    for (const auto& h : heard)
      if (h.rfind(kind + " ", 0) == 0) ++n;
    return n;
  }
  // The kinds in order with repeats folded: "enter stay exit".
  std::string sequence() const {
    std::string out, last;
    for (const auto& h : heard) {
      std::string kind = h.substr(0, h.find(' '));
      if (kind == last) continue;
      if (!out.empty()) out += ' ';
      out += kind;
      last = kind;
    }
    return out;
  }
};

class PhysicsFixture : public ::testing::Test {
 public:
  PhysicsFixture() : physics(rt) { rt.add_system(&physics); }
  ~PhysicsFixture() override { rt.remove_system(&physics); }

  engine::GameObject* box(const std::string& name, engine::Vec3 pos, engine::Vec3 size,
                          engine::Transform* parent = nullptr) {
    engine::GameObject* g = rt.create_object(name, parent);
    g->transform().set_position(pos);
    g->add_component<engine::BoxCollider>()->size = size;
    return g;
  }
  engine::GameObject* ground(float half = 100) {
    return box("Ground", {0, -0.5f, 0}, {2 * half, 1, 2 * half});
  }
  engine::GameObject* zone(const std::string& name, engine::Vec3 pos, engine::Vec3 size) {
    engine::GameObject* g = box(name, pos, size);
    g->get_component<engine::BoxCollider>()->is_trigger = true;
    g->add_component<ZoneListener>();
    return g;
  }
  engine::GameObject* ball(const std::string& name, engine::Vec3 pos, float mass = 1) {
    engine::GameObject* g = rt.create_object(name);
    g->transform().set_position(pos);
    g->add_component<engine::SphereCollider>()->radius = 0.5f;
    g->add_component<engine::Rigidbody>()->mass = mass;
    g->add_component<ZoneListener>();
    return g;
  }
  // A 1200 kg car, 4 m long, wheels of radius 0.35 m, facing +z.
  engine::GameObject* car(engine::Vec3 pos) {
    engine::GameObject* g = rt.create_object("Car");
    g->transform().set_position(pos);
    auto* body = g->add_component<engine::BoxCollider>();
    body->size = {1.8f, 0.6f, 4.0f};
    body->center = {0, 0.5f, 0};
    auto* rb = g->add_component<engine::Rigidbody>();
    rb->mass = 1200;
    rb->center_of_mass = {0, 0.2f, 0};
    const char* names[4] = {"FrontLeft", "FrontRight", "RearLeft", "RearRight"};
    engine::Vec3 at[4] = {
        {-0.8f, 0.3f, 1.3f}, {0.8f, 0.3f, 1.3f}, {-0.8f, 0.3f, -1.3f}, {0.8f, 0.3f, -1.3f}};
    for (int i = 0; i < 4; ++i) {
      engine::GameObject* w = rt.create_object(names[i], &g->transform());
      w->transform().set_local_position(at[i]);
      w->add_component<engine::WheelCollider>()->radius = 0.35f;
    }
    return g;
  }
  std::vector<engine::WheelCollider*> wheels(engine::GameObject* car) {
    return car->get_components_in_children<engine::WheelCollider>();
  }
  // Physics steps of 0.02 s through whole frames (the runtime's 1/60 s frames).
  void seconds(double s) {
    int n = static_cast<int>(s * 60 + 0.5);
    for (int i = 0; i < n; ++i) rt.frame();
  }
  // One physics step at once, outside a frame.
  void step(int n = 1) {
    for (int i = 0; i < n; ++i) physics.fixed_step(0.02f);
  }

  engine::Runtime rt;
  engine::PhysicsWorld physics;
};

}  // namespace test
