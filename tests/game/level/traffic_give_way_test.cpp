// Giving way at the junctions of the whole grid: ten minutes of traffic in the shipped level
// in which every junction of the city, in turn, gets a road from each of its arms (turning
// both ways, as the level generator lays them; the level's own roads sit it out) while the
// player's vehicle stands aside on a corner. Every frame: no two traffic cars' boxes overlap (cars the spawner placed on top of
// each other, which its rules allow, only until they first come apart), and every car moves
// on within a while or is removed by the spawner (no deadlock at a junction).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "engine/nav/nav_mesh_agent.h"
#include "engine/nav/nav_system.h"
#include "game/traffic/car_instantiate.h"
#include "game/traffic/navigation_script.h"
#include "game/traffic/right_of_way.h"
#include "game/traffic/two_way_road.h"
#include "level_fixture.h"

namespace {

using engine::GameObject;
using engine::Vec3;

constexpr float kLane = 4.5f;  // m right of the centre line, as the level's roads
constexpr float kApproach = 48, kExit = 56, kSpacing = 2;
constexpr double kSecondsPerJunction = 24;  // 25 junctions: 10 minutes
constexpr double kLongestWait = 40;         // s a car may stand before it counts as stuck
constexpr float kMoved = 0.5f;              // m from where it stood
// Frames in which a car counts as just placed: the spawner may place one where another still
// stands (its rules look at no other car, and a car it passes over in its list is removed a
// frame late), and a car's first second is its placement and pulling away, not its driving.
constexpr int kJustPlaced = 60;

struct Flat {
  float x, z;
};

Flat right_of(Flat h) { return {h.z, -h.x}; }

// The lane through a junction, in along h_in and out along h_out, as points 2 m apart.
std::vector<Flat> lane(Flat j, Flat h_in, Flat h_out) {
  const Flat r_in = right_of(h_in), r_out = right_of(h_out);
  std::vector<Flat> line{{j.x - h_in.x * kApproach + r_in.x * kLane,
                          j.z - h_in.z * kApproach + r_in.z * kLane}};
  const bool straight = h_in.x == h_out.x && h_in.z == h_out.z;
  if (!straight) {
    const Flat corner{j.x + (r_in.x + r_out.x) * kLane, j.z + (r_in.z + r_out.z) * kLane};
    const float reach = h_in.x * h_out.z - h_in.z * h_out.x < 0 ? 3.0f : 9.0f;  // right, left
    const Flat a{corner.x - h_in.x * reach, corner.z - h_in.z * reach};
    const Flat b{corner.x + h_out.x * reach, corner.z + h_out.z * reach};
    for (int k = 0; k <= 16; ++k) {
      const float t = k / 16.0f, u = 1 - t;
      line.push_back({a.x * u * u + corner.x * 2 * t * u + b.x * t * t,
                      a.z * u * u + corner.z * 2 * t * u + b.z * t * t});
    }
  }
  line.push_back({j.x + h_out.x * kExit + r_out.x * kLane, j.z + h_out.z * kExit + r_out.z * kLane});
  float total = 0;
  for (size_t i = 1; i < line.size(); ++i)
    total += std::hypot(line[i].x - line[i - 1].x, line[i].z - line[i - 1].z);
  const int count = static_cast<int>(total / kSpacing) + 1;
  std::vector<Flat> out;
  for (int k = 0; k < count; ++k) {
    float d = total * static_cast<float>(k) / static_cast<float>(count - 1);
    for (size_t i = 1; i < line.size(); ++i) {
      const float seg = std::hypot(line[i].x - line[i - 1].x, line[i].z - line[i - 1].z);
      if (d <= seg + 1e-4f || i + 1 == line.size()) {
        const float f = seg > 0 ? std::min(d / seg, 1.0f) : 0;
        out.push_back({line[i - 1].x + (line[i].x - line[i - 1].x) * f,
                       line[i - 1].z + (line[i].z - line[i - 1].z) * f});
        break;
      }
      d -= seg;
    }
  }
  return out;
}

// What a car was doing, for a failure message.
std::string state_of(GameObject* c) {
  auto* a = c->get_component<engine::NavMeshAgent>();
  auto* d = c->get_component<game::NavigationScript>();
  Vec3 f = c->transform().forward();
  return " [fwd " + std::to_string(f.x) + "," + std::to_string(f.z) + " stopped " +
         std::to_string(a->is_stopped) + " speed " + std::to_string(a->speed) + " cp " +
         std::to_string(d->cpCounter) + "/" + std::to_string(d->checkPoints.size()) + " dest " +
         std::to_string(a->destination().x) + "," + std::to_string(a->destination().z) + "]";
}

// A car's box a little inside its body: a long bus straightening out of a turn may graze the
// car stopped behind it with a corner (a few centimetres), which is no meeting.
constexpr float kGraze = 0.1f;
game::FlatBox inner(const GameObject& car) {
  game::FlatBox b = game::footprint(car);
  b.half_length -= kGraze;
  b.half_width -= kGraze;
  return b;
}

class TrafficGiveWay : public leveltest::ShippedLevelFixture {
 public:
  // Whether a street leaves the junction that way: the mesh runs on 40 m along it.
  bool street(Flat j, Flat h) const {
    return nav->clear_fraction({j.x, 0, j.z}, {j.x + h.x * 40, 0, j.z + h.z * 40}) >= 1.0f;
  }

  // A spawner on a two-way road through the junction from each arm that has a street on
  // either side of it, turning right from the south and east arms, left from the others.
  std::vector<GameObject*> roads_through(Flat j, const std::vector<engine::Ref<GameObject>>& cars) {
    const std::pair<Flat, bool> arms[] = {
        {{0, 1}, true}, {{0, -1}, false}, {{1, 0}, false}, {{-1, 0}, true}};  // heading, right
    std::vector<GameObject*> made;
    int n = 0;
    for (auto [h_in, right] : arms) {
      if (!street(j, {-h_in.x, -h_in.z})) continue;
      const Flat turn_right = right_of(h_in), turn_left{-h_in.z, h_in.x};
      Flat h_out{};
      bool found = false;
      for (Flat h : {right ? turn_right : turn_left, h_in, right ? turn_left : turn_right})
        if (street(j, h)) {
          h_out = h, found = true;
          break;
        }
      if (!found) continue;
      const std::vector<Flat> there = lane(j, h_in, h_out);
      std::vector<Flat> back = lane(j, {-h_out.x, -h_out.z}, {-h_in.x, -h_in.z});
      const std::string name = "TestRoad" + std::to_string(n++);
      GameObject* road = rt->create_object(name);
      GameObject* other = rt->create_object(name + "Back");
      road->transform().set_position({there[0].x, 0, there[0].z});
      for (size_t k = 0; k < there.size(); ++k) {
        GameObject* cp = rt->create_object("CheckPoint" + std::to_string(k + 1), &road->transform());
        cp->transform().set_position({there[k].x, 0, there[k].z});
        // Facing along the lane, as the level's checkpoints do.
        const Flat from = there[k + 1 < there.size() ? k : k - 1];
        const Flat to = there[k + 1 < there.size() ? k + 1 : k];
        cp->transform().set_rotation(engine::Quat::look_rotation({to.x - from.x, 0, to.z - from.z}));
        // Beside it on the other side: the way back's points, from its far end.
        const Flat b = back[std::min(back.size() - 1, back.size() - 1 - std::min(k, back.size() - 1))];
        GameObject* p = rt->create_object("Point" + std::to_string(k + 1), &other->transform());
        p->transform().set_position({b.x, 0, b.z});
      }
      road->add_component<game::TwoWayRoad>()->Opposite = other;
      GameObject* spawner = rt->create_object(name + "Traffic");
      auto* s = spawner->add_component<game::Car_Instantiate>();
      s->PathParent = road;
      s->Car = cars;
      s->totalCars = 2;
      made.insert(made.end(), {road, other, spawner});
    }
    return made;
  }

};

TEST_F(TrafficGiveWay, TenMinutesThroughEveryJunctionWithoutATouchOrADeadlock) {
  store().set_int("LevelLoad", 1);
  store().set_int("SelectedVehicle", 0);
  rt->load_scene_now(1);
  frames(1);
  GameObject* junctions = rt->find_by_path("/TrafficRoads/Junctions");
  ASSERT_NE(junctions, nullptr);
  GameObject* templates = rt->find_by_path("/TrafficTemplates");
  ASSERT_NE(templates, nullptr);
  std::vector<engine::Ref<GameObject>> cars;
  for (engine::Transform* t : templates->transform().children()) cars.emplace_back(&t->game_object());
  GameObject* vehicle = game::G_manager::car.get();
  ASSERT_NE(vehicle, nullptr);
  // The level's own roads make way for the test's, which lie on the same lanes (two spawners
  // would place cars on each other), and the player, who jumps from junction to junction
  // here, does not ride away from the avenue's cars and back onto them.
  for (auto* s : rt->components<game::Car_Instantiate>()) {
    s->set_enabled(false);
    for (const auto& car : s->Instantiated_Cars)
      if (car) rt->destroy(car.get());
  }
  frames(1);

  struct Seen {
    int first_frame;
    Vec3 anchor;
    int anchored_frame;
  };
  // By object id: a car's object may be reused for a later car (the runtime's pool), which
  // is a new car with a new id.
  std::map<uint64_t, Seen> seen;
  std::set<std::pair<uint64_t, uint64_t>> placed_on_each_other;
  int frame = 0, touches = 0, stuck = 0, junctions_done = 0, most_cars = 0;

  for (engine::Transform* jt : junctions->transform().children()) {
    const Vec3 jp = jt->position();
    SCOPED_TRACE(jt->game_object().name());
    std::vector<GameObject*> made = roads_through({jp.x, jp.z}, cars);
    // On the pavement at the junction's north-east corner, out of every lane.
    vehicle->transform().set_position_and_rotation({jp.x + 9, 0.8f, jp.z + 9}, {});
    if (auto* body = vehicle->get_component<engine::Rigidbody>()) body->set_velocity({});
    ++junctions_done;
    for (int f = 0; f < static_cast<int>(kSecondsPerJunction * 60); ++f, ++frame) {
      frames(1);
      std::vector<GameObject*> now;
      for (game::NavigationScript* d : rt->components<game::NavigationScript>())
        if (!d->game_object().destroyed()) now.push_back(&d->game_object());
      most_cars = std::max(most_cars, static_cast<int>(now.size()));
      for (GameObject* c : now) {
        auto it = seen.try_emplace(c->id(), Seen{frame, c->transform().position(), frame}).first;
        Seen& s = it->second;
        if (engine::distance(c->transform().position(), s.anchor) > kMoved) {
          s.anchor = c->transform().position();
          s.anchored_frame = frame;
        } else if (frame - s.anchored_frame == static_cast<int>(kLongestWait * 60)) {
          ++stuck;
          ADD_FAILURE() << c->name() << " stood " << kLongestWait << " s at ("
                        << s.anchor.x << ", " << s.anchor.z << ")";
        }
      }
      for (size_t a = 0; a < now.size(); ++a)
        for (size_t b = a + 1; b < now.size(); ++b) {
          const uint64_t ia = now[a]->id(), ib = now[b]->id();
          const std::pair<uint64_t, uint64_t> key{std::min(ia, ib), std::max(ia, ib)};
          const bool touching = game::overlap(inner(*now[a]), inner(*now[b]));
          if (!touching) {
            placed_on_each_other.erase(key);
            continue;
          }
          const bool just_placed = seen[now[a]->id()].first_frame >= frame - kJustPlaced ||
                                   seen[now[b]->id()].first_frame >= frame - kJustPlaced;
          if (just_placed) placed_on_each_other.insert(key);
          if (placed_on_each_other.count(key)) continue;
          if (++touches <= 5)
            ADD_FAILURE() << now[a]->name() << " and " << now[b]->name() << " touch at ("
                          << now[a]->transform().position().x << ", "
                          << now[a]->transform().position().z << ") and ("
                          << now[b]->transform().position().x << ", "
                          << now[b]->transform().position().z << ") after "
                          << frame / 60.0 << " s, placed at " << seen[now[a]->id()].first_frame / 60.0
                          << " and " << seen[now[b]->id()].first_frame / 60.0 << " s" << state_of(now[a])
                          << state_of(now[b]);
        }
      // Forget the cars that went.
      for (auto it = seen.begin(); it != seen.end();)
        it = std::none_of(now.begin(), now.end(),
                          [&](const GameObject* c) { return c->id() == it->first; })
                 ? seen.erase(it)
                 : ++it;
    }
    for (GameObject* o : made) rt->destroy(o);
    for (auto* s : rt->components<game::Car_Instantiate>())
      for (const auto& car : s->Instantiated_Cars)
        if (car && engine::distance(car->transform().position(), jp) < 80) rt->destroy(car.get());
    frames(1);
  }
  EXPECT_EQ(junctions_done, 25);
  EXPECT_EQ(touches, 0) << "times two cars' boxes met";
  EXPECT_EQ(stuck, 0);
  EXPECT_GE(most_cars, 8) << "cars on the roads at once";
}

}  // namespace

namespace {

TEST_F(TrafficGiveWay, ACarWaitsForAWalkerInItsWayAndGoesOnOnceTheWayIsClear) {
  store().set_int("LevelLoad", 1);
  store().set_int("SelectedVehicle", 0);
  rt->load_scene_now(1);
  seconds(2);
  // One car on the avenue, alone in its lane.
  auto* spawner = rt->components<game::Car_Instantiate>().front();
  ASSERT_GE(spawner->Instantiated_Cars.size(), 2u);
  GameObject* car = spawner->Instantiated_Cars[1].get();
  ASSERT_NE(car, nullptr);
  for (const auto& other : spawner->Instantiated_Cars)
    if (other.get() && other.get() != car) rt->destroy(other.get());
  frames(1);
  // A straight-ahead walker from downtown, in the lane ahead of it (put back where it stands
  // every frame, as it walks on).
  auto walkers = rt->components<game::Pedestrian_movement>();
  ASSERT_FALSE(walkers.empty());
  GameObject* walker = &walkers.front()->game_object();
  const Vec3 ahead = car->transform().forward();
  const Vec3 stands = car->transform().position() + ahead * 6;
  auto* agent = car->get_component<engine::NavMeshAgent>();
  float closest = 1e9f;
  for (int i = 0; i < 6 * 60; ++i) {
    walker->transform().set_position(stands);
    frames(1);
    const game::FlatBox a = game::footprint(*car), b = game::footprint(*walker);
    closest = std::min(closest, engine::dot(walker->transform().position() -
                                                car->transform().position(), ahead) -
                                    a.half_length - b.half_length);
    ASSERT_FALSE(game::overlap(a, b)) << "the car touched the walker after " << i << " frames";
  }
  EXPECT_TRUE(agent->is_stopped) << "the car waits for the walker";
  EXPECT_GT(closest, 0.5f) << "m between the car's front and the walker";
  // The walker steps onto the pavement: the car drives on.
  const Vec3 waited_at = car->transform().position();
  walker->transform().set_position({-20, 0.2f, -10});
  seconds(3);
  EXPECT_FALSE(agent->is_stopped);
  EXPECT_GT(engine::distance(car->transform().position(), waited_at), 1.0f);
}

}  // namespace
