// The ride of the player's bikes on real physics, as the level builds them, in numbers: how
// quickly they pull away, how they slow off the throttle and under the brake, how tight they
// turn, and that a full lock at any speed neither rolls them over nor spins them out.
#include <cstdio>

#include "../vehicle_kit/handling.h"
#include "engine/core/input.h"
#include "kits/vehicle_kit/rolling_surface.h"
#include "level_bike.h"

namespace {

struct Garage {
  const char* name;
  float length, top_speed;
};
// The four garage vehicles, the dearer the faster.
const Garage kGarage[] = {{"Bike1", 2.0f, 90}, {"Bike2", 2.1f, 105}, {"Bike3", 2.2f, 120},
                          {"Bike4", 2.3f, 135}};

class BikeRide : public test::VehicleFixture {
 protected:
  // Far back on the ground by default, so a run to top speed stays on it.
  void ride(const Garage& g, engine::Vec3 at = {0, 0.55f, -900}) {
    b_ = test::level_bike(rt, g.length, g.top_speed, at);
    b_.car->set_driver(driver_);
    seconds(1);  // settle on the springs
  }
  test::Handling handling() { return test::Handling(*this, b_.body, *driver_); }
  test::LevelBike b_;
  std::shared_ptr<test::TestDriver> driver_ = std::make_shared<test::TestDriver>();
};

class BikeHandling : public BikeRide, public ::testing::WithParamInterface<Garage> {
 protected:
  void ride(engine::Vec3 at = {0, 0.55f, -900}) { BikeRide::ride(GetParam(), at); }
};

TEST_P(BikeHandling, PullsAwayBrisklyUpToItsTopSpeed) {
  ride();
  test::Handling h = handling();
  float to_50 = h.seconds_to(50);
  EXPECT_LE(to_50, 2.5f);
  EXPECT_GE(to_50, 1.5f);  // brisk, not a rocket
  auto [top, when] = h.top_speed(15);
  EXPECT_NEAR(top, GetParam().top_speed, 3.0f);
  EXPECT_LE(when, GetParam().top_speed / 20);  // 4.5 s for the slowest, under 7 s for the fastest
  std::printf("%s: 0-50 km/h %.2f s, 0-top %.1f km/h %.2f s\n", GetParam().name, to_50, top,
              to_50 + when);
}

TEST_P(BikeHandling, SlowsOffTheThrottleAndStopsShortUnderTheBrake) {
  ride();
  test::Handling h = handling();
  h.seconds_to(50);
  float coast = h.coast_deceleration();
  EXPECT_GE(coast, 2.0f);
  EXPECT_LE(coast, 3.0f);
  h.seconds_to(50);
  float from_50 = h.stopping_distance();
  EXPECT_LE(from_50, 12.0f);
  h.seconds_to(30);
  float from_30 = h.stopping_distance();
  EXPECT_LE(from_30, 4.5f);  // inside a parking box
  EXPECT_GT(b_.body->transform().up().y, 0.99f);  // no nose-over
  std::printf("%s: coast %.2f m/s², stop from 50 km/h %.2f m, from 30 km/h %.2f m\n",
              GetParam().name, coast, from_50, from_30);
}

TEST_P(BikeHandling, TurnsTightlyAtWalkingPace) {
  ride({0, 0.55f, 0});
  float circle = handling().turning_circle(15);
  // A U-turn across a two-lane street.
  EXPECT_GT(circle, 5.0f);
  EXPECT_LT(circle, 9.0f);
  std::printf("%s: turning circle at 15 km/h %.2f m\n", GetParam().name, circle);
}

// Nosed into a wall, the rider can still get out: at a standstill full steering turns the bike
// round on the spot, slowly, either way, and it stays upright where it stood.
TEST_P(BikeHandling, TurnsOnTheSpotAtAStandstill) {
  for (float lock : {1.0f, -1.0f}) {
    SCOPED_TRACE(lock);
    ride({0, 0.55f, lock * 50});
    engine::Vec3 stood = b_.body->transform().position();
    auto heading = [&] {
      engine::Vec3 f = b_.body->transform().forward();
      return std::atan2(f.x, f.z) * engine::kRad2Deg;
    };
    float start = heading(), turned = 0, last = start;
    driver_->set(0, lock);
    for (int i = 0; i < 120; ++i) {  // two seconds
      rt.frame();
      float now = heading();
      turned += std::remainder(now - last, 360.0f);
      last = now;
    }
    EXPECT_GT(turned * lock, 45.0f);  // round it goes, the way the bars point
    EXPECT_LT(turned * lock, 120.0f);  // at a walk, not a spin
    engine::Vec3 moved = b_.body->transform().position() - stood;
    EXPECT_LT(std::hypot(moved.x, moved.z), 1.0f);
    EXPECT_GT(b_.body->transform().up().y, 0.98f);
    driver_->set(0, 0);
    rt.destroy(b_.body);
    rt.frame();
  }
}

INSTANTIATE_TEST_SUITE_P(Garage, BikeHandling, ::testing::ValuesIn(kGarage),
                         [](const auto& info) { return std::string(info.param.name); });

// Off the road the ride is slower: a pavement's and a lawn's rolling drag hold the bike back
// more the faster it goes, so it pulls away more slowly and tops out lower; the road is as fast
// as ever.
TEST_F(BikeRide, PavementsAndLawnsAreSlowerThanTheRoad) {
  struct Surface {
    const char* name;
    float drag;  // 0: the road, no surface component
    float least_kmh, most_kmh;  // after six seconds at full throttle
  };
  engine::GameObject* ground = rt.find_by_path("/Ground");
  ASSERT_NE(ground, nullptr);
  auto* surface = ground->add_component<kits::RollingSurface>();
  for (Surface c : {Surface{"road", 0, 85, 91}, Surface{"pavement", 0.5f, 40, 55},
                    Surface{"lawn", 1.0f, 20, 30}}) {
    SCOPED_TRACE(c.name);
    surface->drag = c.drag;
    surface->set_enabled(c.drag > 0);
    ride(kGarage[0]);
    driver_->set(1);
    seconds(6);
    float reached = kmh(b_.body);
    EXPECT_GE(reached, c.least_kmh);
    EXPECT_LE(reached, c.most_kmh);
    std::printf("%s: %.0f km/h after 6 s\n", c.name, reached);
    driver_->set(0);
    rt.destroy(b_.body);
    rt.frame();
  }
}

// Full lock from a speed (0: the bike's top speed), right then left.
class BikeFullLock : public BikeRide,
                     public ::testing::WithParamInterface<std::tuple<Garage, float>> {};

TEST_P(BikeFullLock, NeitherRollsNorSpins) {
  auto [garage, speed] = GetParam();
  if (speed == 0) speed = garage.top_speed - 1.5f;
  ride(garage);
  test::Handling h = handling();
  ASSERT_LT(h.seconds_to(speed), 15.0f);
  for (float lock : {1.0f, -1.0f}) {
    float slip = h.full_lock_slip(2.5f, lock);
    EXPECT_LT(slip, 10.0f) << "lock " << lock;  // the heading follows the line: no spin
    EXPECT_GT(h.kmh(), speed * 0.7f) << "lock " << lock;
  }
  EXPECT_GT(h.lowest_up(), 0.97f);  // upright all along; only the model leans
}

INSTANTIATE_TEST_SUITE_P(GarageAndSpeed, BikeFullLock,
                         ::testing::Combine(::testing::ValuesIn(kGarage),
                                            ::testing::Values(20.0f, 50.0f, 0.0f)),
                         [](const auto& info) {
                           float kmh = std::get<1>(info.param);
                           return std::string(std::get<0>(info.param).name) + "_" +
                                  (kmh == 0 ? std::string("top") : std::to_string(int(kmh)));
                         });

// The player's keys reach the bike through the player driver, and act at once.
class BikeOnKeys : public test::VehicleFixture {};

TEST_F(BikeOnKeys, UpPullsAwayAndDownStopsAsSoonAsTheyArePressed) {
  test::LevelBike b = test::level_bike(rt);
  seconds(1);
  auto& input = rt.input();
  input.set_key(engine::Key::Up, true);
  int frames = 0;
  while (kmh(b.body) < 50 && frames < 600) rt.frame(), ++frames;
  EXPECT_LE(frames / 60.0f, 2.5f);
  EXPECT_EQ(b.car->input().throttle, 1.0f);
  input.set_key(engine::Key::Up, false);
  // Keys are latched after a frame's physics steps: the steps of the frame after next see it.
  seconds(3 / 60.0);
  EXPECT_EQ(b.car->throttle(), 0.0f);  // let go means let go, with no easing off
  input.set_key(engine::Key::Down, true);
  engine::Vec3 from = b.body->transform().position();
  frames = 0;
  while (kmh(b.body) > 0.3f && frames < 600) rt.frame(), ++frames;
  EXPECT_LE(distance(b.body->transform().position(), from), 12.0f);
  input.set_key(engine::Key::Down, false);
  input.set_key(engine::Key::Right, true);
  seconds(0.5);
  EXPECT_GT(b.car->input().steer, 0.9f);  // the steering axis still eases toward the key
  EXPECT_GT(b.car->steer(), 0.0f);
}

}  // namespace
