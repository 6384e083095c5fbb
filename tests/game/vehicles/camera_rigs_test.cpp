// The camera rigs: where each puts its object after N frames of given input (1/60 s frames).
#include "game/vehicles/camera_rigs.h"

#include <functional>

#include "engine/physics/rigidbody.h"
#include "game/vehicles/camera_move.h"
#include "vehicles_fixture.h"

namespace {

using engine::Quat;
using engine::Vec3;
using game::CameraMove;
using vehicles_test::expect_near;

// Places a camera or a prop in an empty runtime, holds input axes at set values, runs whole frames
// and compares the pose with worked-out coordinates. The orbit numbers follow one rule: the camera
// sits at the target minus its forward direction times the distance, so yaw 0 and pitch 0 put it
// straight behind on z. Targets, settings and held axes must be in place before the frames that
// use them. Table tests call fresh() for each case, so no angle or axis carries over.
struct AxisInput {
  const char* name;
  float value;
};

struct RigCase {
  const char* what;
  std::function<void(game::OrbitSettings&)> settings;
  std::vector<AxisInput> input;  // held for every frame
  int frames;
  Vec3 position;
  // The default tilt must not show in the results: the first six cases expect angles counted from
  // 0. The damping case starts from the identity instead, so its ease begins at yaw 0.
  Quat start = Quat::euler(30, 60, 0);  // the camera's pose before its first frame
};

class CameraRigs : public vehicles_test::VehiclesFixture {};

TEST_F(CameraRigs, CameraMoveOrbitsTheTargetFromTheTouchAxes) {
  auto none = [](game::OrbitSettings&) {};
  // A unit of Mouse X turns 5 degrees a frame: 2 units for 3 frames make yaw 30, so x = 1 - 10 sin
  // 30 = -4 and z = 3 - 10 cos 30 = -5.6603. A unit of the wheel is worth 10 of distance: 10 - 0.7
  // * 10 = 3, raised to the limit 5, so z = 3 - 5 = -2.
  const RigCase cases[] = {
      {"no input: pitch 0, yaw 0, behind at 10", none, {}, 1, {1, 2, -7}},
      {"drag right 2 units for 3 frames: yaw 30", none, {{"Mouse X", 2}}, 3, {-4, 2, -5.6603f}},
      {"drag down past the top: pitch stops at 80",
       none,
       {{"Mouse Y", -10}},
       4,
       {1, 11.8481f, 1.2635f}},
      {"drag up past the bottom: pitch stops at -20",
       none,
       {{"Mouse Y", 10}},
       2,
       {1, -1.4202f, -6.3969f}},
      {"zoom in to 3 stops at 5", none, {{"Mouse ScrollWheel", 0.7f}}, 1, {1, 2, -2}},
      {"zoom out past 50 stops at 50", none, {{"Mouse ScrollWheel", -10}}, 1, {1, 2, -47}},
      {"damping below 1 smooths: half way to yaw 30 and distance 10",
       [](game::OrbitSettings& s) {
         // One frame brings the camera to yaw 15 and distance 5: x = 1 - 5 sin 15 = -0.2941 and z
         // = 3 - 5 cos 15 = -1.8296.
         s.orbitDamping = 0.25f;
         s.distanceDamping = 0.5f;
       },
       {{"Mouse X", 6}},
       1,
       {-0.2941f, 2, -1.8296f},
       Quat::identity()},
  };
  for (const RigCase& c : cases) {
    fresh();
    engine::GameObject* target = object("Target", {1, 2, 3});
    engine::GameObject* cam = object("Camera", {50, 50, 50}, c.start);
    auto* rig = cam->add_component<CameraMove>();
    rig->target = target;
    c.settings(rig->orbitSettings);
    for (const AxisInput& a : c.input) hold_axis(a.name, a.value);
    frames(c.frames);
    expect_near(cam->transform().position(), c.position, 1e-3f, c.what);
  }
}

TEST_F(CameraRigs, CameraMoveKeepsTheLimitedDistanceAndDoesNothingWithoutATarget) {
  engine::GameObject* target = object("Target");
  engine::GameObject* cam = object("Camera", {7, 7, 7});
  auto* rig = cam->add_component<CameraMove>();
  // Held from the start: if a frame without a target read the wheel, the distance would already
  // have left 10.
  hold_axis("Mouse ScrollWheel", 0.7f);
  frames(3);
  EXPECT_EQ(cam->transform().position(), (Vec3{7, 7, 7}));
  EXPECT_FLOAT_EQ(rig->orbitSettings.distance, 10);  // the axis was not even read

  rig->target = target;
  frames(1);
  EXPECT_FLOAT_EQ(rig->orbitSettings.distance, 5);  // stored back limited, not 3
}

TEST_F(CameraRigs, CameraRotateCirclesTheTargetAndTakesVerticalDrag) {
  struct Case {
    const char* what;
    // In degrees. The -10 case matters because the same pose can also be read as 350, which the
    // upper limit would turn into 80.
    Vec3 own_euler;
    float min, max;
    float mouse_y;
    int frames;
    Vec3 position;
  };
  // The rig turns 12 degrees in each frame, the first included, from the camera's own yaw: 40
  // becomes 52, and 76 after three frames. At distance 5 and pitch 10, y = 5 sin 10 = 0.8682 and x
  // = -5 cos 10 sin 52 = -3.8802. Five units of Mouse Y take 12 off the pitch, so 10 becomes -2;
  // -50 units would reach 130 and stop at 80.
  const Case cases[] = {
      {"range left at 0...0 sits on the target", {10, 40, 0}, 0, 0, 0, 1, {0, 0, 0}},
      {"range 2...10 orbits at 5, 12 degrees a frame",
       {10, 40, 0},
       2,
       10,
       0,
       1,
       {-3.8802f, 0.8682f, -3.0315f}},
      {"three frames: yaw 40 + 36", {10, 40, 0}, 2, 10, 0, 3, {-4.7778f, 0.8682f, -1.1912f}},
      {"Mouse Y 5 pitches down by 12", {10, 40, 0}, 2, 10, 5, 1, {-3.9377f, -0.1745f, -3.0764f}},
      {"pitch stops at 80", {10, 40, 0}, 2, 10, -50, 1, {-0.6842f, 4.924f, -0.5345f}},
      {"a camera pitched 10 down starts at -10",
       {-10, 40, 0},
       2,
       10,
       0,
       1,
       {-3.8802f, -0.8682f, -3.0315f}},
  };
  for (const Case& c : cases) {
    fresh();
    engine::GameObject* target = object("Target");
    engine::GameObject* cam = object("Camera", {0, 3, -9}, Quat::euler(c.own_euler));
    auto* rig = cam->add_component<game::CameraRotate>();
    rig->target = target;
    rig->distanceMin = c.min;
    rig->distanceMax = c.max;
    hold_axis("Mouse Y", c.mouse_y);
    frames(c.frames);
    expect_near(cam->transform().position(), c.position, 1e-3f, c.what);
  }
}

TEST_F(CameraRigs, OrbitRigsFreezeTheirBodysRotation) {
  engine::GameObject* target = object("Target");
  engine::GameObject* a = object("A");
  auto* body_a = a->add_component<engine::Rigidbody>();
  a->add_component<game::CameraRotate>()->target = target;
  engine::GameObject* b = object("B");
  auto* body_b = b->add_component<engine::Rigidbody>();
  // No target here: the freeze must not wait for one.
  b->add_component<game::TCS_OrbitCamera>();
  frames(1);
  EXPECT_EQ(body_a->constraints & engine::Rigidbody::FreezeRotation,
            engine::Rigidbody::FreezeRotation);
  EXPECT_EQ(body_b->constraints & engine::Rigidbody::FreezeRotation,
            engine::Rigidbody::FreezeRotation);
}

TEST_F(CameraRigs, TcsOrbitCameraSmoothsItsCircleAndWaitsForATarget) {
  engine::GameObject* cam = object("Camera", {4, 4, 4}, Quat::euler(0, 20, 0));
  auto* rig = cam->add_component<game::TCS_OrbitCamera>();
  rig->y = 15;
  frames(10);
  EXPECT_EQ(cam->transform().position(), (Vec3{4, 4, 4}));
  EXPECT_NEAR(rig->x, 20, 1e-3f);  // the circle does not advance without a target

  rig->target = object("Target", {0, 1, 0});
  frames(60);
  // 0.1 degrees a frame plus 20 a second; the drawn angles ease after it at 5 a second.
  EXPECT_NEAR(rig->x, 46, 1e-3f);
  // smoothX starts at 0 and closes 1/12 of its gap a frame (5 / 60). The gap settles near 11 *
  // 0.4333 = 4.767; the remains of the starting gap of 20 make it 4.849, and 46 - 4.849 = 41.151.
  // smoothY climbs from 0 towards 15 and is still short by 15 * (11/12)^60 = 0.081.
  EXPECT_NEAR(rig->smoothX, 41.151f, 1e-2f);
  EXPECT_NEAR(rig->smoothY, 14.919f, 1e-2f);
  expect_near(cam->transform().position(), {-6.3586f, 3.5745f, -7.276f}, 2e-3f, "after 1 s");
}

TEST_F(CameraRigs, SimpleRigsMoveAsTheyShould) {
  engine::GameObject* target = object("Target");
  engine::GameObject* zoom_cam = object("Zoom", {0, 0, -10}, Quat::euler(0, 90, 0));
  zoom_cam->add_component<game::Cam_move_zoom>()->target = target;

  engine::GameObject* player = object("Bike", {3, 1, 4});
  player->set_tag("Player");
  engine::GameObject* follower = object("Follower", {0, 0, 0}, Quat::euler(90, 0, 0));
  // No target is handed over: the rig finds the bike by its "Player" tag.
  follower->add_component<game::followCar>();

  engine::GameObject* spinner = object("Spinner", {5, 0, 5});
  spinner->add_component<game::RotationCamera>()->speed = 90;

  frames(1);
  player->transform().set_position({10, 2, -3});  // the follower keeps up in the same frame
  frames(59);

  // 10 degrees a second about the target, still looking at it.
  expect_near(zoom_cam->transform().position(), {-1.7365f, 0, -9.8481f}, 1e-3f, "Cam_move_zoom");
  Vec3 to_target =
      engine::normalize(target->transform().position() - zoom_cam->transform().position());
  // A dot product above 0.9999 allows about 0.8 degrees of error. The camera began turned 90
  // degrees, so facing the target is the rig's doing.
  EXPECT_GT(engine::dot(zoom_cam->transform().forward(), to_target), 0.9999f);
  // Exactly 7.5 above the "Player", turned as the scene left it.
  EXPECT_EQ(follower->transform().position(), (Vec3{10, 9.5f, -3}));
  EXPECT_LT(engine::angle_between(follower->transform().rotation(), Quat::euler(90, 0, 0)), 1e-3f);
  // 90 degrees a second in place.
  EXPECT_EQ(spinner->transform().position(), (Vec3{5, 0, 5}));
  EXPECT_LT(engine::angle_between(spinner->transform().rotation(), Quat::euler(0, 90, 0)), 0.05f);
}

}  // namespace
