#pragma once
// A Basicmovement vehicle as a scene would set it up: a 400 kg buggy, 2.6 m between the axles,
// four wheels named as the component names them, wheel models and two rear lamps. Light and
// low, with soft roll (the tyres' side forces act low on the body), so its 350 N·m a wheel
// pull briskly and a full lock at speed slides rather than rolls it over.
#include <memory>

#include "../../kits/vehicle_kit/vehicles.h"
#include "engine/render/components.h"
#include "engine/scene/assets.h"
#include "game/vehicles/basicmovement.h"

namespace test {

struct Buggy {
  engine::GameObject* body = nullptr;
  game::Basicmovement* drive = nullptr;
  std::shared_ptr<engine::Material> idle, brake, reverse;
};

inline Buggy buggy(engine::Runtime& rt, engine::Vec3 at = {0, 0.4f, 0}) {
  Buggy b;
  b.body = rt.create_object("Buggy");
  b.body->transform().set_position(at);
  auto* box = b.body->add_component<engine::BoxCollider>();
  box->size = {1.6f, 0.5f, 3.4f};
  box->center = {0, 0.45f, 0};
  auto* rb = b.body->add_component<engine::Rigidbody>();
  rb->mass = 400;
  rb->drag = 0.15f;
  rb->angular_drag = 0.5f;
  rb->center_of_mass = {0, 0.1f, 0};
  auto wheel = [&](const char* name, engine::Vec3 p) {
    engine::GameObject* w = VehicleFixture::wheel(rt, b.body, name, p, 0.3f, 16000, 1800);
    auto* wc = w->get_component<engine::WheelCollider>();
    wc->friction = 1.4f;
    wc->roll_influence = 0.05f;
    engine::GameObject* model = rt.create_object(std::string(name) + "Model", &b.body->transform());
    model->transform().set_local_position(p);
    return std::pair{wc, model};
  };
  auto [rfw, frw] = wheel("rfw", {0.75f, 0.3f, 1.3f});
  auto [rbw, brw] = wheel("rbw", {0.75f, 0.3f, -1.3f});
  auto [lfw, flw] = wheel("lfw", {-0.75f, 0.3f, 1.3f});
  auto [lbw, blw] = wheel("lbw", {-0.75f, 0.3f, -1.3f});
  b.drive = b.body->add_component<game::Basicmovement>();
  b.drive->rfw = rfw, b.drive->rbw = rbw, b.drive->lfw = lfw, b.drive->lbw = lbw;
  b.drive->flw = flw, b.drive->frw = frw, b.drive->blw = blw, b.drive->brw = brw;
  auto material = [](const char* name) {
    auto m = std::make_shared<engine::Material>();
    m->name = name;
    return m;
  };
  b.idle = material("idle"), b.brake = material("brake"), b.reverse = material("reverse");
  b.drive->ibl = b.idle, b.drive->bbl = b.brake, b.drive->rbl = b.reverse;
  for (auto* lamp : {&b.drive->lightp, &b.drive->lightp1}) {
    *lamp = rt.create_object("Lamp", &b.body->transform());
    (*lamp)->add_component<engine::MeshRenderer>();
  }
  return b;
}

}  // namespace test
