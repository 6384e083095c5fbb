// TurnBack zones at the two ends of a stretch keep a straight-ahead walker walking up and down
// it: each turns a walker entering it round about the vertical, and nothing else.
#include "game/traffic/turn_back.h"

#include "game/traffic/navigation_script.h"
#include "traffic_fixture.h"

namespace {

using engine::Vec3;

class TurnBackZones : public traffictest::TrafficWorld {
 protected:
  game::TurnBack* zone(const std::string& name, Vec3 at) {
    engine::GameObject* z = object(name, at);
    auto* box = z->add_component<engine::BoxCollider>();
    box->is_trigger = true;
    box->size = {1.2f, 2.0f, 1.0f};
    return z->add_component<game::TurnBack>();
  }
  // A walker: a box on a kinematic body, facing +z.
  engine::GameObject* walker(Vec3 at, bool walks) {
    engine::GameObject* w = moving_box("Walker", at, {0.5f, 1.7f, 0.4f});
    if (walks) w->add_component<game::Pedestrian_movement>();
    return w;
  }
};

TEST_F(TurnBackZones, AWalkerPacesTheStretchBetweenThem) {
  game::TurnBack* north = zone("North", {0, 1, 8});
  game::TurnBack* south = zone("South", {0, 1, 0});
  engine::GameObject* w = walker({0, 1, 2}, true);
  float lowest = 1e9f, highest = -1e9f;
  // 40 s at 0.02 s a frame: 0.015 m a frame is 0.75 m/s, four lengths of the stretch.
  for (int i = 0; i < 2000; ++i) {
    frames(1);
    lowest = std::min(lowest, w->transform().position().z);
    highest = std::max(highest, w->transform().position().z);
  }
  EXPECT_GE(north->turned(), 2);
  EXPECT_GE(south->turned(), 1);
  EXPECT_GT(lowest, -1.0f) << "walked on past the south zone";
  EXPECT_LT(highest, 9.0f) << "walked on past the north zone";
  EXPECT_GT(w->transform().up().y, 0.999f);  // turned about the vertical only
}

TEST_F(TurnBackZones, WhatDoesNotWalkStraightAheadIsLeftAlone) {
  game::TurnBack* z = zone("Zone", {0, 1, 0});
  engine::GameObject* w = walker({0, 1, 0}, false);
  frames(5);
  EXPECT_EQ(z->turned(), 0);
  EXPECT_LT(engine::angle_between(w->transform().rotation(), engine::Quat{}), 0.01f);
}

}  // namespace
