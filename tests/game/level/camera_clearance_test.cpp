// The follow camera in the shipped city: with the vehicle's back to a building, beside a tree
// and turned across the tunnel near its wall, the drawn camera (its eye and the corners of its
// near plane) is outside every solid collider, the line from it to the vehicle is clear, and
// the vehicle is on screen.
#include <gmock/gmock.h>

#include <cstdio>

#include "engine/render/components.h"
#include "level_fixture.h"

namespace {

using engine::Vec3;
using game::G_manager;

class CameraClearance : public leveltest::LevelFixture {
 public:
  CameraClearance() {
    engine::Assets::global().set_root(PILLION_ASSETS_DIR);
    scenes = std::make_unique<engine::SceneSystem>(
        *rt, engine::SceneSystem::read_build_list(std::filesystem::path(PILLION_ASSETS_DIR) /
                                                  "scenes" / "build.json"));
    store().set_int("LevelLoad", 8);  // the level through the tunnel
    store().set_int("SelectedVehicle", 0);
    rt->load_scene_now(1);
    frames(2);
    vehicle = G_manager::car.get();
    cam = rt->find_by_path("/Vkit_Camera");
  }

  // Stands the vehicle at (x, z) on whatever is there, facing `heading` (a flat direction).
  void stand(Vec3 at, Vec3 heading) {
    engine::RaycastHit down;
    // From below the trees' crowns, down onto the road or the pavement.
    float y = physics->raycast({at.x, 1.2f, at.z}, {0, -1, 0}, 5, down) ? down.point.y : 0;
    vehicle->transform().set_position_and_rotation(
        {at.x, y + 0.6f, at.z}, engine::Quat::look_rotation(normalize(heading)));
    auto* rb = vehicle->get_component<engine::Rigidbody>();
    rb->set_velocity({});
    rb->set_angular_velocity({});
    seconds(3);  // it settles on its wheels and the camera swings round behind it
  }

  bool inside_a_collider(Vec3 p, std::string* what) const {
    const engine::Rigidbody* own = vehicle->get_component<engine::Rigidbody>();
    for (engine::Collider* c : rt->components<engine::Collider>()) {
      if (c->is_trigger || c->attached_rigidbody() == own) continue;
      const engine::Transform& t = c->transform();
      bool in = false;
      if (auto* box = dynamic_cast<engine::BoxCollider*>(c)) {
        Vec3 l = t.inverse_transform_point(p) - box->center;
        in = std::fabs(l.x) < box->size.x / 2 && std::fabs(l.y) < box->size.y / 2 &&
             std::fabs(l.z) < box->size.z / 2;
      } else if (auto* ball = dynamic_cast<engine::SphereCollider*>(c)) {
        Vec3 s = t.lossy_scale();
        float r = ball->radius * std::max({std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)});
        in = engine::length(p - t.transform_point(ball->center)) < r;
      }
      if (in) {
        *what = c->game_object().path();
        return true;
      }
    }
    return false;
  }

  // The eye and the four corners of the near plane.
  std::vector<Vec3> near_plane() const {
    auto* lens = cam->get_component<engine::Camera>();
    float h = lens->near_clip * std::tan(lens->field_of_view / 2 * engine::kDeg2Rad);
    float w = h * 16 / 9;
    const engine::Transform& t = cam->transform();
    std::vector<Vec3> points{t.position()};
    for (float sx : {-1.0f, 1.0f})
      for (float sy : {-1.0f, 1.0f})
        points.push_back(t.transform_point({sx * w, sy * h, lens->near_clip}));
    return points;
  }

  engine::GameObject* vehicle = nullptr;
  engine::GameObject* cam = nullptr;
};

struct Place {
  const char* name;
  // Where the vehicle stands and which way it faces, worked out from the city itself.
  std::function<std::pair<Vec3, Vec3>(CameraClearance&)> where;
};

TEST_F(CameraClearance, TheDrawnCameraStaysOutOfTheWorldAndSeesTheVehicle) {
  const Place places[] = {
      {"back to a building",
       [](CameraClearance& f) {
         // From the pavement east of the avenue, the front of the building there.
         engine::RaycastHit wall;
         EXPECT_TRUE(f.physics->raycast({8, 2, 108}, {1, 0, 0}, 40, wall));
         EXPECT_THAT(wall.object->name(), testing::StartsWith("Building"));
         return std::pair{wall.point - Vec3{1.3f, 0, 0}, Vec3{-1, 0, 0}};
       }},
      {"beside a tree",
       [](CameraClearance& f) {
         engine::GameObject* tree = f.rt->find_by_path("/City/StreetFurniture/Trees/Tree");
         EXPECT_NE(tree, nullptr);
         Vec3 at = tree->transform().position();
         // Riding away from the tree along the pavement (the way that is clear), the trunk
         // just off the line behind.
         for (Vec3 d : {Vec3{0, 0, 1}, Vec3{0, 0, -1}, Vec3{1, 0, 0}, Vec3{-1, 0, 0}}) {
           engine::RaycastHit ahead;
           if (f.physics->raycast(at + d * 0.5f + Vec3{0, 0.8f, 0}, d, 6, ahead)) continue;
           return std::pair{at + d * 2.0f + Vec3{d.z, 0, -d.x} * 0.4f, d};
         }
         ADD_FAILURE() << "no clear way from the tree";
         return std::pair{at, Vec3{0, 0, 1}};
       }},
      {"across the tunnel by its wall",
       [](CameraClearance& f) {
         engine::GameObject* roof = f.rt->find_by_path("/City/Tunnel/Roof");
         EXPECT_NE(roof, nullptr);
         Vec3 mid = roof->transform().position();
         // Turned toward the east wall, the west wall 1.5 m behind.
         return std::pair{Vec3{mid.x - 4.5f, 0, mid.z}, Vec3{1, 0, 0.3f}};
       }},
  };
  auto* follow = cam->get_component<kits::BikeCamera>();
  ASSERT_NE(follow, nullptr);
  for (const Place& place : places) {
    SCOPED_TRACE(place.name);
    auto [at, heading] = place.where(*this);
    stand(at, heading);
    // The world is in the way here: the camera came in in front of it, or rose over the rider.
    EXPECT_TRUE(follow->pulled_in() || follow->rise() > 0.5f)
        << "the camera's way was expected to be blocked here";
    std::string what;
    for (Vec3 p : near_plane())
      EXPECT_FALSE(inside_a_collider(p, &what))
          << "a corner of the near plane is inside " << what;
    // The vehicle is seen: nothing solid between the eye and the point it looks at on the
    // vehicle, and that point is on screen.
    Vec3 eye = cam->transform().position();
    Vec3 on_vehicle = vehicle->transform().position() + Vec3{0, 1.0f, 0};
    // (A thin sphere rather than a ray: rays pass through what only the camera meets.)
    engine::RaycastHit hit;
    bool blocked = physics->sphere_cast(eye, 0.02f, on_vehicle - eye, length(on_vehicle - eye),
                                        hit, vehicle->get_component<engine::Rigidbody>());
    EXPECT_FALSE(blocked) << "the line to the vehicle meets " << (hit.object ? hit.object->path() : "");
    Vec3 l = cam->transform().inverse_transform_point(on_vehicle);
    ASSERT_GT(l.z, 0.3f);
    float tan_half = std::tan(30 * engine::kDeg2Rad);
    EXPECT_LT(std::fabs(l.y / l.z), tan_half);
    EXPECT_LT(std::fabs(l.x / l.z), tan_half * 16 / 9);
    std::printf("%-30s camera %.2f m out from the rider (%.2f wanted), %s\n", place.name,
                follow->clear_distance(),
                std::hypot(follow->distance, follow->height - follow->look_height),
                follow->rise() > 0.5f ? "risen over the rider" : "behind the rider");
  }
}

TEST_F(CameraClearance, EasesBackOutOnceTheWayIsClear) {
  auto* follow = cam->get_component<kits::BikeCamera>();
  engine::RaycastHit wall;
  ASSERT_TRUE(physics->raycast({8, 2, 108}, {1, 0, 0}, 40, wall));
  stand(wall.point - Vec3{1.3f, 0, 0}, {-1, 0, 0});
  // Out into the road: the wall falls behind and the camera moves back out, not in one jump.
  stand({3, 0, 100}, {-1, 0, 0});
  EXPECT_FALSE(follow->pulled_in());
  EXPECT_NEAR(follow->clear_distance(),
              std::hypot(follow->distance, follow->height - follow->look_height), 0.05f);
  vehicle->transform().set_position(wall.point - Vec3{1.3f, -0.3f, 0});
  frames(1);
  // In at once: in its very first frame by the wall the camera is out of it.
  float pulled = follow->clear_distance();
  EXPECT_LT(pulled, 2.0f);
  std::string what;
  for (Vec3 p : near_plane()) EXPECT_FALSE(inside_a_collider(p, &what)) << what;
  vehicle->transform().set_position({3, 0.4f, 100});
  frames(1);
  EXPECT_LT(follow->clear_distance() - pulled, follow->ease_out_speed / 60 + 1e-3f);
}

}  // namespace
