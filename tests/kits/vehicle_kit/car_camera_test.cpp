// The car kit's camera: it follows the player from behind in one of its views and changes view
// on request.
#include "kits/vehicle_kit/car_camera.h"

#include <climits>

#include "vehicles.h"

namespace {

using kits::CarCamera;

class CarCameraTest : public test::VehicleFixture {};

TEST_F(CarCameraTest, FollowsThePlayerAndChangesViewRoundAndRound) {
  engine::GameObject* c = car();
  c->transform().set_rotation(engine::Quat::euler(0, 90, 0));  // facing +x
  engine::GameObject* cam_obj = rt.create_object("Vkit_MainCamera");
  auto* cam = cam_obj->add_component<CarCamera>();  // no target: finds the "Player"
  ASSERT_GE(cam->view_count(), 2);
  seconds(0.5);
  auto offset = [&] { return cam_obj->transform().position() - c->transform().position(); };
  EXPECT_NEAR(offset().x, -cam->view_distances[0], 0.3f);
  EXPECT_NEAR(offset().y, cam->view_heights[0], 0.3f);
  EXPECT_GT(dot(cam_obj->transform().forward(), engine::Vec3{1, 0, 0}), 0.8f);  // looks ahead

  cam->change_view();
  EXPECT_EQ(cam->view, 1);
  rt.frame();
  EXPECT_NEAR(offset().x, -cam->view_distances[1], 0.3f);
  EXPECT_NEAR(offset().y, cam->view_heights[1], 0.3f);
  for (int i = 1; i < cam->view_count(); ++i) cam->change_view();
  EXPECT_EQ(cam->view, 0);  // all the way round
  // Disabled, it stays where it is while the car moves.
  cam->set_enabled(false);
  engine::Vec3 held = cam_obj->transform().position();
  c->transform().translate({10, 0, 0});
  seconds(0.5);
  EXPECT_EQ(cam_obj->transform().position(), held);
}

// A view index set out of range (by a scene file or a script) steps on from the view shown,
// without overflowing at either end of int's range.
TEST_F(CarCameraTest, ChangeViewFromAnIndexOutOfRangeStaysInRange) {
  engine::GameObject* cam_obj = rt.create_object("Vkit_MainCamera");
  auto* cam = cam_obj->add_component<CarCamera>();
  const int n = cam->view_count();
  ASSERT_GE(n, 2);
  struct Case {
    int view;
    int expected;
  };
  const Case cases[] = {{INT_MAX, 0}, {INT_MIN, 1}, {-1, 1}, {n, 0}, {n - 1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.view);
    cam->view = c.view;
    cam->change_view();
    EXPECT_EQ(cam->view, c.expected);
  }
}

}  // namespace
