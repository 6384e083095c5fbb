// The motorbike kit's follow camera: behind the current bike, and still while disabled.
#include "kits/bike_kit/bike_camera.h"

#include "../vehicle_kit/vehicles.h"
#include "kits/bike_kit/bike_control.h"

namespace {

using kits::BikeCamera;

class BikeCameraTest : public test::VehicleFixture {};

TEST_F(BikeCameraTest, FollowsTheCurrentBikeAndHoldsStillWhileDisabled) {
  engine::GameObject* b = bike();
  b->add_component<kits::BikeControl>();
  engine::GameObject* cam_obj = rt.create_object("vkit_cam");
  auto* cam = cam_obj->add_component<BikeCamera>();
  EXPECT_EQ(BikeCamera::current(), cam);
  hold("Vertical", 1);
  seconds(3);
  engine::Vec3 to_bike = b->transform().position() - cam_obj->transform().position();
  // Behind (it trails a little at speed) and above, looking at the bike.
  EXPECT_GT(to_bike.z, cam->distance * 0.8f);
  EXPECT_LT(to_bike.z, cam->distance * 2.5f);
  EXPECT_NEAR(-to_bike.y, cam->height, 0.5f);
  EXPECT_GT(dot(cam_obj->transform().forward(), normalize(to_bike)), 0.9f);

  cam->set_enabled(false);
  EXPECT_EQ(BikeCamera::current(), cam);              // found by the game to enable it again
  cam_obj->transform().set_position({100, 50, 100});  // the game's fixed viewpoint
  seconds(1);
  EXPECT_EQ(cam_obj->transform().position(), (engine::Vec3{100, 50, 100}));
  cam->set_enabled(true);  // snaps back behind the bike
  engine::Vec3 back = b->transform().position() - cam_obj->transform().position();
  EXPECT_LT(length(back), cam->distance + cam->height + 1);
}

}  // namespace
