// A layout's start point carries the vehicles and cameras, placed as at the city's origin, to
// where that level starts, keeping each one's pose relative to the start.
#include "game/level/player_start.h"

#include <gmock/gmock.h>

#include "level_fixture.h"

namespace {

using engine::Quat;
using engine::Vec3;

class PlayerStartTest : public leveltest::LevelFixture {
 public:
  engine::GameObject* layout = nullptr;
  engine::GameObject* bike = nullptr;
  engine::GameObject* camera = nullptr;
  game::PlayerStart* start = nullptr;

  void build(Vec3 at, float heading) {
    bike = rt->create_object("Bike1");
    bike->transform().set_position({0, 0.55f, 0});
    bike->set_active(false);  // as the level scene has them until start-up picks one
    camera = rt->create_object("Vkit_Camera");
    camera->transform().set_position_and_rotation({0, 2.4f, -4.5f}, Quat::euler(12, 0, 0));
    layout = rt->create_object("Level3");
    layout->set_active(false);
    engine::GameObject* point = rt->create_object("PlayerStart", &layout->transform());
    point->transform().set_position_and_rotation(at, Quat::euler(0, heading, 0));
    start = point->add_component<game::PlayerStart>();
    start->carried = {bike, camera};
  }
};

void expect_near(Vec3 a, Vec3 b) {
  EXPECT_NEAR(a.x, b.x, 1e-4f);
  EXPECT_NEAR(a.y, b.y, 1e-4f);
  EXPECT_NEAR(a.z, b.z, 1e-4f);
}

TEST_F(PlayerStartTest, ShowingTheLayoutCarriesEachObjectToTheStart) {
  struct Case {
    Vec3 at;
    float heading;
    Vec3 bike, camera, camera_forward;  // the camera's forward ignoring its pitch
  };
  const Case cases[] = {
      {{0, 0, 0}, 0, {0, 0.55f, 0}, {0, 2.4f, -4.5f}, {0, 0, 1}},
      {{3, 0, -20}, 90, {3, 0.55f, -20}, {-1.5f, 2.4f, -20}, {1, 0, 0}},
      {{-53, 0, 250}, 180, {-53, 0.55f, 250}, {-53, 2.4f, 254.5f}, {0, 0, -1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.heading);
    build(c.at, c.heading);
    layout->set_active(true);
    expect_near(bike->transform().position(), c.bike);
    expect_near(camera->transform().position(), c.camera);
    Vec3 f = camera->transform().rotation() * Vec3::forward();
    f.y = 0;
    expect_near(normalize(f), c.camera_forward);
    // The bike keeps its own settings: still inactive, to be chosen at start-up.
    EXPECT_FALSE(bike->active_self());
    rt->destroy_immediate(layout);
    rt->destroy_immediate(bike);
    rt->destroy_immediate(camera);
  }
}

TEST_F(PlayerStartTest, CarriesOnceWhenTheLayoutIsShownAgain) {
  build({10, 0, 10}, 90);
  layout->set_active(true);
  layout->set_active(false);
  layout->set_active(true);
  expect_near(bike->transform().position(), {10, 0.55f, 10});
}

TEST_F(PlayerStartTest, AnEmptySlotIsSkipped) {
  build({10, 0, 10}, 0);
  start->carried = {nullptr, bike};
  layout->set_active(true);
  expect_near(bike->transform().position(), {10, 0.55f, 10});
}

}  // namespace
