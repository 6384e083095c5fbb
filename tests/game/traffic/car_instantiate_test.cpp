// The traffic spawner: placement on the road's candidates, the school bus and "Charye" rules,
// removal at 60 and freeing at 70 from the player, and the routes the cars get.
#include "game/traffic/car_instantiate.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "game/traffic/navigation_script.h"
#include "game/traffic/two_way_road.h"
#include "traffic_fixture.h"

namespace traffictest {
namespace {

using engine::GameObject;
using engine::Vec3;
using game::Car_Instantiate;
using game::NavigationScript;

class Spawner : public TrafficWorld {
 protected:
  // A road of `count` checkpoints (index 0 is the road parent at the origin): checkpoint i at
  // (0, height, i) for i from 1. Templates live under an inactive holder, as in the level.
  void make(int count, float height = -2, std::vector<std::string> templates = {"Car"},
            std::vector<int> charye = {}) {
    road = object("Road");
    for (int i = 1; i < count; ++i) {
      GameObject* cp = object("CP" + std::to_string(i), {0, height, static_cast<float>(i)}, road);
      for (int c : charye)
        if (c == i) cp->set_tag("Charye");
    }
    holder = object("Templates");
    holder->set_active(false);
    player = object("Player", {0, -2, 25});
    player->set_tag("Player");
    GameObject* spawner = object("Traffic");
    s = spawner->add_component<Car_Instantiate>();
    s->PathParent = road;
    s->Car.clear();
    for (const std::string& name : templates) {
      GameObject* t = object(name, {}, holder);
      t->set_tag("Traffic_Car");
      t->add_component<NavigationScript>();
      object("RayCast_Point", {0, 0.6f, 2}, t);
      s->Car.emplace_back(t);
    }
  }
  // The spawn index of each placed car that still exists, in placing order.
  std::vector<int> spawned() const {
    std::vector<int> out;
    for (const auto& car : s->Instantiated_Cars)
      if (car) out.push_back(static_cast<int>(car->transform().position().z + 0.5f));
    return out;
  }
  std::vector<int> route_of(size_t car) const {
    std::vector<int> out;
    auto* nav = s->Instantiated_Cars.at(car)->get_component<NavigationScript>();
    for (const auto& cp : nav->checkPoints)
      out.push_back(cp.get() == road ? 0 : static_cast<int>(cp->transform().position().z + 0.5f));
    return out;
  }
  static std::vector<int> run(int from, int to) {  // from..to inclusive, either way
    std::vector<int> out;
    for (int i = from;; i += from <= to ? 1 : -1) {
      out.push_back(i);
      if (i == to) break;
    }
    return out;
  }
  GameObject *road = nullptr, *holder = nullptr, *player = nullptr;
  Car_Instantiate* s = nullptr;
};

TEST_F(Spawner, FirstFramePlacesEightCarsOnEveryFourthCheckpointFrom12) {
  make(45);
  frames(1);
  ASSERT_EQ(s->checkPoints.size(), 45u);
  EXPECT_EQ(s->checkPoints[0].get(), road);
  EXPECT_EQ(spawned(), (std::vector<int>{12, 16, 20, 24, 28, 32, 36, 40}));
  EXPECT_EQ(s->Instantiated_Cars.size(), 8u);
  frames(5);
  EXPECT_EQ(rt.find_objects_of_type<NavigationScript>().size(), 8u) << "no more while 8 count";
  // Placed at the checkpoint, 2 above it, active (the template's holder is not).
  GameObject* car = s->Instantiated_Cars[0].get();
  EXPECT_TRUE(car->active_in_hierarchy());
  EXPECT_TRUE(near(car->transform().position(), {0, 0, 12}));
}

TEST_F(Spawner, TotalCarsCapsTheTraffic) {
  make(45);
  s->totalCars = 3;
  frames(2);
  EXPECT_EQ(spawned(), (std::vector<int>{12, 16, 20}));
}

TEST_F(Spawner, AnUntakenCharyeCandidateEndsTheSearchEveryFrame) {
  make(45, -2, {"Car"}, {20});
  for (int f = 0; f < 3; ++f) {
    frames(1);
    EXPECT_EQ(spawned(), (std::vector<int>{12, 16}));
  }
}

TEST_F(Spawner, ASchoolBusIsNeverPlacedOnARaisedCheckpoint) {
  struct Case {
    float height;
    size_t cars;
  };
  for (Case c : {Case{1.0f, 8}, Case{1.01f, 0}}) {
    SCOPED_TRACE(c.height);
    make(45, c.height, {"SchoolBus"});
    frames(2);
    EXPECT_EQ(s->Instantiated_Cars.size(), c.cars);
    for (auto& car : s->Instantiated_Cars)
      if (car) rt.destroy_immediate(car.get());
    for (GameObject* o : {road, holder, player, &s->game_object()}) rt.destroy_immediate(o);
  }
}

TEST_F(Spawner, CarsGoAtSixtyFromThePlayerAndCheckpointsAreFreedBeyondSeventy) {
  make(41);  // candidates 12 ... 40, no more
  frames(1);
  ASSERT_EQ(s->Instantiated_Cars.size(), 8u);
  // The car on checkpoint 12 stands at (0, 0, 12); checkpoint 12 at (0, -2, 12).
  struct Case {
    Vec3 player;
    bool car_stays;
  };
  for (Case c : {Case{{0, 0, 71.9f}, true}, Case{{0, 0, 72}, false}}) {
    player->transform().set_position(c.player);
    frames(2);  // a destroyed car is gone at the end of its frame
    std::vector<int> now = spawned();
    EXPECT_EQ(std::count(now.begin(), now.end(), 12), c.car_stays ? 1 : 0) << c.player.z;
  }
  // Checkpoint 12 (0, -2, 12) exactly 70 from the player stays taken; a bit more frees it, and
  // the next frame places a car there again (8 are no longer counted).
  player->transform().set_position({0, -2, 82});
  frames(2);
  std::vector<int> now = spawned();
  EXPECT_EQ(std::count(now.begin(), now.end(), 12), 0);
  player->transform().set_position({0, -2, 82.01f});
  frames(2);  // freed at the end of the first frame, taken again in the second
  now = spawned();
  EXPECT_EQ(std::count(now.begin(), now.end(), 12), 1);
}

// The spawner keeps its checkpoints' positions between frames: a checkpoint moved by code,
// whether itself, with its road or under another parent, is freed by where it stands now.
class SpawnerWithAMovedCheckpoint : public Spawner, public ::testing::WithParamInterface<int> {};

TEST_P(SpawnerWithAMovedCheckpoint, IsFreedWhereItNowStands) {
  make(41);  // cars on candidates 12 ... 40
  frames(1);
  // The car on 12 (at z 12) goes at 60 from the player; its checkpoint, 62 away, stays taken.
  player->transform().set_position({0, -2, 74});
  frames(2);
  ASSERT_EQ(spawned(), (std::vector<int>{16, 20, 24, 28, 32, 36, 40}));
  frames(2);
  ASSERT_EQ(spawned().size(), 7u) << "12 is still taken";
  // Checkpoint 12 moves 10 back (to z 2, 72 from the player): freed, and taken again there.
  GameObject* cp = &road->transform().find("CP12")->game_object();
  switch (GetParam()) {
    case 0:
      cp->transform().set_position({0, -2, 2});
      break;
    case 1:
      road->transform().set_position({0, 0, -10});
      break;
    case 2: {
      GameObject* far = object("Elsewhere", {0, 0, -10});
      cp->transform().set_parent(&far->transform(), false);
      break;
    }
  }
  frames(2);
  std::vector<int> now = spawned();
  ASSERT_EQ(now.size(), 8u);
  EXPECT_EQ(now.back(), 2);
}

INSTANTIATE_TEST_SUITE_P(ItselfItsRoadOrANewParent, SpawnerWithAMovedCheckpoint,
                         ::testing::Values(0, 1, 2));

TEST_F(Spawner, CarsDestroyedElsewhereLeaveTheListButStayCounted) {
  make(45);
  frames(1);
  rt.destroy_immediate(s->Instantiated_Cars[0].get());
  frames(2);
  EXPECT_EQ(s->Instantiated_Cars.size(), 7u);
  EXPECT_EQ(rt.find_objects_of_type<NavigationScript>().size(), 7u) << "still counted: no new car";
}

TEST_F(Spawner, RoutesFromTheSpawnPoint) {
  struct Case {
    const char* name;
    int count;
    std::vector<int> charye;
    size_t car;  // which placed car to look at
    std::vector<int> route;
  };
  const std::vector<Case> cases = {
      {"31 ahead, no tag in reach", 80, {}, 0, run(12, 42)},
      {"up to two before the tagged one (16)", 80, {29}, 0, run(12, 27)},
      {"exactly 15 stays 15", 80, {28}, 0, run(12, 26)},
      {"12 ahead is too few: 11 back", 80, {25}, 0, run(12, 2)},
      {"the look-ahead past the last checkpoint", 43, {}, 0, run(12, 42)},
      {"near the end of the road: 31 back", 50, {}, 5, run(32, 2)},
      {"near the end below 30: none", 42, {}, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    make(c.count, -2, {"Car"}, c.charye);
    player->transform().set_position({0, -2, 30});
    frames(1);
    ASSERT_GT(s->Instantiated_Cars.size(), c.car);
    EXPECT_EQ(route_of(c.car), c.route);
    for (auto& car : s->Instantiated_Cars)
      if (car) rt.destroy_immediate(car.get());
    for (GameObject* o : {road, holder, player, &s->game_object()}) rt.destroy_immediate(o);
  }
}

TEST_F(Spawner, ACopyOfATemplateWithoutADriverIsGivenOne) {
  make(45);
  for (auto& t : s->Car) rt.destroy_immediate(t->get_component<NavigationScript>());
  frames(1);
  ASSERT_EQ(s->Instantiated_Cars.size(), 8u);
  EXPECT_EQ(route_of(0), run(12, 42));
  EXPECT_EQ(rt.find_objects_of_type<NavigationScript>(true).size(), 8u)
      << "the templates have none";
}

TEST_F(Spawner, WithoutAPlayerThereIsNoTraffic) {
  make(45);
  player->set_tag("Untagged");
  frames(3);
  EXPECT_TRUE(s->Instantiated_Cars.empty());
  EXPECT_EQ(
      log_count("Car_Instantiate on /Traffic: no active object tagged \"Player\"; no traffic"), 1);
}

TEST_F(Spawner, AnEmptyTemplateSlotPlacesNothingAndSaysSoOnce) {
  make(45);
  s->Car = {nullptr};
  frames(3);
  EXPECT_TRUE(s->Instantiated_Cars.empty());
  EXPECT_EQ(log_count("Car_Instantiate on /Traffic: car template 0 is empty; no car placed"), 1);
}

TEST_F(Spawner, ACheckpointDestroyedBetweenTwoPlacementsNoLongerEndsARoute) {
  // The spawner reads its checkpoints once a frame; one destroyed in between must count as
  // gone at once, as it would through its reference: tagged "Charye" at 29, it ends the
  // second car's route (16: short, so backward) but no longer the third's (20: 31 ahead).
  make(80, -2, {"Car"}, {29});
  s->totalCars = 1;
  frames(1);
  ASSERT_EQ(spawned(), (std::vector<int>{12}));
  s->totalCars = 2;
  s->Genrate_Cars();
  ASSERT_EQ(route_of(1), run(16, 6));
  rt.destroy_immediate(s->checkPoints[29].get());
  s->totalCars = 3;
  s->Genrate_Cars();
  ASSERT_EQ(s->Instantiated_Cars.size(), 3u);
  const auto& route = s->Instantiated_Cars[2]->get_component<NavigationScript>()->checkPoints;
  ASSERT_EQ(route.size(), 31u);
  for (size_t k = 0; k < route.size(); ++k) {
    SCOPED_TRACE(k);
    if (k == 9) {
      EXPECT_FALSE(route[k]) << "the destroyed checkpoint";
    } else {
      ASSERT_TRUE(route[k]);
      EXPECT_EQ(static_cast<int>(route[k]->transform().position().z + 0.5f), 20 + static_cast<int>(k));
    }
  }
}

TEST_F(Spawner, OnATwoWayRoadEachCarDrivesBackOnTheOtherSide) {
  // The other lane at x = -8: point k beside checkpoint k. A car's way back is the point over
  // there three checkpoints on from beside each entry (the last one at the road's end).
  make(50);
  GameObject* other = object("OtherLane", {-8, -2, 0});
  for (int i = 1; i < 50; ++i) object("P" + std::to_string(i), {-8, -2, static_cast<float>(i)}, other);
  road->add_component<game::TwoWayRoad>()->Opposite = other;
  frames(1);
  ASSERT_GE(s->Instantiated_Cars.size(), 5u);
  struct Case {
    size_t car;
    int first, last;  // the route's first and last entries
  };
  for (const Case& c : {Case{0, 12, 42}, Case{4, 28, 58}}) {
    SCOPED_TRACE(c.car);
    auto* nav = s->Instantiated_Cars[c.car]->get_component<NavigationScript>();
    ASSERT_EQ(nav->returnPoints.size(), nav->checkPoints.size());
    for (size_t k = 0; k < nav->checkPoints.size(); ++k) {
      const int entry = static_cast<int>(nav->checkPoints[k]->transform().position().z + 0.5f);
      ASSERT_TRUE(nav->returnPoints[k]);
      const Vec3 back = nav->returnPoints[k]->transform().position();
      EXPECT_EQ(back.x, -8);
      EXPECT_EQ(static_cast<int>(back.z + 0.5f), std::min(entry + 3, 49)) << "entry " << entry;
    }
  }
  // A one-way road's cars have none.
  GameObject* plain = object("Plain");
  for (int i = 1; i < 50; ++i) object("Q" + std::to_string(i), {20, -2, static_cast<float>(i)}, plain);
  auto* one_way = object("OneWayTraffic")->add_component<Car_Instantiate>();
  one_way->PathParent = plain;
  one_way->Car = s->Car;
  one_way->totalCars = 1;
  frames(1);
  ASSERT_EQ(one_way->Instantiated_Cars.size(), 1u);
  EXPECT_TRUE(one_way->Instantiated_Cars[0]->get_component<NavigationScript>()->returnPoints.empty());
}

// Cars come from the runtime's pool, made when the spawner starts: a minute of cars placed
// and removed again (the player coming and going) makes no new one, and every car placed is a
// whole new copy (its route, its driver, counted as the others).
TEST_F(Spawner, AMinuteOfTrafficMakesNoNewCars) {
  make(80, -2, {"Car", "Bus"});  // long enough for every car's route to run 31 ahead
  frames(1);
  ASSERT_EQ(s->Instantiated_Cars.size(), 8u);
  const engine::ObjectPool& pool = rt.pool();
  EXPECT_EQ(pool.misses(), 0u);
  EXPECT_EQ(pool.ready_count(), 2u * 2u * 8u - 8u)
      << "twice 8 of each template (those removed in a frame are there until its end), 8 placed";
  int placements = 0;
  for (int f = 0; f < 60 * 50; ++f) {
    // Every half second the player leaves (the cars go at 60, the checkpoints are freed
    // beyond 70, and the cars placed again go in the next frame) or comes back.
    const bool away = (f / 25) % 2 == 1;
    player->transform().set_position({0, -2, away ? 120.0f : 25.0f});
    const uint64_t next_id = rt.next_object_id();
    frames(1);
    if (rt.next_object_id() != next_id) ++placements;
  }
  EXPECT_GT(placements, 50) << "the player's coming and going placed cars again and again";
  EXPECT_GT(pool.reuses(), 8u * 50u);
  EXPECT_EQ(pool.misses(), 0u) << "no car made while the level plays";
  // The cars placed in the last frame are whole new copies: each has one driver, with the
  // route from its own checkpoint (a driver kept from a last life would hold two routes).
  uint64_t placed_from = rt.next_object_id();
  for (int f = 0; f < 50 && rt.next_object_id() == placed_from; ++f) {
    placed_from = rt.next_object_id();
    frames(1);
  }
  EXPECT_LE(rt.find_objects_of_type<NavigationScript>().size(), 8u);
  int checked = 0;
  for (size_t k = 0; k < s->Instantiated_Cars.size(); ++k) {
    GameObject* car = s->Instantiated_Cars[k].get();
    if (!car || car->id() < placed_from) continue;
    SCOPED_TRACE(k);
    ++checked;
    EXPECT_TRUE(car->active_in_hierarchy());
    EXPECT_EQ(car->get_components<NavigationScript>().size(), 1u);
    const int at = static_cast<int>(car->transform().position().z + 0.5f);
    ASSERT_LE(at + 30, 79);
    EXPECT_EQ(route_of(k), run(at, at + 30));
  }
  EXPECT_GT(checked, 0);
}

}  // namespace
}  // namespace traffictest
