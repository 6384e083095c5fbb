// What a player sees standing in the shipped city stops the vehicle: ridden at full throttle
// straight at one of each kind of thing (a lamp post, a tree, the tunnel's portal, level 6's
// container and its door, a finish gate's post, ...), the vehicle never gets through it, and
// the hit is heard. Level 6's container also stands in the city's one navigation mesh, which
// is carved round its walls.
#include <gmock/gmock.h>

#include <cstdio>

#include "engine/nav/nav_system.h"
#include "game/vehicles/crash_sound.h"
#include "level_fixture.h"

namespace {

using engine::Vec3;
using game::G_manager;

Vec3 flat(Vec3 v) { return {v.x, 0, v.z}; }

class SolidWorld : public leveltest::LevelFixture {
 public:
  void load(int level, int vehicle_index) {
    engine::Assets::global().set_root(PILLION_ASSETS_DIR);
    scenes = std::make_unique<engine::SceneSystem>(
        *rt, engine::SceneSystem::read_build_list(std::filesystem::path(PILLION_ASSETS_DIR) /
                                                  "scenes" / "build.json"));
    store().set_int("LevelLoad", level);
    store().set_int("SelectedVehicle", vehicle_index);
    rt->load_scene_now(1);
    frames(2);
    vehicle = G_manager::car.get();
  }

  // The object's first solid box collider.
  engine::BoxCollider* box_of(engine::GameObject& o) const {
    for (engine::Collider* c : o.get_components<engine::Collider>())
      if (auto* box = dynamic_cast<engine::BoxCollider*>(c); box && !c->is_trigger) return box;
    ADD_FAILURE() << o.path() << " has no solid box collider";
    return nullptr;
  }
  Vec3 middle(engine::GameObject& o) const {
    engine::BoxCollider* box = box_of(o);
    return box ? o.transform().transform_point(box->center) : o.transform().position();
  }
  // How far the box reaches from its middle along the flat direction d.
  float reach(engine::GameObject& o, Vec3 d) const {
    engine::BoxCollider* box = box_of(o);
    if (!box) return 0;
    const engine::Transform& t = o.transform();
    Vec3 s = t.lossy_scale(), half = box->size * 0.5f;
    return std::fabs(dot(t.transform_direction({half.x * s.x, 0, 0}), d)) +
           std::fabs(dot(t.transform_direction({0, half.y * s.y, 0}), d)) +
           std::fabs(dot(t.transform_direction({0, 0, half.z * s.z}), d));
  }

  // A flat direction from the object's middle `at` along which nothing else solid stands
  // within `run_up` metres of its face at the vehicle's height, with ground to stand on there;
  // and how far that face is from the middle.
  std::optional<std::pair<Vec3, float>> clear_side(engine::GameObject& o, Vec3 at, float ground,
                                                   float run_up) const {
    for (Vec3 d : {Vec3{1, 0, 0}, Vec3{-1, 0, 0}, Vec3{0, 0, 1}, Vec3{0, 0, -1}}) {
      const float face = reach(o, d);
      bool open = true;
      for (float side : {-0.5f, 0.0f, 0.5f}) {
        Vec3 from = Vec3{at.x, ground + 0.6f, at.z} + Vec3{d.z, 0, -d.x} * side;
        engine::RaycastHit hit;
        // From inside the object: rays pass out of a collider they start in.
        if (physics->raycast(from, d, face + run_up + 1.5f, hit)) open = false;
      }
      engine::RaycastHit down;
      Vec3 start = at + d * (face + run_up);
      if (open && physics->raycast({start.x, ground + 1.5f, start.z}, {0, -1, 0}, 3, down))
        return std::pair{d, face};
    }
    return std::nullopt;
  }

  engine::GameObject* vehicle = nullptr;
};

struct Obstacle {
  const char* what;
  int level;          // the level loaded (what stands in its layout)
  const char* path;   // the first object of the kind
  float ground;       // the height of what the vehicle rides on there
};

class SolidWorldRide : public SolidWorld, public testing::WithParamInterface<Obstacle> {};

TEST_P(SolidWorldRide, TheVehicleIsStoppedByIt) {
  const Obstacle& o = GetParam();
  load(o.level, 0);
  ASSERT_NE(vehicle, nullptr);
  engine::GameObject* thing = rt->find_by_path(o.path);
  ASSERT_NE(thing, nullptr) << o.path;
  const Vec3 c = middle(*thing);
  constexpr float kRunUp = 7.0f;
  auto side = clear_side(*thing, c, o.ground, kRunUp);
  ASSERT_TRUE(side) << "no clear side to ride at " << o.path << " from";
  const auto [d, face] = *side;

  // Stand kRunUp metres out from its face on the clear side, facing it, then full throttle.
  Vec3 start = c + d * (face + kRunUp);
  vehicle->transform().set_position_and_rotation({start.x, o.ground + 0.6f, start.z},
                                                 engine::Quat::look_rotation(d * -1.0f));
  auto* rb = vehicle->get_component<engine::Rigidbody>();
  rb->set_velocity({});
  rb->set_angular_velocity({});
  seconds(1);
  auto* crash = vehicle->get_component<game::CrashSound>();
  ASSERT_NE(crash, nullptr);
  const int hits_before = crash->hits();
  rt->input().set_axis_override("Vertical", 1.0f);
  float nearest = 1e9f, fastest = 0;
  for (int i = 0; i < 5 * 60; ++i) {
    frames(1);
    nearest = std::min(nearest, dot(flat(vehicle->transform().position() - c), d));
    fastest = std::max(fastest, length(rb->velocity()));
  }
  rt->input().set_axis_override("Vertical", 0.0f);
  // It got there at speed, and its middle (1 m or more behind its nose) stayed out of the
  // object's face.
  nearest -= face;
  EXPECT_GT(fastest * 3.6f, 12.0f) << "the vehicle never got going";
  EXPECT_LT(nearest, 2.5f) << "the vehicle never reached " << o.path;
  EXPECT_GT(nearest, 0.5f) << "the vehicle went into " << o.path;
  EXPECT_GT(crash->hits(), hits_before) << "no crash was heard";
  std::printf("%-20s met at %.1f km/h, the vehicle's middle stopped %.2f m from it\n", o.what,
              fastest * 3.6f, nearest);
}

INSTANTIATE_TEST_SUITE_P(
    ShippedCity, SolidWorldRide,
    testing::Values(Obstacle{"lamp post", 1, "/City/StreetFurniture/Lamps/Lamp", 0.15f},
                    Obstacle{"street tree", 1, "/City/StreetFurniture/Trees/Tree", 0.15f},
                    Obstacle{"promenade tree", 1, "/City/Riverside/Tree", 0.0f},
                    Obstacle{"tunnel portal", 8, "/City/Tunnel/PortalSide", 0.0f},
                    Obstacle{"container wall", 6, "/HarbourContainer/Wall", 0.0f},
                    Obstacle{"container door", 6, "/LevelManager/Level6/Container/LeftDoor",
                             0.0f},
                    Obstacle{"finish gate post", 1, "/LevelManager/Level1/FinishGate/Post",
                             0.15f}),
    [](const testing::TestParamInfo<Obstacle>& info) {
      std::string name = info.param.what;
      for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return name;
    });

TEST_F(SolidWorld, TheCityHasOneNavigationMeshCarvedRoundTheContainer) {
  engine::NavSettings settings;
  settings.prebuilt_dir = std::filesystem::path(PILLION_ASSETS_DIR) / "scenes";
  auto nav = std::make_unique<engine::NavSystem>(*rt, settings);
  rt->add_system(nav.get());
  load(6, 0);
  ASSERT_TRUE(nav->has_mesh());
  // The mesh level 6 walks on is the one baked for the city (the container is in it), and the
  // city has no other: every layout walks on the same mesh.
  EXPECT_TRUE(nav->built_from_cache());
  int baked = 0;
  for (const auto& entry : std::filesystem::directory_iterator(settings.prebuilt_dir))
    if (entry.path().filename().string().starts_with("navmesh-")) ++baked;
  EXPECT_EQ(baked, 1) << "a layout has solid static colliders of its own";
  engine::GameObject* wall = rt->find_by_path("/HarbourContainer/Wall");
  engine::GameObject* back = rt->find_by_path("/HarbourContainer/Back");
  ASSERT_TRUE(wall && back);
  const engine::Transform& box = *wall->transform().parent();
  // Inside the container is walkable; the mesh's point nearest a wall's middle is off it by
  // at least an agent's radius.
  EXPECT_TRUE(nav->sample_position(box.transform_point({0, 0.2f, 0})));
  std::optional<Vec3> by_wall = nav->sample_position(middle(*wall) - Vec3{0, 1.2f, 0});
  ASSERT_TRUE(by_wall);
  Vec3 off = wall->transform().inverse_transform_point(*by_wall);
  EXPECT_GT(std::fabs(off.x) * wall->transform().lossy_scale().x, 0.3f)
      << "the mesh runs under the container's wall";
  // A path from in front of the container to its far end goes in through the open end, not
  // through a wall: every corner of it lies inside the container's width or in front of it.
  Vec3 front = box.transform_point({0, 0.2f, 14});
  Vec3 inside = box.transform_point({0, 0.2f, -4.5f});
  std::vector<Vec3> path = nav->find_path(front, inside);
  ASSERT_GE(path.size(), 2u);
  for (Vec3 p : path) {
    Vec3 l = box.inverse_transform_point(p);
    EXPECT_TRUE(std::fabs(l.x) < 1.45f || l.z > 6.0f)
        << "the path passes through a wall at " << l.x << ", " << l.z;
  }
}

}  // namespace
