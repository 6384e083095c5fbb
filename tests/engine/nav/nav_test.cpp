// Navigation: a mesh from the static colliders, agents that walk it around obstacles, and the
// mesh cache.
#include <DetourCrowd.h>
#include <DetourNavMeshQuery.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/nav/boundary_cache.h"
#include "engine/nav/crowd_placement.h"
#include "engine/nav/nav_mesh_agent.h"
#include "engine/nav/nav_system.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"

namespace {

using engine::NavMeshAgent;
using engine::Vec3;

class Navigation : public ::testing::Test {
 protected:
  explicit Navigation(engine::NavSettings s = {}) : nav(rt, s) { rt.add_system(&nav); }
  ~Navigation() override { rt.remove_system(&nav); }

  engine::GameObject* box(const std::string& name, Vec3 pos, Vec3 size) {
    engine::GameObject* g = rt.create_object(name);
    g->transform().set_position(pos);
    g->add_component<engine::BoxCollider>()->size = size;
    return g;
  }
  // A 40 x 40 m yard with a 10 m wall across its middle (x from -5 to 5 at z = 0).
  void yard() {
    box("Ground", {0, -0.5f, 0}, {40, 1, 40});
    box("Wall", {0, 1, 0}, {10, 2, 1});
  }
  NavMeshAgent* agent(Vec3 at, float speed = 3.5f) {
    engine::GameObject* g = rt.create_object("Walker");
    g->transform().set_position(at);
    auto* a = g->add_component<NavMeshAgent>();
    a->speed = speed;
    return a;
  }
  void seconds(double s) {
    for (int i = 0, n = static_cast<int>(s * 60 + 0.5); i < n; ++i) rt.frame();
  }

  engine::Runtime rt;
  engine::NavSystem nav;

  // Two crowds of four on the yard's mesh with one agent's settings: one run as Detour runs
  // it, the other through the game's own way in, to compare them bit for bit.
  struct TwinCrowds {
    struct CrowdFree {
      void operator()(dtCrowd* c) const { dtFreeCrowd(c); }
    };
    std::unique_ptr<dtCrowd, CrowdFree> detour{dtAllocCrowd()}, ours{dtAllocCrowd()};
    dtCrowdAgentParams params{};
    // Sends agent i of both crowds to the same point across the yard's wall.
    void head_for_goal(int i) {
      const float goal[3] = {12, 0, 12};
      for (dtCrowd* c : {detour.get(), ours.get()}) {
        float nearest[3];
        dtPolyRef ref = 0;
        c->getNavMeshQuery()->findNearestPoly(goal, c->getQueryHalfExtents(), c->getFilter(0),
                                              &ref, nearest);
        c->requestMoveTarget(i, ref, nearest);
      }
    }
  };
  void make_twins(TwinCrowds& twins) {
    yard();
    agent({-10, 0, -10});
    seconds(0.1);
    dtCrowd* level_crowd = nav.detour_crowd();
    ASSERT_NE(level_crowd, nullptr);
    auto* mesh = const_cast<dtNavMesh*>(level_crowd->getNavMeshQuery()->getAttachedNavMesh());
    ASSERT_TRUE(twins.detour->init(4, 2, mesh));
    ASSERT_TRUE(twins.ours->init(4, 2, mesh));
    dtCrowdAgentParams& p = twins.params;
    p.radius = 0.6f;
    p.height = 2;
    p.maxAcceleration = 8;
    p.maxSpeed = 3.5f;
    p.collisionQueryRange = 7;
    p.pathOptimizationRange = 18;
    p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION;
    p.separationWeight = 2;
  }
};

TEST_F(Navigation, AgentWalksAroundTheWallWithItsRemainingDistanceShrinking) {
  yard();
  NavMeshAgent* a = agent({0, 0, -6});
  EXPECT_EQ(a->remaining_distance(), 0.0f);  // no destination yet
  ASSERT_TRUE(a->set_destination({0, 0, 6}));
  // Being planned: never below the straight distance.
  EXPECT_GE(a->remaining_distance(), 11.9f);
  seconds(0.1);
  ASSERT_FALSE(a->path_pending());
  // The way round the wall's end is longer than the straight 12 m.
  float last = a->remaining_distance();
  EXPECT_GT(last, 14.5f);
  EXPECT_LT(last, 20.0f);
  bool turned_toward_motion = false;
  for (int i = 0; i < 20 && last > 0.05f; ++i) {
    seconds(0.5);
    float now = a->remaining_distance();
    EXPECT_LT(now, last) << "at " << i;
    last = now;
    Vec3 p = a->transform().position();
    // Never through the wall (its half width plus the agent's radius).
    if (std::fabs(p.z) < 0.5f) {
      EXPECT_GT(std::fabs(p.x), 5.0f);
    }
    Vec3 v = a->velocity();
    if (length(v) > 1 && dot(a->transform().forward(), normalize(v)) > 0.9f)
      turned_toward_motion = true;
  }
  EXPECT_LT(last, 0.3f);
  EXPECT_LT(distance(a->transform().position(), Vec3{0, 0, 6}), 0.5f);
  EXPECT_TRUE(turned_toward_motion);
}

TEST_F(Navigation, SpeedZeroStopsTheAgentAndItGoesOnAfterwards) {
  yard();
  NavMeshAgent* a = agent({-15, 0, -15});
  a->set_destination({15, 0, -15});
  seconds(1);
  a->speed = 0;
  seconds(1);  // it brakes at its acceleration, then stands
  Vec3 stopped = a->transform().position();
  float left = a->remaining_distance();
  seconds(1);
  EXPECT_LT(distance(a->transform().position(), stopped), 1e-3f);
  EXPECT_NEAR(a->remaining_distance(), left, 1e-3f);
  a->speed = 3.5f;
  seconds(1.5);
  EXPECT_LT(a->remaining_distance(), left - 3.0f);
}

TEST_F(Navigation, AgentMovedByCodeGoesOnFromThere) {
  yard();
  NavMeshAgent* a = agent({-15, 0, -15});
  a->set_destination({15, 0, -15});
  seconds(0.5);
  a->transform().set_position({10, 0, -15});
  seconds(0.1);
  EXPECT_GT(a->transform().position().x, 9.9f);
  EXPECT_LT(a->remaining_distance(), 5.5f);
  seconds(3);
  EXPECT_LT(distance(a->transform().position(), Vec3{15, 0, -15}), 0.5f);
}

// remaining_distance_at_least(d) skips the path's length when the straight distance settles
// it; its answer must be remaining_distance() >= d in every state: before a destination, while
// planned, walking round the wall, after a new target, after a warp (a new corridor), on arrival.
TEST_F(Navigation, RemainingDistanceAtLeastAnswersAsTheFullLengthDoes) {
  yard();
  NavMeshAgent* a = agent({0, 0, -6});
  int below = 0, at_or_above = 0;  // both answers must come up
  auto check = [&](const char* when, int frame) {
    // Asked first, so that no length worked out for the comparison is already at hand.
    const float table[] = {0.0f, 0.05f, 0.5f, 1.0f, 1.00005f, 2.0f, 5.0f, 12.0f, 14.999f, 30.0f};
    bool answers[std::size(table)];
    for (size_t i = 0; i < std::size(table); ++i)
      answers[i] = a->remaining_distance_at_least(table[i]);
    const float left = a->remaining_distance();
    for (size_t i = 0; i < std::size(table); ++i) {
      EXPECT_EQ(answers[i], left >= table[i])
          << when << " frame " << frame << ": " << left << " against " << table[i];
      (left >= table[i] ? at_or_above : below)++;
    }
    // Right at the length and one float either side of it.
    for (float d : {left, std::nextafter(left, 0.0f), std::nextafter(left, 1e9f)})
      EXPECT_EQ(a->remaining_distance_at_least(d), left >= d) << when << " frame " << frame;
  };
  check("no destination", 0);
  ASSERT_TRUE(a->set_destination({0, 0, 6}));
  check("requested", 0);
  for (int i = 0; i < 90; ++i) rt.frame(), check("round the wall", i);
  // A new target mid-way, then a warp that plans a new corridor, then on to arrival.
  ASSERT_TRUE(a->set_destination({12, 0, 8}));
  check("new target", 0);
  for (int i = 0; i < 60; ++i) rt.frame(), check("to the new target", i);
  ASSERT_TRUE(a->warp({-12, 0, 3}));
  check("warped", 0);
  for (int i = 0; i < 600 && a->remaining_distance() > 0.01f; ++i) rt.frame(), check("arriving", i);
  EXPECT_LT(a->remaining_distance(), 0.3f);
  for (int i = 0; i < 30; ++i) rt.frame(), check("arrived", i);
  a->reset_path();
  check("path reset", 0);
  EXPECT_GT(below, 500);
  EXPECT_GT(at_or_above, 500);
}

TEST_F(Navigation, OnlyStaticSolidCollidersShapeTheMesh) {
  yard();
  // A crate with a body and a trigger zone, both in the way: the path ignores them.
  engine::GameObject* crate = box("Crate", {0, 1, -15}, {2, 2, 8});
  crate->add_component<engine::Rigidbody>();
  box("Zone", {5, 1, -15}, {2, 2, 8})->get_component<engine::BoxCollider>()->is_trigger = true;
  auto path = nav.find_path({-10, 0, -15}, {10, 0, -15});
  ASSERT_GE(path.size(), 2u);
  EXPECT_EQ(path.size(), 2u);  // straight
  // The wall does shape it.
  path = nav.find_path({0, 0, -6}, {0, 0, 6});
  EXPECT_GT(path.size(), 2u);
  // Off the yard there is no mesh.
  EXPECT_FALSE(nav.sample_position({100, 0, 100}).has_value());
  ASSERT_TRUE(nav.sample_position({3, 0.4f, 3}).has_value());
  EXPECT_NEAR(nav.sample_position({3, 0.4f, 3})->y, 0.0f, 0.25f);
}

TEST_F(Navigation, ClearFractionStopsAtTheWallAndTheMeshEdge) {
  yard();
  struct Case {
    const char* what;
    Vec3 from, to;
    float low, high;
  };
  const Case cases[] = {
      // The wall's near face (z = -0.5) and the half metre the mesh keeps from it: 5 of 12 m.
      {"through the wall", {0, 0, -6}, {0, 0, 6}, 0.38f, 0.46f},
      {"beside the wall", {-12, 0, -6}, {-12, 0, 6}, 1.0f, 1.0f},
      // The yard ends at x = 20, less the half metre: 19.5 of 30 m.
      {"over the yard's edge", {0, 0, -10}, {30, 0, -10}, 0.6f, 0.7f},
      {"from off the mesh", {100, 0, 100}, {0, 0, 0}, 0.0f, 0.0f},
  };
  for (const Case& c : cases) {
    const float f = nav.clear_fraction(c.from, c.to);
    EXPECT_GE(f, c.low) << c.what;
    EXPECT_LE(f, c.high) << c.what;
  }
}

TEST_F(Navigation, RoomAroundIsTheDistanceToTheMeshsNearestEdge) {
  yard();
  struct Case {
    const char* what;
    Vec3 at;
    float max, expected;
  };
  // The mesh keeps half a metre from the wall's faces (z = -0.5) and stops a metre inside the
  // yard's outer edges (x, z = +-20), where a drop is.
  const Case cases[] = {
      {"in the open", {-10, 0, -10}, 20, 9.0f},
      {"near the yard's edge", {-18, 0, -10}, 20, 1.0f},
      {"in front of the wall", {0, 0, -3}, 20, 2.0f},
      {"farther than asked", {-10, 0, -10}, 4, 4.0f},
      {"off the mesh", {100, 0, 100}, 20, 0.0f},
  };
  for (const Case& c : cases) EXPECT_NEAR(nav.room_around(c.at, c.max), c.expected, 0.3f) << c.what;
}

TEST_F(Navigation, PointsAskedAgainAfterARebuildFindTheNewMesh) {
  // Answers of the nearest-point search are kept between questions; a rebuilt mesh must not
  // get the old mesh's answers, for points, destinations or agents put back on it.
  engine::GameObject* ground = box("Ground", {0, -0.5f, 0}, {40, 1, 40});
  const Vec3 points[] = {{3, 0.4f, 3}, {-12, 1.5f, 7}, {0, 0, -19}};
  for (Vec3 p : points) {
    ASSERT_TRUE(nav.sample_position(p).has_value());
    EXPECT_NEAR(nav.sample_position(p)->y, 0.0f, 0.25f);
  }
  ground->transform().set_position({0, 1.5f, 0});  // the yard 2 m higher
  ASSERT_TRUE(nav.build());
  for (Vec3 p : points) {
    ASSERT_TRUE(nav.sample_position(p).has_value());
    EXPECT_NEAR(nav.sample_position(p)->y, 2.0f, 0.25f);
  }
  NavMeshAgent* a = agent(points[0]);
  rt.frame();
  EXPECT_NEAR(a->transform().position().y, 2.0f, 0.25f);
}

TEST_F(Navigation, NoGeometryMeansNoMeshAndIdleAgents) {
  NavMeshAgent* a = agent({0, 0, 0});
  EXPECT_FALSE(nav.has_mesh());
  EXPECT_FALSE(a->set_destination({5, 0, 0}));
  EXPECT_EQ(a->remaining_distance(), 0.0f);
  seconds(0.5);
  EXPECT_EQ(a->transform().position(), (Vec3{0, 0, 0}));
}

// A collider far out would make Recast allocate a grid of billions of cells (or overflow its
// sizes): the build is refused naming the object, and the level plays with idle agents.
TEST_F(Navigation, AColliderFarOutIsRefusedByNameAndAgentsIdle) {
  struct Case {
    float far;
    const char* message_part;
  };
  const Case cases[] = {
      {1e30f, "/Far lies outside the navigable world"},
      {1e6f, "/Far lies outside the navigable world"},
      {1e5f, "/Far lies outside the navigable world"},
      {5000.0f, "cells (at most 4194304); farthest out: /Far"},
      {std::numeric_limits<float>::quiet_NaN(), "/Far lies outside the navigable world"},
  };
  yard();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.far);
    engine::GameObject* far = box("Far", {c.far, 0, c.far}, {1, 1, 1});
    engine::log::clear_captured();
    EXPECT_FALSE(nav.build());
    bool logged = false;
    for (const auto& line : engine::log::captured())
      logged |= line.find(c.message_part) != std::string::npos;
    EXPECT_TRUE(logged);
    NavMeshAgent* a = agent({-8, 0, -6});
    a->set_destination({8, 0, 6});
    seconds(0.5);
    EXPECT_LT(distance(a->transform().position(), Vec3{-8, 0, -6}), 0.01f);
    rt.destroy_immediate(&a->game_object());
    rt.destroy_immediate(far);
  }
  EXPECT_TRUE(nav.build());  // without the far box the yard builds again
}

TEST_F(Navigation, AgentOffTheMeshIsReportedOnceAndJoinsWhenPutOnIt) {
  yard();
  engine::log::clear_captured();
  NavMeshAgent* a = agent({100, 0, 100});
  a->set_destination({10, 0, 10});
  seconds(0.5);
  EXPECT_FALSE(a->is_on_nav_mesh());
  EXPECT_TRUE(engine::log::was_logged("NavMeshAgent on /Walker is not on the navigation mesh"));
  a->transform().set_position({10, 0, 5});
  seconds(3);
  EXPECT_TRUE(a->is_on_nav_mesh());
  EXPECT_LT(distance(a->transform().position(), Vec3{10, 0, 10}), 0.5f);
}

TEST_F(Navigation, AnAgentAddedThroughThePlacementCacheIsTheOneDetourAdds) {
  // Two crowds on the level's mesh, one adding agents as Detour does, one through
  // add_crowd_agent: the same slots, the same agent state, and the same walk afterwards, through
  // slots freed and used again (with what their last agent left in them), a point asked about
  // twice (the cache's answer), a point off the mesh and a full crowd.
  TwinCrowds twins;
  ASSERT_NO_FATAL_FAILURE(make_twins(twins));
  auto& detour = twins.detour;
  auto& ours = twins.ours;
  dtCrowdAgentParams& params = twins.params;
  engine::NearestCache cache;
  auto same_agents = [&](const char* after) {
    SCOPED_TRACE(after);
    for (int i = 0; i < 4; ++i) {
      const dtCrowdAgent* a = detour->getAgent(i);
      const dtCrowdAgent* b = ours->getAgent(i);
      ASSERT_EQ(a->active, b->active) << i;
      if (!a->active) continue;
      EXPECT_EQ(a->state, b->state) << i;
      EXPECT_EQ(a->targetState, b->targetState) << i;
      EXPECT_EQ(a->partial, b->partial) << i;
      EXPECT_EQ(a->nneis, b->nneis) << i;
      EXPECT_EQ(a->corridor.getFirstPoly(), b->corridor.getFirstPoly()) << i;
      EXPECT_EQ(a->corridor.getPathCount(), b->corridor.getPathCount()) << i;
      for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(a->npos[k], b->npos[k]) << i;
        EXPECT_EQ(a->vel[k], b->vel[k]) << i;
        EXPECT_EQ(a->nvel[k], b->nvel[k]) << i;
        EXPECT_EQ(a->dvel[k], b->dvel[k]) << i;
      }
      EXPECT_EQ(a->desiredSpeed, b->desiredSpeed) << i;
      EXPECT_EQ(a->topologyOptTime, b->topologyOptTime) << i;
      EXPECT_EQ(a->targetReplanTime, b->targetReplanTime) << i;
    }
  };
  auto add = [&](Vec3 at) {
    const float p[3] = {at.x, at.y, at.z};
    const int i = detour->addAgent(p, &params);
    EXPECT_EQ(engine::add_crowd_agent(*ours, p, params, cache), i);
    if (i >= 0) twins.head_for_goal(i);
    return i;
  };
  auto walk = [&](int steps) {
    for (int s = 0; s < steps; ++s) {
      detour->update(0.02f, nullptr);
      ours->update(0.02f, nullptr);
    }
  };
  EXPECT_EQ(add({-12, 0, -12}), 0);
  EXPECT_EQ(add({-8, 0, -12}), 1);
  same_agents("two added");
  walk(25);
  EXPECT_EQ(add({-12, 0, -12}), 2) << "the same point again";
  same_agents("a point asked about twice");
  walk(25);
  detour->removeAgent(0);
  ours->removeAgent(0);
  EXPECT_EQ(add({-4, 0, -14}), 0) << "the freed slot, with its walker's leftovers";
  same_agents("a slot used again");
  EXPECT_EQ(add({150, 0, 150}), 3) << "off the mesh";
  same_agents("off the mesh");
  EXPECT_EQ(detour->getAgent(3)->state, DT_CROWDAGENT_STATE_INVALID);
  EXPECT_EQ(add({-12, 0, -12}), -1) << "the crowd is full";
  walk(100);
  same_agents("a walk of 2 s");
}

TEST_F(Navigation, AKeptBoundaryIsTheOneTheCrowdGathers) {
  // Two crowds on the level's mesh, one updated as Detour updates it, one with the walls of
  // agents placed again where others stood given from the BoundaryCache: every agent walks the
  // same, bit for bit, through agents removed and placed again at the same points (as the
  // traffic's cars are), at another point, and with another collision range at a kept point.
  TwinCrowds twins;
  ASSERT_NO_FATAL_FAILURE(make_twins(twins));
  auto& detour = twins.detour;
  auto& ours = twins.ours;
  dtCrowdAgentParams& params = twins.params;
  engine::BoundaryCache cache;
  auto same_agents = [&](const char* after) {
    SCOPED_TRACE(after);
    for (int i = 0; i < 4; ++i) {
      const dtCrowdAgent* a = detour->getAgent(i);
      const dtCrowdAgent* b = ours->getAgent(i);
      ASSERT_EQ(a->active, b->active) << i;
      if (!a->active) continue;
      EXPECT_EQ(a->nneis, b->nneis) << i;
      ASSERT_EQ(a->boundary.getSegmentCount(), b->boundary.getSegmentCount()) << i;
      for (int k = 0; k < a->boundary.getSegmentCount(); ++k)
        EXPECT_EQ(std::memcmp(a->boundary.getSegment(k), b->boundary.getSegment(k),
                              6 * sizeof(float)), 0)
            << i;
      for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(a->boundary.getCenter()[k], b->boundary.getCenter()[k]) << i;
        EXPECT_EQ(a->npos[k], b->npos[k]) << i;
        EXPECT_EQ(a->vel[k], b->vel[k]) << i;
        EXPECT_EQ(a->nvel[k], b->nvel[k]) << i;
      }
    }
  };
  auto add = [&](Vec3 at, float range) {
    const float p[3] = {at.x, at.y, at.z};
    params.collisionQueryRange = range;
    const int i = detour->addAgent(p, &params);
    EXPECT_EQ(ours->addAgent(p, &params), i);
    if (i >= 0) twins.head_for_goal(i);
    return i;
  };
  auto remove = [&](int i) {
    detour->removeAgent(i);
    ours->removeAgent(i);
  };
  auto walk = [&](int steps) {
    for (int s = 0; s < steps; ++s) {
      detour->update(0.02f, nullptr);
      cache.before_update(*ours);
      ours->update(0.02f, nullptr);
      cache.after_update(*ours);
    }
  };
  const Vec3 spawn{-12, 0, -12}, other{-8, 0, -12};
  EXPECT_EQ(add(spawn, 7), 0);
  EXPECT_EQ(add(other, 7), 1);
  walk(1);
  same_agents("two placed");
  EXPECT_EQ(cache.hits(), 0u);
  walk(40);
  for (int round = 0; round < 3; ++round) {
    remove(0);
    EXPECT_EQ(add(spawn, 7), 0) << "the same point again";
    walk(1);
    same_agents("placed again where one stood");
    walk(30);
    same_agents("walked on from there");
  }
  EXPECT_EQ(cache.hits(), 3u);
  EXPECT_EQ(add(spawn, 3), 2) << "a kept point with another range";
  walk(1);
  same_agents("another range");
  EXPECT_EQ(cache.hits(), 3u);
  walk(100);
  same_agents("a walk of 2 s");
}

class NavCache : public ::testing::Test {
 protected:
  NavCache() {
    dir = std::filesystem::temp_directory_path() /
          ("pillion_nav_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
           "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir);
  }
  ~NavCache() override { std::filesystem::remove_all(dir); }
  // A fresh runtime with the yard; returns the corner count of the path round the wall.
  size_t run(bool* from_cache) {
    engine::Runtime rt;
    engine::NavSettings s;
    s.cache_dir = dir;
    engine::NavSystem nav(rt, s);
    rt.add_system(&nav);
    auto* g = rt.create_object("Ground");
    g->transform().set_position({0, -0.5f, 0});
    g->add_component<engine::BoxCollider>()->size = {40, 1, 40};
    auto* w = rt.create_object("Wall");
    w->transform().set_position({0, 1, 0});
    w->add_component<engine::BoxCollider>()->size = {10, 2, 1};
    EXPECT_TRUE(nav.build());
    *from_cache = nav.built_from_cache();
    size_t corners = nav.find_path({0, 0, -6}, {0, 0, 6}).size();
    rt.remove_system(&nav);
    return corners;
  }
  std::filesystem::path dir;
};

TEST_F(NavCache, SecondLoadReadsTheCacheAndADamagedFileIsRebuilt) {
  bool cached = true;
  size_t first = run(&cached);
  EXPECT_FALSE(cached);
  EXPECT_GT(first, 2u);
  ASSERT_TRUE(std::filesystem::exists(dir));
  auto files = std::vector<std::filesystem::path>(std::filesystem::directory_iterator(dir), {});
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(run(&cached), first);
  EXPECT_TRUE(cached);

  // Damaged in two ways: cut short, and garbage after a good header.
  auto size = std::filesystem::file_size(files[0]);
  std::filesystem::resize_file(files[0], size / 2);
  engine::log::clear_captured();
  EXPECT_EQ(run(&cached), first);
  EXPECT_FALSE(cached);
  bool logged = false;
  for (const auto& line : engine::log::captured())
    logged |= line.find("is damaged") != std::string::npos;
  EXPECT_TRUE(logged);
  {
    std::fstream f(files[0], std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(20);
    std::string junk(200, '\x5a');
    f.write(junk.data(), static_cast<std::streamsize>(junk.size()));
  }
  EXPECT_EQ(run(&cached), first);
  EXPECT_FALSE(cached);
  // Rebuilt and saved again: the next load reads it.
  EXPECT_EQ(run(&cached), first);
  EXPECT_TRUE(cached);
}

// One changed byte anywhere in the file (header or Detour's own data, whose offsets Detour
// trusts) is caught by the checksum before Detour reads it; the mesh is built again.
TEST_F(NavCache, EverySingleByteChangeIsCaughtAndRebuilt) {
  bool cached = true;
  size_t first = run(&cached);
  auto file =
      std::vector<std::filesystem::path>(std::filesystem::directory_iterator(dir), {}).at(0);
  std::string good;
  {
    std::ifstream in(file, std::ios::binary);
    good.assign(std::istreambuf_iterator<char>(in), {});
  }
  ASSERT_GT(good.size(), 400u);
  std::vector<size_t> offsets;
  for (size_t i = 0; i < 160; ++i) offsets.push_back(i);  // header and Detour's header
  for (size_t i = 160; i < good.size(); i += 97) offsets.push_back(i);  // across the payload
  offsets.push_back(good.size() - 1);
  for (size_t offset : offsets) {
    for (unsigned char flip : {0x01, 0x80}) {
      std::string bad = good;
      bad[offset] = static_cast<char>(bad[offset] ^ flip);
      std::ofstream(file, std::ios::binary | std::ios::trunc) << bad;
      engine::log::clear_captured();
      EXPECT_EQ(run(&cached), first) << "offset " << offset;
      EXPECT_FALSE(cached) << "offset " << offset;
    }
  }
  // A good file with bytes appended is not taken either.
  std::ofstream(file, std::ios::binary | std::ios::trunc) << good << "x";
  EXPECT_EQ(run(&cached), first);
  EXPECT_FALSE(cached);
}

}  // namespace
