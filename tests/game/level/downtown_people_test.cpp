// The people on the pavements downtown, in the shipped level: there are at least 20 of them
// within 100 m of the middle of downtown, and over a minute none of them walks out into a
// carriageway away from the crossings or into anything solid (a building, a hedge, a post, a
// trunk), no two walk through each other, none stands still for long away from the kerbs of
// its route (two meeting head on pass), they are the bystanders in several looks, walking
// while they move, and each straight-ahead walker is turned back at its stretch's ends. A
// vehicle ridden at one is stopped by it, and the hit is heard.
#include <gmock/gmock.h>

#include <cmath>
#include <set>
#include <string>

#include "engine/nav/nav_mesh_agent.h"
#include "engine/nav/nav_system.h"
#include "engine/render/components.h"
#include "game/traffic/navigation_script.h"
#include "game/vehicles/crash_sound.h"
#include "level_fixture.h"

namespace {

using engine::Vec3;
using game::G_manager;

constexpr Vec3 kJunction{0, 0, 150};  // tools/level_people.py: JUNCTION
constexpr Vec3 kDowntown{0, 0, 100};  // between it and the next junction south
constexpr float kRoadHalf = 6.0f;
constexpr float kSpacing = 100.0f;  // streets at x = 100 k and z = 50 + 100 k

// How far p is from the nearest street centre line along x (streets running along z), and
// along z.
float off_street_x(Vec3 p) { return std::fabs(p.x - kSpacing * std::round(p.x / kSpacing)); }
float off_street_z(Vec3 p) {
  return std::fabs(p.z - 50 - kSpacing * std::round((p.z - 50) / kSpacing));
}
// Well inside one street's carriageway and well outside the other's: on the road, away from
// the junction square where the crossings are (a metre's leeway for stepping off the kerb).
bool in_a_carriageway(Vec3 p) {
  const float x = off_street_x(p), z = off_street_z(p);
  return (x < kRoadHalf - 1 && z > kRoadHalf + 1) || (z < kRoadHalf - 1 && x > kRoadHalf + 1);
}

class DowntownPeople : public leveltest::LevelFixture {
 public:
  DowntownPeople() {
    engine::Assets::global().set_root(PILLION_ASSETS_DIR);
    engine::NavSettings settings;
    settings.prebuilt_dir = std::filesystem::path(PILLION_ASSETS_DIR) / "scenes";
    nav = std::make_unique<engine::NavSystem>(*rt, settings);
    rt->add_system(nav.get());
    scenes = std::make_unique<engine::SceneSystem>(
        *rt, engine::SceneSystem::read_build_list(std::filesystem::path(PILLION_ASSETS_DIR) /
                                                  "scenes" / "build.json"));
    store().set_int("LevelLoad", 3);  // a level whose route keeps away from the junction
    store().set_int("SelectedVehicle", 0);
    rt->load_scene_now(1);
    frames(2);
    engine::GameObject* people = rt->find_by_path("/People");
    EXPECT_NE(people, nullptr);
    if (people)
      for (engine::Transform* c : people->transform().children())
        if (c->game_object().get_component<game::NavigationScript_1>() ||
            c->game_object().get_component<game::Pedestrian_movement>())
          walkers.push_back(&c->game_object());
    for (engine::Collider* c : rt->components<engine::Collider>())
      if (!c->is_trigger && !c->camera_only && !c->attached_rigidbody())
        if (auto* box = dynamic_cast<engine::BoxCollider*>(c)) walls.push_back(box);
  }
  ~DowntownPeople() override { rt->input().clear_axis_override("Vertical"); }

  // The solid static box the point is inside, if any.
  engine::BoxCollider* inside_a_wall(Vec3 p) const {
    for (engine::BoxCollider* box : walls) {
      Vec3 l = box->transform().inverse_transform_point(p) - box->center;
      if (std::fabs(l.x) < box->size.x / 2 && std::fabs(l.y) < box->size.y / 2 &&
          std::fabs(l.z) < box->size.z / 2)
        return box;
    }
    return nullptr;
  }

  std::unique_ptr<engine::NavSystem> nav;
  std::vector<engine::GameObject*> walkers;
  std::vector<engine::BoxCollider*> walls;
};

TEST_F(DowntownPeople, TwentyOrMoreKeepToThePavementsAndTheCrossingsForAMinute) {
  int near = 0;
  for (engine::GameObject* w : walkers)
    if (engine::length(w->transform().position() - kDowntown) < 100) ++near;
  EXPECT_GE(near, 20);

  std::set<std::string> looks;
  for (engine::GameObject* w : walkers) {
    engine::Transform* body = w->transform().find("Body");
    ASSERT_NE(body, nullptr) << w->path();
    auto* shape = body->game_object().get_component<engine::MeshRenderer>();
    ASSERT_NE(shape, nullptr) << w->path();
    ASSERT_NE(w->get_component<engine::Animator>(), nullptr) << w->path();
    looks.insert(shape->mesh);
  }
  EXPECT_GE(looks.size(), 4u) << "the people all look alike";
  for (const std::string& look : looks) EXPECT_THAT(look, testing::HasSubstr("bystander_"));

  int routed = 0, moved = 0;
  std::vector<Vec3> start, before;
  std::vector<float> still(walkers.size(), 0), longest_still(walkers.size(), 0);
  std::vector<int> walking(walkers.size(), 0);
  float closest = 1e9f;
  for (engine::GameObject* w : walkers) start.push_back(w->transform().position());
  before = start;
  // Within a metre and a half of a point of its route a routed walker may wait (its moment at
  // the kerb, its turn at the route's end).
  auto at_a_route_point = [](engine::GameObject* w, Vec3 p) {
    auto* route = w->get_component<game::NavigationScript_1>();
    if (!route) return false;
    for (const auto& point : route->checkPoints)
      if (point && engine::length(point->transform().position() - p) < 1.5f) return true;
    return false;
  };
  for (int step = 0; step < 120; ++step) {
    seconds(0.5);
    for (size_t i = 0; i < walkers.size(); ++i) {
      Vec3 p = walkers[i]->transform().position();
      if (getenv("TRACE") && (walkers[i]->name() == "Walker5" || walkers[i]->name() == "Walker6") && step > 50 && step < 84) { auto* ag = walkers[i]->get_component<engine::NavMeshAgent>(); fprintf(stderr, "%.1f %s %.2f %.2f dest %.2f %.2f vel %.2f %.2f\n", step*0.5+0.5, walkers[i]->name().c_str(), p.x, p.z, ag->destination().x, ag->destination().z, ag->velocity().x, ag->velocity().z); }
      if (engine::length(p - before[i]) < 0.1f && !at_a_route_point(walkers[i], p)) {
        still[i] += 0.5f;
        longest_still[i] = std::max(longest_still[i], still[i]);
      } else {
        still[i] = 0;
      }
      if (walkers[i]->get_component<engine::Animator>()->current().state == "Walk") ++walking[i];
      before[i] = p;
      for (size_t j = i + 1; j < walkers.size(); ++j) {
        Vec3 d = walkers[j]->transform().position() - p;
        closest = std::min(closest, std::hypot(d.x, d.z));
      }
    }
    for (engine::GameObject* w : walkers) {
      Vec3 p = w->transform().position();
      ASSERT_FALSE(in_a_carriageway(p)) << w->path() << " is in the road at " << p.x << ", " << p.z
                                        << " after " << (step + 1) * 0.5 << " s";
      engine::BoxCollider* wall = inside_a_wall(p + Vec3{0, 0.9f, 0});
      ASSERT_EQ(wall, nullptr) << w->path() << " walked into " << wall->game_object().path();
      if (w->get_component<game::Pedestrian_movement>()) {
        // Turned back at both ends: never more than a step or two past them.
        float along = std::max(off_street_x(p) < 20 ? std::fabs(p.z - kJunction.z) : 0.0f,
                               off_street_z(p) < 20 ? std::fabs(p.x - kJunction.x) : 0.0f);
        ASSERT_GT(along, 20.0f) << w->path();
        ASSERT_LT(along, 48.0f) << w->path() << " was not turned back";
      }
    }
  }
  for (size_t i = 0; i < walkers.size(); ++i) {
    if (walkers[i]->get_component<game::NavigationScript_1>()) ++routed;
    if (engine::length(walkers[i]->transform().position() - start[i]) > 2) ++moved;
  }
  EXPECT_GE(routed, 8);
  EXPECT_EQ(moved, static_cast<int>(walkers.size())) << "someone never got going";
  // The bodies are 0.5 m wide: nearer than that, two walkers are inside each other.
  EXPECT_GT(closest, 0.5f) << "two walkers walked through each other";
  for (size_t i = 0; i < walkers.size(); ++i) {
    EXPECT_LE(longest_still[i], 1.0f) << walkers[i]->path() << " stood in the way";
    EXPECT_GT(walking[i], 60) << walkers[i]->path() << " walked without its walk";
  }
}

TEST_F(DowntownPeople, AVehicleRiddenAtAWalkerIsStoppedByIt) {
  // A straight-ahead walker, met head on along its pavement.
  engine::GameObject* walker = nullptr;
  for (engine::GameObject* w : walkers)
    if (w->get_component<game::Pedestrian_movement>()) walker = w;
  ASSERT_NE(walker, nullptr);
  engine::GameObject* vehicle = G_manager::car.get();
  ASSERT_NE(vehicle, nullptr);
  const Vec3 ahead = engine::normalize(Vec3{walker->transform().forward().x, 0,
                                            walker->transform().forward().z});
  Vec3 at = walker->transform().position() + ahead * 6.0f;
  vehicle->transform().set_position_and_rotation({at.x, 0.75f, at.z},
                                                 engine::Quat::look_rotation(ahead * -1.0f));
  auto* rb = vehicle->get_component<engine::Rigidbody>();
  rb->set_velocity({});
  auto* crash = vehicle->get_component<game::CrashSound>();
  ASSERT_NE(crash, nullptr);
  const int hits = crash->hits();
  rt->input().set_axis_override("Vertical", 1.0f);
  float nearest = 1e9f;
  for (int i = 0; i < 3 * 60; ++i) {
    frames(1);
    Vec3 d = vehicle->transform().position() - walker->transform().position();
    nearest = std::min(nearest, engine::dot(Vec3{d.x, 0, d.z}, ahead));
  }
  EXPECT_GT(nearest, 0.5f) << "the vehicle went through the walker";
  EXPECT_GT(crash->hits(), hits) << "no crash was heard";
}

TEST_F(DowntownPeople, AWalkerOnACrossingWaitsWhileThePlayerIsOnItsLeft) {
  engine::GameObject* walker = rt->find_by_path("/People/Walker1");
  ASSERT_NE(walker, nullptr);
  auto* agent = walker->get_component<engine::NavMeshAgent>();
  ASSERT_NE(agent, nullptr);
  // Out onto the crossing: the walker steps off the kerb after its walk to the corner.
  bool on_crossing = false;
  for (int i = 0; i < 60 && !on_crossing; ++i) {
    seconds(1);
    Vec3 p = walker->transform().position();
    on_crossing = off_street_x(p) < 3 && off_street_z(p) < kRoadHalf;
  }
  ASSERT_TRUE(on_crossing) << "Walker1 never reached its crossing";
  // The player's vehicle on the lane the walker is about to cross: across its look to the
  // left (which starts a few steps ahead of it), side on, as a vehicle on the road stands.
  engine::GameObject* vehicle = G_manager::car.get();
  const engine::Transform& t = walker->transform();
  engine::GameObject* look = rt->find_by_path("/People/Walker1/RayCast_Point");
  ASSERT_NE(look, nullptr);
  const Vec3 left = Vec3{0, 0, 0} - look->transform().right();
  Vec3 at = look->transform().position() + Vec3{left.x, 0, left.z} * 5.0f;
  vehicle->transform().set_position_and_rotation(
      {at.x, 0.35f, at.z}, engine::Quat::look_rotation(look->transform().forward()));
  vehicle->get_component<engine::Rigidbody>()->set_velocity({});
  seconds(1);
  EXPECT_EQ(agent->speed, 0.0f) << "the walker did not wait";
  const Vec3 waiting = t.position();
  seconds(3);
  EXPECT_LT(engine::length(t.position() - waiting), 0.3f);
  EXPECT_GE(log_count("Collider"), 1);
  // The player gone, it walks on (at its walking speed, unless the walker coming the other
  // way is in front of it).
  vehicle->transform().set_position({at.x + 60, 0.75f, at.z + 60});
  vehicle->get_component<engine::Rigidbody>()->set_velocity({});
  seconds(1);
  EXPECT_EQ(agent->speed, 1.0f);
}

}  // namespace
