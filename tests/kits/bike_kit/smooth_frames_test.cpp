// A 60 Hz frame over 50 Hz physics steps: what the player sees must move in every frame.
#include <algorithm>
#include <vector>

#include "kits/bike_kit/bike_camera.h"
#include "kits/bike_kit/bike_control.h"
#include "../vehicle_kit/vehicles.h"

namespace {

class SmoothFrames : public test::VehicleFixture {
 protected:
  // Per-frame distances of a position read after each frame, over `frames` frames.
  template <class Read>
  std::vector<float> steps(int frames, Read read) {
    std::vector<float> out;
    engine::Vec3 last = read();
    for (int i = 0; i < frames; ++i) {
      rt.frame();
      engine::Vec3 now = read();
      out.push_back(engine::distance(now, last));
      last = now;
    }
    return out;
  }
};

TEST_F(SmoothFrames, AHeldThrottleMovesTheDrawnBikeEveryFrameAtAnEvenPace) {
  engine::GameObject* b = bike();
  b->add_component<kits::BikeControl>();
  hold("Vertical", 1);
  seconds(1.5);  // well under way, so the steps are long enough to compare

  std::vector<float> drawn = steps(60, [&] { return b->transform().render_pose().position; });
  for (size_t i = 1; i < drawn.size(); ++i) {
    ASSERT_GT(drawn[i], 0.01f) << "frame " << i << " repeats the last pose";
    EXPECT_NEAR(drawn[i] / drawn[i - 1], 1.0f, 0.1f) << "frame " << i;
  }

  // The physics pose itself stands still in one frame of every six: that is the stutter the
  // drawn pose hides.
  std::vector<float> stepped = steps(60, [&] { return b->transform().position(); });
  EXPECT_GE(std::count(stepped.begin(), stepped.end(), 0.0f), 8);
}

TEST_F(SmoothFrames, TheFollowCameraHoldsTheDrawnBikeStillOnScreen) {
  engine::GameObject* b = bike();
  b->add_component<kits::BikeControl>();
  engine::GameObject* cam = rt.create_object("cam");
  cam->add_component<kits::BikeCamera>();
  hold("Vertical", 1);
  seconds(1.5);
  // The bike as the camera sees it: its drawn position minus the camera's. It drifts slowly as
  // the camera trails at a growing speed, but never jumps between two frames.
  std::vector<float> jitter =
      steps(60, [&] { return b->transform().render_pose().position - cam->transform().position(); });
  float worst = *std::max_element(jitter.begin() + 1, jitter.end());
  EXPECT_LT(worst, 0.025f);  // following the step pose instead jumps 4-16 cm every sixth frame
}

TEST_F(SmoothFrames, ABodyMovedByCodeOrAtRestIsDrawnWhereItIs) {
  engine::GameObject* b = bike();
  b->add_component<kits::BikeControl>();
  hold("Vertical", 1);
  seconds(1);
  b->transform().set_position({50, 0.2f, 50});  // a teleport between steps
  EXPECT_EQ(b->transform().render_pose().position, (engine::Vec3{50, 0.2f, 50}));
  hold("Vertical", 0);
  engine::GameObject* still = rt.create_object("crate");
  still->transform().set_position({-5, 0.5f, 0});
  still->add_component<engine::BoxCollider>()->size = {1, 1, 1};
  still->add_component<engine::Rigidbody>()->mass = 10;
  seconds(3);  // settled on the ground: Bullet stops moving it
  engine::Vec3 real = still->transform().position();
  EXPECT_LT(engine::distance(still->transform().render_pose().position, real), 1e-4f);
}

}  // namespace
