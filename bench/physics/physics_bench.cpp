// One physics step of a level-sized scene: a static city of 500 boxes on its ground, the
// player's bike (two wheels, kept upright as the bike kit does), 8 traffic agents (kinematic
// bodies moved every step) and 10 trigger zones along the bike's street.
//
//   BM_PillionStep  PhysicsWorld::fixed_step: sync of moved transforms, the Bullet step, wheels,
//                   write-back to transforms, trigger enter/stay/exit to components.
//   BM_BulletStep   the same bodies in Bullet alone, set up as Bullet's own demos do (its own
//                   vehicle raycaster and action), moved the same way, stepped the same way.
//   BM_PillionStepWithAgents  the step with the navigation crowd moving the agents (for scale).
// After the runs it prints our step's time over Bullet's.
#include <BulletDynamics/Vehicle/btRaycastVehicle.h>
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/common/timing_reporter.h"
#include "engine/core/runtime.h"
#include "engine/nav/nav_mesh_agent.h"
#include "engine/nav/nav_system.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/trigger_probe.h"
#include "engine/physics/wheel_collider.h"

namespace {

constexpr float kDt = 0.02f;
constexpr int kBuildings = 500;
constexpr int kAgents = 8;
constexpr int kZones = 10;

// The city: a 25 x 20 grid of blocks 12 m wide with 20 m spacing (streets of 8 m).
struct Block {
  float x, z, w, h, d;
};
std::vector<Block> city() {
  std::vector<Block> out;
  for (int i = 0; i < kBuildings; ++i) {
    int gx = i % 25, gz = i / 25;
    float h = 6.0f + static_cast<float>((i * 7) % 5) * 4.0f;
    out.push_back({-250.0f + gx * 20.0f, -200.0f + gz * 20.0f, 12, h, 12});
  }
  return out;
}
// Agents go round circles across the south of the city (kinematic: they meet no scenery).
engine::Vec3 agent_at(int i, int step) {
  float r = 14.0f + static_cast<float>(i);
  float a = static_cast<float>(step) * 0.01f + static_cast<float>(i);
  return {-240.0f + 40.0f * i + r * std::cos(a), 1.0f, -190.0f + r * std::sin(a)};
}
// The bike rides up the street at x = 10 (between two columns of blocks) through the zones,
// and is put back at the start every 8 s.
constexpr float kStreetX = 10.0f;
constexpr float kStartZ = -190.0f;
constexpr int kLap = 400;
engine::Vec3 zone_at(int i) {
  return {kStreetX, 1.0f, -180.0f + 8.0f * static_cast<float>(i)};
}

// The bike's roll away from upright, seen along its heading (the bike kit's balance).
float upright_error(engine::Vec3 up, engine::Vec3 f) {
  engine::Vec3 world_up{0, 1, 0};
  engine::Vec3 desired = engine::normalize(world_up - f * engine::dot(world_up, f));
  return engine::dot(engine::cross(up, desired), f);
}

// --- our engine --------------------------------------------------------------------------

struct PillionScene {
  engine::Runtime rt;
  engine::PhysicsWorld physics{rt};
  std::unique_ptr<engine::NavSystem> nav;
  std::vector<engine::GameObject*> agents;
  std::vector<engine::WheelCollider*> wheels;
  engine::GameObject* bike = nullptr;
  engine::Rigidbody* rb = nullptr;
  int step = 0;

  explicit PillionScene(bool with_nav) {
    if (with_nav) {
      nav = std::make_unique<engine::NavSystem>(rt);
      rt.add_system(nav.get());
    }
    rt.add_system(&physics);
    engine::GameObject* root = rt.create_object("City");
    engine::GameObject* ground = rt.create_object("Ground", &root->transform());
    ground->transform().set_position({0, -0.5f, 0});
    ground->add_component<engine::BoxCollider>()->size = {600, 1, 500};
    for (const Block& b : city()) {
      engine::GameObject* g = rt.create_object("Building", &root->transform());
      g->transform().set_position({b.x + 10, b.h / 2, b.z + 10});
      g->add_component<engine::BoxCollider>()->size = {b.w, b.h, b.d};
    }
    for (int i = 0; i < kZones; ++i) {
      engine::GameObject* z = rt.create_object("Zone");
      z->transform().set_position(zone_at(i));
      auto* c = z->add_component<engine::BoxCollider>();
      c->size = {3, 2, 3};
      c->is_trigger = true;
      z->add_component<engine::TriggerProbe>();
    }
    bike = rt.create_object("Bike");
    bike->transform().set_position({kStreetX, 0.2f, kStartZ});
    auto* body = bike->add_component<engine::BoxCollider>();
    body->size = {0.5f, 0.8f, 1.9f};
    body->center = {0, 0.75f, 0};
    rb = bike->add_component<engine::Rigidbody>();
    rb->mass = 220;
    rb->center_of_mass = {0, 0.5f, 0};
    for (float z : {0.7f, -0.7f}) {
      engine::GameObject* w = rt.create_object("Wheel", &bike->transform());
      w->transform().set_local_position({0, 0.42f, z});
      auto* wc = w->add_component<engine::WheelCollider>();
      wc->radius = 0.32f;
      wc->suspension_distance = 0.2f;
      wc->suspension_spring = 20000;
      wc->suspension_damper = 2000;
      wheels.push_back(wc);
    }
    for (int i = 0; i < kAgents; ++i) {
      engine::GameObject* a = rt.create_object("Traffic");
      a->set_tag("Traffic_Car");
      a->transform().set_position(agent_at(i, 0));
      a->add_component<engine::BoxCollider>()->size = {1.8f, 1.5f, 4};
      a->add_component<engine::Rigidbody>()->is_kinematic = true;
      if (nav) {
        auto* agent = a->add_component<engine::NavMeshAgent>();
        agent->speed = 3;
        agent->radius = 1;
      }
      agents.push_back(a);
    }
    physics.flush_pending();
    for (int i = 0; i < 50; ++i) advance();  // settle the bike on its springs
  }
  ~PillionScene() {
    rt.remove_system(&physics);
    if (nav) rt.remove_system(nav.get());
  }
  void advance() {
    ++step;
    // The bike drives round in a wide circle, kept upright as the bike kit does; the agents go
    // round their blocks.
    wheels[1]->motor_torque = 200;
    if (step % kLap == 0) {
      bike->transform().set_position_and_rotation({kStreetX, 0.2f, kStartZ}, {});
      rb->set_velocity({});
      rb->set_angular_velocity({});
    }
    engine::Transform& t = bike->transform();
    engine::Vec3 w = rb->angular_velocity(), f = t.forward();
    rb->set_angular_velocity(w + f * (8.0f * upright_error(t.up(), f) - dot(w, f)));
    if (nav) {
      if (step % 200 == 1)
        for (int i = 0; i < kAgents; ++i)
          agents[i]->get_component<engine::NavMeshAgent>()->set_destination(
              agent_at(i, step + 300));
      nav->fixed_step(kDt);
    } else {
      for (int i = 0; i < kAgents; ++i) agents[i]->transform().set_position(agent_at(i, step));
    }
    physics.fixed_step(kDt);
  }
};

// --- Bullet alone ------------------------------------------------------------------------

struct BulletScene {
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
  std::vector<std::unique_ptr<btCollisionShape>> shapes;
  std::vector<std::unique_ptr<btCollisionObject>> objects;
  std::vector<std::unique_ptr<btDefaultMotionState>> motions;
  std::vector<btRigidBody*> agents;
  std::unique_ptr<btRigidBody> bike;
  std::unique_ptr<btDefaultVehicleRaycaster> raycaster;
  std::unique_ptr<btRaycastVehicle> vehicle;
  int step = 0;

  btCollisionShape* box(btVector3 half) {
    shapes.push_back(std::make_unique<btBoxShape>(half));
    return shapes.back().get();
  }
  void add_static(btCollisionShape* s, btVector3 at, int flags, int group, int mask) {
    auto o = std::make_unique<btCollisionObject>();
    o->setCollisionShape(s);
    btTransform t = btTransform::getIdentity();
    t.setOrigin(at);
    o->setWorldTransform(t);
    o->setCollisionFlags(o->getCollisionFlags() | flags);
    world.addCollisionObject(o.get(), group, mask);
    objects.push_back(std::move(o));
  }

  BulletScene() {
    world.setForceUpdateAllAabbs(false);
    const int kStatic = 1, kDynamic = 2, kKinematic = 4, kTrigger = 8;
    add_static(box({300, 0.5f, 250}), {0, -0.5f, 0}, btCollisionObject::CF_STATIC_OBJECT, kStatic,
               kDynamic);
    for (const Block& b : city())
      add_static(box({b.w / 2, b.h / 2, b.d / 2}), {b.x + 10, b.h / 2, b.z + 10},
                 btCollisionObject::CF_STATIC_OBJECT, kStatic, kDynamic);
    for (auto& o : objects) o->forceActivationState(ISLAND_SLEEPING);
    for (int i = 0; i < kZones; ++i) {
      engine::Vec3 z = zone_at(i);
      add_static(box({1.5f, 1, 1.5f}), {z.x, z.y, z.z},
                 btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_NO_CONTACT_RESPONSE,
                 kTrigger, kDynamic | kKinematic);
    }
    // The bike: a compound chassis lifted off its centre of mass, two raycast wheels.
    auto* chassis = new btCompoundShape();
    shapes.emplace_back(chassis);
    btTransform local = btTransform::getIdentity();
    local.setOrigin({0, 0.25f, 0});
    chassis->addChildShape(local, box({0.25f, 0.4f, 0.95f}));
    btVector3 inertia;
    chassis->calculateLocalInertia(220, inertia);
    btTransform start = btTransform::getIdentity();
    start.setOrigin({kStreetX, 0.7f, kStartZ});
    motions.push_back(std::make_unique<btDefaultMotionState>(start));
    bike = std::make_unique<btRigidBody>(
        btRigidBody::btRigidBodyConstructionInfo(220, motions.back().get(), chassis, inertia));
    world.addRigidBody(bike.get(), kDynamic, kStatic | kDynamic | kKinematic | kTrigger);
    bike->setActivationState(DISABLE_DEACTIVATION);
    raycaster = std::make_unique<btDefaultVehicleRaycaster>(&world);
    btRaycastVehicle::btVehicleTuning tuning;
    tuning.m_suspensionStiffness = 20000.0f / 220;
    tuning.m_suspensionDamping = tuning.m_suspensionCompression = 2000.0f / 220;
    tuning.m_maxSuspensionTravelCm = 10;
    tuning.m_frictionSlip = 1.6f;
    tuning.m_maxSuspensionForce = 1e9f;
    vehicle = std::make_unique<btRaycastVehicle>(tuning, bike.get(), raycaster.get());
    vehicle->setCoordinateSystem(0, 1, 2);
    for (float z : {0.7f, -0.7f})
      vehicle->addWheel({0, -0.08f, z}, {0, -1, 0}, {-1, 0, 0}, 0.1f, 0.32f, tuning, z > 0);
    world.addVehicle(vehicle.get());
    for (int i = 0; i < kAgents; ++i) {
      engine::Vec3 p = agent_at(i, 0);
      btTransform t = btTransform::getIdentity();
      t.setOrigin({p.x, p.y, p.z});
      motions.push_back(std::make_unique<btDefaultMotionState>(t));
      auto* body = new btRigidBody(btRigidBody::btRigidBodyConstructionInfo(
          0, motions.back().get(), box({0.9f, 0.75f, 2}), btVector3(0, 0, 0)));
      body->setCollisionFlags(body->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
      body->setActivationState(DISABLE_DEACTIVATION);
      world.addRigidBody(body, kKinematic, kDynamic | kTrigger);
      agents.push_back(body);
    }
    for (int i = 0; i < 50; ++i) advance();
  }
  ~BulletScene() {
    world.removeVehicle(vehicle.get());
    for (btRigidBody* a : agents) {
      world.removeRigidBody(a);
      delete a;
    }
    world.removeRigidBody(bike.get());
    for (auto& o : objects) world.removeCollisionObject(o.get());
  }
  void advance() {
    ++step;
    vehicle->applyEngineForce(200 / 0.32f, 1);
    if (step % kLap == 0) {
      btTransform t = btTransform::getIdentity();
      t.setOrigin({kStreetX, 0.7f, kStartZ});
      bike->setWorldTransform(t);
      bike->setInterpolationWorldTransform(t);
      bike->getMotionState()->setWorldTransform(t);
      bike->setLinearVelocity({0, 0, 0});
      bike->setAngularVelocity({0, 0, 0});
      vehicle->resetSuspension();
    }
    const btMatrix3x3& basis = bike->getWorldTransform().getBasis();
    engine::Vec3 f{basis[0][2], basis[1][2], basis[2][2]},
        up{basis[0][1], basis[1][1], basis[2][1]};
    btVector3 w = bike->getAngularVelocity();
    btVector3 fb(f.x, f.y, f.z);
    bike->setAngularVelocity(w + fb * (8.0f * upright_error(up, f) - w.dot(fb)));
    for (int i = 0; i < kAgents; ++i) {
      engine::Vec3 p = agent_at(i, step);
      btTransform t = btTransform::getIdentity();
      t.setOrigin({p.x, p.y, p.z});
      agents[i]->getMotionState()->setWorldTransform(t);
    }
    world.stepSimulation(kDt, 0, kDt);
  }
};

void BM_PillionStep(benchmark::State& state) {
  PillionScene scene(false);
  if (std::getenv("BENCH_TRACE"))
    for (int i = 0; i < 20; ++i) {
      for (int k = 0; k < 25; ++k) scene.advance();
      engine::Vec3 p = scene.wheels[0]->transform().position();
      std::printf("step %d bike at %.1f %.1f %.1f\n", scene.step, p.x, p.y, p.z);
    }
  for (auto _ : state) scene.advance();
  state.counters["bodies"] = scene.physics.body_count();
  // Zone events per step: the bike keeps driving through the zones.
  int events = 0;
  for (auto* p : scene.rt.find_objects_of_type<engine::TriggerProbe>())
    events += p->enters + p->stays + p->exits;
  state.counters["zone_events/step"] =
      static_cast<double>(events) / static_cast<double>(scene.step);
}
BENCHMARK(BM_PillionStep)->Unit(benchmark::kMicrosecond);

void BM_BulletStep(benchmark::State& state) {
  BulletScene scene;
  for (auto _ : state) scene.advance();
}
BENCHMARK(BM_BulletStep)->Unit(benchmark::kMicrosecond);

void BM_PillionStepWithAgents(benchmark::State& state) {
  PillionScene scene(true);
  for (auto _ : state) scene.advance();
}
BENCHMARK(BM_PillionStepWithAgents)->Unit(benchmark::kMicrosecond);

// Building the navigation mesh of the same city from scratch (no cache), as a level load
// without a prebuilt or cached mesh does.
void BM_NavMeshBuild(benchmark::State& state) {
  PillionScene scene(false);
  engine::NavSystem nav(scene.rt);
  for (auto _ : state) benchmark::DoNotOptimize(nav.build());
}
BENCHMARK(BM_NavMeshBuild)->Unit(benchmark::kMillisecond)->Iterations(3);


}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // The usual table, then our step over Bullet's.
  bench::TimingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto ours = reporter.times.find("BM_PillionStep");
  auto bullet = reporter.times.find("BM_BulletStep");
  if (ours != reporter.times.end() && bullet != reporter.times.end() && bullet->second > 0)
    std::printf("PillionStep / BulletStep = %.2f (target: at most 1.30)\n",
                ours->second / bullet->second);
  benchmark::Shutdown();
  return 0;
}
