// The route guide: the geometry of its way (corners swung into the street, where the vehicle is
// along it, the point the pointer aims at), what it shows in a small yard with a wall over a
// real navigation mesh (the objective, the bearing, the distance, re-planning), what the HUD
// draws of it, and the corner map's picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/core/runtime.h"
#include "engine/nav/nav_system.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/ui/ui.h"
#include "game/level/corner_map.h"
#include "game/level/g_manager.h"
#include "game/level/guide_hud.h"
#include "game/level/guide_route.h"
#include "game/level/map_picture.h"
#include "game/level/objective_triggers.h"
#include "game/level/route_guide.h"
#include "level_fixture.h"

namespace {

using engine::Vec2;
using engine::Vec3;

// --- the way's geometry ------------------------------------------------------------------------

// A right turn from a street running north into one running east, each 22 m from building line
// to building line (a 12 m road and its pavements), meeting at the origin. The building on the
// inside of the turn stands at x > 11, z < -11.
struct Corner {
  struct Box {
    float x0, x1, z0, z1;
    bool inside(Vec3 p) const { return p.x >= x0 && p.x <= x1 && p.z >= z0 && p.z <= z1; }
    float room(Vec3 p) const {
      return inside(p) ? std::min({p.x - x0, x1 - p.x, p.z - z0, z1 - p.z}) : 0.0f;
    }
  };
  Box north{-11, 11, -120, 11}, east{-11, 120, -11, 11};
  bool on(Vec3 p) const { return north.inside(p) || east.inside(p); }
  float room(Vec3 p) const { return std::max(north.room(p), east.room(p)); }
  bool clear(Vec3 a, Vec3 b) const {
    const int steps = static_cast<int>(engine::distance(a, b) / 0.25f) + 1;
    for (int i = 0; i <= steps; ++i)
      if (!on(a + (b - a) * (static_cast<float>(i) / steps))) return false;
    return true;
  }
  std::vector<Vec3> swung(std::vector<Vec3> way, game::CornerSwing how = {}) const {
    return game::swing_corners_wide(
        std::move(way), how, [this](Vec3 a, Vec3 b) { return clear(a, b); },
        [this](Vec3 p) { return room(p); });
  }
};

TEST(GuideRoute, CornersHuggingTheBuildingMoveOutIntoTheStreet) {
  const Corner c;
  // As the mesh's shortest way goes: from the lane, to half a metre off the building's corner,
  // to the lane beyond.
  const std::vector<Vec3> hugging{{3, 0, -80}, {10.5f, 0, -10.5f}, {80, 0, -3}};
  const std::vector<Vec3> way = c.swung(hugging);
  ASSERT_EQ(way.size(), 3u);
  EXPECT_EQ(way.front(), hugging.front());
  EXPECT_EQ(way.back(), hugging.back());
  EXPECT_GE(c.room(way[1]), 8.0f) << "out in the road, not on the corner's pavement";
  EXPECT_LE(engine::distance(way[1], hugging[1]), 12.0f);
  EXPECT_TRUE(c.clear(way[0], way[1]));
  EXPECT_TRUE(c.clear(way[1], way[2]));
  // It moved no further than it had to: a little less would not be enough room.
  EXPECT_LT(c.room(way[1] + engine::normalize(hugging[1] - way[1]) * 0.6f), 8.0f);
}

TEST(GuideRoute, OfTwoCornersAtOneTurnTheOneLeftHuggingTheWallIsDropped) {
  const Corner c;
  // The mesh's way turning at the kerb's corner and again at the wall's.
  const std::vector<Vec3> way = c.swung({{3, 0, -80}, {10.5f, 0, -12.5f}, {12.5f, 0, -10.5f},
                                         {80, 0, -3}});
  ASSERT_EQ(way.size(), 3u);
  EXPECT_GE(c.room(way[1]), 8.0f);
  EXPECT_TRUE(c.clear(way[0], way[1]));
  EXPECT_TRUE(c.clear(way[1], way[2]));
}

TEST(GuideRoute, SwingsStopWhereTheStreetEndsOrTheWayIsStraight) {
  const Corner c;
  struct Case {
    const char* what;
    std::vector<Vec3> way;
    game::CornerSwing how;
    bool moves;
  };
  game::CornerSwing narrow;
  narrow.swing = 2.0f;
  const Case cases[] = {
      {"a straight way", {{3, 0, -80}, {3, 0, -40}, {3, 0, -5}}, {}, false},
      {"no corner between two points", {{3, 0, -80}, {80, 0, -3}}, {}, false},
      {"a corner already in the road", {{3, 0, -80}, {3, 0, -3}, {80, 0, -3}}, {}, false},
      {"a short swing moves what it can", {{3, 0, -80}, {10.5f, 0, -10.5f}, {80, 0, -3}}, narrow,
       true},
  };
  for (const Case& k : cases) {
    const std::vector<Vec3> way = c.swung(k.way, k.how);
    ASSERT_EQ(way.size(), k.way.size()) << k.what;
    bool moved = false;
    for (size_t i = 0; i < way.size(); ++i) {
      if (way[i] != k.way[i]) moved = true;
      EXPECT_LE(engine::distance(way[i], k.way[i]), k.how.swing + 1e-3f) << k.what;
    }
    EXPECT_EQ(moved, k.moves) << k.what;
    for (size_t i = 0; i + 1 < way.size(); ++i)
      if (k.moves) EXPECT_TRUE(c.clear(way[i], way[i + 1])) << k.what;
  }
}

TEST(GuideRoute, PlaceAlongTheWayAndThePointAhead) {
  const game::GuideRoute route({{0, 0, 0}, {0, 0, 10}, {10, 0, 10}});
  EXPECT_FLOAT_EQ(route.length(), 20.0f);
  struct Case {
    Vec3 at;
    size_t segment;
    float along, off;
    float ahead;
    Vec3 aimed;
  };
  const Case cases[] = {
      {{1, 0, 5}, 0, 5, 1, 3, {0, 0, 8}},           // beside the first leg
      {{1, 0, 5}, 0, 5, 1, 8, {3, 0, 10}},          // round the corner
      {{4, 0, 12}, 1, 14, 2, 30, {10, 0, 10}},      // past the end: the end
      {{-3, 0, -4}, 0, 0, 5, 2, {0, 0, 2}},         // behind the start
      {{0, 5, 10}, 0, 10, 0, 0, {0, 0, 10}},        // heights are not measured
  };
  for (const Case& c : cases) {
    const game::RoutePlace p = route.locate(c.at);
    EXPECT_EQ(p.segment, c.segment) << c.at.x << "," << c.at.z;
    EXPECT_NEAR(p.along, c.along, 1e-4f);
    EXPECT_NEAR(p.off, c.off, 1e-4f);
    const Vec3 a = route.ahead(p, c.ahead);
    EXPECT_NEAR(a.x, c.aimed.x, 1e-4f);
    EXPECT_NEAR(a.z, c.aimed.z, 1e-4f);
  }
}

TEST(GuideRoute, BearingIsPositiveToTheRight) {
  struct Case {
    Vec3 forward, to;
    float degrees;
  };
  const Case cases[] = {
      {{0, 0, 1}, {0, 0, 5}, 0},       {{0, 0, 1}, {5, 0, 0}, 90},
      {{0, 0, 1}, {-5, 0, 0}, -90},    {{0, 0, 1}, {5, 0, 5}, 45},
      {{1, 0, 0}, {0, 0, -3}, 90},     {{0, 0, 1}, {0, 2, 0}, 0},  // straight up: no direction
      {{0, 0, 1}, {-0.01f, 0, -5}, -179.885f},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(game::bearing_degrees(c.forward, c.to), c.degrees, 0.01f)
        << c.to.x << "," << c.to.z;
}

// --- the corner map's picture ------------------------------------------------------------------

// The picture holds bytes: a colour within half a step of 1/255.
bool same_colour(engine::Color c, game::MapGround ground) {
  const engine::Color want = game::map_colour(ground);
  const float step = 0.6f / 255.0f;
  return std::fabs(c.r - want.r) < step && std::fabs(c.g - want.g) < step &&
         std::fabs(c.b - want.b) < step && c.a == 1.0f;
}

game::MapShape square(game::MapGround ground, float top, float x0, float z0, float x1, float z1) {
  game::MapShape s;
  s.ground = ground;
  s.top = top;
  s.triangles = {{x0, z0}, {x1, z0}, {x1, z1}, {x0, z0}, {x1, z1}, {x0, z1}};
  return s;
}

TEST(MapPicture, WhatStandsHigherCoversTheGroundAndHazardsCoverAll) {
  using G = game::MapGround;
  // Given highest first: the painting sorts by height, whatever the order.
  std::vector<game::MapShape> shapes = {
      square(G::Hazard, -1, 42, 42, 48, 48),       // roadworks in the road
      square(G::Building, 20, 10, 10, 30, 30),     // a building on the block's slab
      square(G::Pavement, 0.15f, 5, 5, 35, 35),    // the block's slab
      square(G::Water, -0.7f, 60, 0, 100, 100),    // the river
      square(G::Road, 0, 70, 40, 80, 60),          // a bridge deck over it
      square(G::Road, 0, 0, 0, 60, 100),           // the ground at street level
  };
  const game::MapPicture pic = game::paint_map(shapes, 1.0f, 2048);
  ASSERT_FALSE(pic.empty());
  EXPECT_EQ(pic.width, 100);
  EXPECT_EQ(pic.height, 100);
  EXPECT_EQ(pic.origin, (Vec2{0, 0}));
  struct Case {
    const char* what;
    Vec3 at;
    G ground;
  };
  const Case cases[] = {
      {"the road", {2, 0, 50}, G::Road},        {"the pavement", {7, 0, 7}, G::Pavement},
      {"the building", {20, 0, 20}, G::Building}, {"the river", {90, 0, 10}, G::Water},
      {"the bridge", {75, 0, 50}, G::Road},      {"the roadworks", {45, 0, 45}, G::Hazard},
  };
  for (const Case& c : cases) EXPECT_TRUE(same_colour(pic.colour_at(c.at), c.ground)) << c.what;
  // North is up: a point further north lies higher in the picture.
  EXPECT_GT(pic.place({0, 0, 80}).y, pic.place({0, 0, 20}).y);
}

TEST(MapPicture, SolidsByHeightAndABigWorldIsDrawnCoarser) {
  struct Case {
    float bottom, top;
    std::optional<game::MapGround> ground;
  };
  using G = game::MapGround;
  const Case cases[] = {
      {-4, 0, G::Road},         {-0.9f, 0, G::Road},     {0, 0.15f, G::Pavement},
      {0.15f, 30, G::Building}, {0, 1.1f, G::Building},  {6, 7, std::nullopt},  // a tunnel's roof
  };
  for (const Case& c : cases) EXPECT_EQ(game::ground_of_solid(c.bottom, c.top), c.ground);

  const game::MapPicture big =
      game::paint_map({square(G::Road, 0, -5000, -5000, 5000, 5000)}, 1.0f, 500);
  EXPECT_EQ(big.width, 500);
  EXPECT_EQ(big.height, 500);
  EXPECT_FLOAT_EQ(big.metres_per_pixel, 20.0f);
  EXPECT_TRUE(game::paint_map({}, 1.0f, 500).empty());
}

// a - b in degrees, within -180...180.
float turn_difference(float a, float b) {
  float d = std::fmod(a - b, 360.0f);
  if (d > 180) d -= 360;
  if (d < -180) d += 360;
  return d;
}

// --- the guide in a small yard -----------------------------------------------------------------

// A 60 x 60 m yard with a 30 m wall across its middle (x from -30 to 0 at z = 0): the vehicle
// starts south of the wall's west end, the finish lies north of it, so the way goes round the
// wall's east end.
class GuideInAYard : public leveltest::LevelFixture {
 protected:
  GuideInAYard() : nav(*rt) {
    rt->add_system(&nav);
    box("Ground", {0, -0.5f, 0}, {60, 1, 60});
    box("Wall", {-15, 1, 0}, {30, 2, 1});
    car = rt->create_object("Vehicle");
    car->set_tag("Player");
    car->transform().set_position({-15, 0.5f, -10});
    car->add_component<engine::Rigidbody>()->is_kinematic = true;
    game::G_manager::car = car;
    finish = rt->create_object("Finish");
    finish->transform().set_position({-15, 1, 15});
    auto* zone = finish->add_component<engine::BoxCollider>();
    zone->is_trigger = true;
    zone->size = {6, 2, 2};
    finish->add_component<game::LevelFinish>();
    engine::GameObject* g = rt->create_object("Guide");
    guide = g->add_component<game::RouteGuide>();
  }
  ~GuideInAYard() override {
    game::G_manager::car = nullptr;
    rt->remove_system(&nav);
  }
  void box(const char* name, Vec3 at, Vec3 size) {
    engine::GameObject* o = rt->create_object(name);
    o->transform().set_position(at);
    o->add_component<engine::BoxCollider>()->size = size;
  }

  engine::NavSystem nav;
  engine::GameObject* car = nullptr;
  engine::GameObject* finish = nullptr;
  game::RouteGuide* guide = nullptr;
};

TEST_F(GuideInAYard, ItShowsTheObjectiveTheWayRoundTheWallAndTheDistanceLeft) {
  frames(2);
  EXPECT_EQ(guide->objective, game::kRideToFinish);
  EXPECT_EQ(guide->plans(), 1);
  // Facing north, straight at the wall: the way goes round its east end, to the right.
  EXPECT_GT(guide->bearing, 20.0f);
  EXPECT_LT(guide->bearing, 90.0f);
  // Round the wall's end (out into the open, as the corner swings) is much longer than the
  // straight 25 m.
  const float first = guide->distance;
  EXPECT_GT(first, 40.0f);
  EXPECT_LT(first, 70.0f);
  // Riding along the way, the distance falls by what was ridden.
  const game::RoutePlace start = guide->route().locate(car->transform().position());
  car->transform().set_position(guide->route().ahead(start, 10) + Vec3{0, 0.5f, 0});
  frames(1);
  EXPECT_NEAR(guide->distance, first - 10, 0.5f);
  EXPECT_EQ(guide->plans(), 1) << "still on the way: no new plan";
  // Turned round, the pointer points back.
  car->transform().set_rotation(engine::Quat::euler(0, 180, 0));
  frames(1);
  EXPECT_GT(std::fabs(guide->bearing), 90.0f);
}

TEST_F(GuideInAYard, LeavingTheWayPlansAgainAFewTimesASecondAtMost) {
  frames(2);
  ASSERT_EQ(guide->plans(), 1);
  // Far off the way, each frame: planned again, but not more than four times a second.
  for (int i = 0; i < 60; ++i) {
    car->transform().set_position({i % 2 ? 25.0f : -25.0f, 0.5f, -25});
    frames(1);
  }
  EXPECT_GE(guide->plans(), 4);
  EXPECT_LE(guide->plans(), 6);
  // The finish moving is planned for at once.
  const int before = guide->plans();
  finish->transform().set_position({20, 1, 20});
  frames(1);
  EXPECT_EQ(guide->plans(), before + 1);
  EXPECT_NEAR(guide->route().end().x, 20.0f, 1e-3f);
}

TEST_F(GuideInAYard, NoVehicleOrNoObjectiveShowsNothing) {
  frames(2);
  ASSERT_FALSE(guide->objective.empty());
  finish->set_active(false);
  frames(1);
  EXPECT_TRUE(guide->objective.empty());
  EXPECT_EQ(guide->distance, 0.0f);
  finish->set_active(true);
  car->set_active(false);
  frames(1);
  EXPECT_TRUE(guide->objective.empty());
}

TEST_F(GuideInAYard, TheHudTurnsThePointerWritesTheDistanceAndAnnouncesEachObjective) {
  engine::GameObject* hud = rt->create_object("Hud");
  auto* h = hud->add_component<game::GuideHud>();
  engine::GameObject* readout = rt->create_object("Readout", &hud->transform());
  engine::GameObject* pointer = rt->create_object("Pointer", &readout->transform());
  auto* distance = rt->create_object("Distance", &readout->transform())->add_component<engine::Text>();
  auto* line = rt->create_object("Line", &readout->transform())->add_component<engine::Text>();
  engine::GameObject* banner = rt->create_object("Banner", &hud->transform());
  auto* banner_text = banner->add_component<engine::Text>();
  h->guide = guide;
  h->readout = readout;
  h->pointer = pointer;
  h->distanceText = distance;
  h->objectiveText = line;
  h->banner = banner;
  h->bannerText = banner_text;
  h->bannerSeconds = 2.0f;
  frames(2);
  EXPECT_NEAR(turn_difference(pointer->transform().local_rotation().euler_angles().z,
                              -guide->bearing),
              0.0f, 0.05f);
  EXPECT_EQ(distance->text(), game::GuideHud::distance_text(guide->distance));
  EXPECT_EQ(line->text(), game::kRideToFinish);
  EXPECT_TRUE(banner->active_self());
  EXPECT_EQ(banner_text->text(), game::kRideToFinish);
  seconds(2.1);
  EXPECT_FALSE(banner->active_self()) << "the banner goes after its seconds";
  EXPECT_TRUE(readout->active_self()) << "the pointer stays";
  // No objective: the readout hides; a new one is announced again.
  finish->set_active(false);
  frames(1);
  EXPECT_FALSE(readout->active_self());
  finish->set_active(true);
  frames(1);
  EXPECT_TRUE(readout->active_self());
  EXPECT_FALSE(banner->active_self()) << "the same objective back is no new objective";

  struct Case {
    float metres;
    const char* shown;
  };
  for (const Case& c : {Case{0, "0 m"}, Case{0.4f, "0 m"}, Case{0.6f, "1 m"}, Case{120.49f, "120 m"},
                        Case{-3, "0 m"}})
    EXPECT_EQ(game::GuideHud::distance_text(c.metres), c.shown);
}

TEST_F(GuideInAYard, TheCornerMapIsPaintedFromTheYardAndTurnsWithTheVehicle) {
  engine::GameObject* frame = rt->create_object("CornerMap");
  auto* map = frame->add_component<game::CornerMap>();
  engine::GameObject* window = rt->create_object("Window", &frame->transform());
  auto* window_rect = window->add_component<engine::RectTransform>();
  window_rect->size_delta = {200, 200};
  engine::GameObject* streets = rt->create_object("Streets", &window->transform());
  streets->add_component<engine::RectTransform>();
  auto* streets_image = streets->add_component<engine::Image>();
  engine::GameObject* goal = rt->create_object("Goal", &window->transform());
  auto* goal_rect = goal->add_component<engine::RectTransform>();
  engine::GameObject* route = rt->create_object("Route", &window->transform());
  map->guide = guide;
  map->window = window_rect;
  map->streets = streets_image;
  map->objectiveMarker = goal_rect;
  map->routeLine = route;
  map->metresAcross = 100;
  map->vehicleHeight = 0.5f;
  frames(2);
  const game::MapPicture& pic = map->picture();
  ASSERT_FALSE(pic.empty());
  ASSERT_TRUE(streets_image->sprite);
  EXPECT_EQ(streets_image->sprite->width, pic.width);
  EXPECT_TRUE(same_colour(pic.colour_at({10, 0, 10}), game::MapGround::Road));
  EXPECT_TRUE(same_colour(pic.colour_at({-15, 0, 0}), game::MapGround::Building));
  // Facing north: the finish, 25 m north, is up on the map (2 px a metre).
  EXPECT_NEAR(goal_rect->anchored_position.x, 0.0f, 0.5f);
  EXPECT_NEAR(goal_rect->anchored_position.y, 50.0f, 0.5f);
  EXPECT_GT(route->transform().children().size(), 1u) << "a piece for each leg of the way";
  // Facing east, north is to the left.
  car->transform().set_rotation(engine::Quat::euler(0, 90, 0));
  frames(1);
  EXPECT_NEAR(goal_rect->anchored_position.x, -50.0f, 0.5f);
  EXPECT_NEAR(goal_rect->anchored_position.y, 0.0f, 0.5f);
  EXPECT_NEAR(turn_difference(streets->transform().local_rotation().euler_angles().z, 90.0f), 0.0f,
              0.1f);
  // Beyond the frame the objective waits at its edge, in the same direction.
  car->transform().set_position({-15, 0.5f, -400});
  car->transform().set_rotation(engine::Quat::euler(0, 0, 0));
  frames(1);
  EXPECT_NEAR(goal_rect->anchored_position.x, 0.0f, 0.5f);
  EXPECT_LT(goal_rect->anchored_position.y, 100.0f);
  EXPECT_GT(goal_rect->anchored_position.y, 80.0f);
}

}  // namespace
