// The showroom's turntable, light show and colour changer, the coin and the marker arrow.
#include "game/vehicles/showroom.h"

#include "engine/core/random.h"
#include "engine/scene/assets.h"
#include "vehicles_fixture.h"

namespace {

using engine::Color;
using engine::Quat;
using engine::Touch;
using engine::TouchPhase;
using engine::Vec3;

// Runs the showroom pieces with a fixed frame time and compares angles, colours and heights after
// a counted number of frames. Random colours are predicted by a second engine::Random with the
// runtime's seed, which must be drawn from in the same order as the component draws. Drags are fed
// in two parts: the finger's phase through the touches, the amount through the Mouse X axis. Where
// the frame time or the seed matters, fresh() replaces the runtime before the objects are made.
class Showroom : public vehicles_test::VehiclesFixture {
 protected:
  static Touch finger(TouchPhase phase) { return Touch{0, 400, 300, 0, 0, phase}; }
  // Maps 0...360 to -180...180, so that a turn of -17.5 read back as 342.5 compares as -17.5.
  float yaw_of(engine::GameObject* o) {
    float y = o->transform().euler_angles().y;
    return y > 180 ? y - 360 : y;
  }
};

TEST_F(Showroom, TurntableSpinsIdleAndFollowsTheFirstFingersDrag) {
  struct Case {
    const char* what;
    float speed;
    std::vector<Touch> touches;
    float mouse_x;
    int frames;
    float yaw;
  };
  // A drag turns -1.75 degrees a unit: 10 units give -17.5, without the half degree that one frame
  // of spin would add. The last case divides by 1.75 to arrive at 361, with speed 0 so that no
  // spin mixes in.
  const Case cases[] = {
      {"no touch: 30 degrees a second", 30, {}, 0, 60, 30},
      {"a moving finger sets the drag angle: +10 units -> -17.5",
       30,
       {finger(TouchPhase::Moved)},
       10,
       1,
       -17.5f},
      {"a held finger changes nothing and pauses the spin",
       30,
       {finger(TouchPhase::Stationary)},
       10,
       30,
       0},
      {"a finger that begins changes nothing", 30, {finger(TouchPhase::Began)}, 10, 1, 0},
      {"only the first finger counts",
       30,
       {finger(TouchPhase::Stationary), finger(TouchPhase::Moved)},
       10,
       1,
       0},
      {"a drag angle reaching 361 becomes 1", 0, {finger(TouchPhase::Moved)}, -361 / 1.75f, 1, 1},
  };
  for (const Case& c : cases) {
    fresh();
    engine::GameObject* table = object("Turntable");
    auto* rotate = table->add_component<game::ObjectRotate>();
    rotate->speed = c.speed;
    // Set once, the touches last through all frames of the case; otherwise the held finger's 30
    // frames would show some of the 15 degrees of idle spin.
    rt->input().set_touches(c.touches);
    hold_axis("Mouse X", c.mouse_x);
    frames(c.frames);
    EXPECT_NEAR(yaw_of(table), c.yaw, 1e-2f) << c.what;
  }
}

TEST_F(Showroom, RightButtonReversesTheSpinLeftDoesNothing) {
  auto* rotate = object("Turntable")->add_component<game::ObjectRotate>();
  rotate->speed = 30;
  rotate->rotateLeft();
  EXPECT_FLOAT_EQ(rotate->speed, 30);
  rotate->rotateRight();
  EXPECT_FLOAT_EQ(rotate->speed, -30);
}

TEST_F(Showroom, LightShowFadesToBlackThenDriftsToSeededColoursWithLampsAStepAhead) {
  auto glow = std::make_shared<engine::Material>();
  glow->color = Color::white();
  engine::GameObject* rig = object("Rig");
  auto* lamp = rig->add_component<engine::Light>();
  engine::GameObject* child = rt->create_object("Spot", &rig->transform());
  auto* child_lamp = child->add_component<engine::Light>();
  engine::GameObject* off = rt->create_object("Off", &rig->transform());
  auto* off_lamp = off->add_component<engine::Light>();
  off->set_active(false);
  auto* show = object("Show")->add_component<game::TCS_LightsShowroom>();
  show->illuminMaterial = glow;
  show->lightsMain = rig;

  // Black targets for the first 3 s: each 1/60 s frame eases 1/180 of the way.
  frames(179);
  // White starts at 1 and keeps 179/180 of itself each frame, which leaves about 0.369 after 179
  // frames.
  const float faded = std::pow(179.0f / 180.0f, 179.0f);
  EXPECT_NEAR(glow->color.r, faded, 1e-3f);
  EXPECT_NEAR(glow->color.b, faded, 1e-3f);

  // From 3 s on the targets are the runtime's first three random numbers (seed 1).
  frames(3);
  engine::Random same_seed(1);
  // Declarators are evaluated left to right, so r, g and b take the numbers in that order; as
  // arguments of one call their order would be unspecified.
  const float r = same_seed.value(), g = same_seed.value(), b = same_seed.value();
  const Color before = glow->color;
  // 182 frames have run, past the 3 s mark at frame 180, so this one eases towards the new targets
  // only.
  frames(1);
  const float k = 1.0f / 180.0f;
  EXPECT_NEAR(glow->color.r, before.r + (r - before.r) * k, 1e-4f);
  EXPECT_NEAR(glow->color.g, before.g + (g - before.g) * k, 1e-4f);
  EXPECT_NEAR(glow->color.b, before.b + (b - before.b) * k, 1e-4f);
  EXPECT_FLOAT_EQ(glow->color.a, 1);
  for (engine::Light* l : {lamp, child_lamp}) {
    // With red at 0.4 and a target of 1, the material goes to 0.40333 and a lamp, eased once more
    // from there, to 0.40665.
    EXPECT_NEAR(l->color.r, glow->color.r + (r - glow->color.r) * k, 1e-4f);
    EXPECT_NEAR(l->color.g, glow->color.g + (g - glow->color.g) * k, 1e-4f);
    EXPECT_NEAR(l->color.b, glow->color.b + (b - glow->color.b) * k, 1e-4f);
  }
  EXPECT_EQ(off_lamp->color, Color::white());  // inactive at start: not part of the show

  // Every 3 s new targets, the next three numbers.
  const float r2 = same_seed.value();
  // Brings the count to 364 frames, past the second change at 6 s (frame 360). Only red is checked
  // below, because r2 is the first of the next three numbers.
  frames(181);
  const Color c = glow->color;
  frames(1);
  EXPECT_NEAR(glow->color.r, c.r + (r2 - c.r) * k, 1e-4f);
}

TEST_F(Showroom, ColourChangerPicksASeededColourEveryThreeSeconds) {
  engine::RuntimeOptions quarter;
  // A quarter of a second is exact in binary, so 12 frames add up to 3 s without rounding and the
  // changes fall on frames 12, 24 and 36.
  quarter.fixed_frame_time = 0.25;
  quarter.seed = 7;
  fresh(quarter);
  engine::GameObject* o = object("Badge");
  auto* image = o->add_component<engine::Image>();
  o->add_component<game::ColorChange>();
  engine::Random same_seed(7);
  std::vector<int> changed_on;
  Color last = image->color;
  for (int frame = 1; frame <= 36; ++frame) {
    frames(1);
    if (image->color != last) {
      changed_on.push_back(frame);
      const float r = same_seed.value(), g = same_seed.value(), b = same_seed.value();
      EXPECT_EQ(image->color, Color(r, g, b, 1)) << "frame " << frame;
    }
    last = image->color;
  }
  EXPECT_EQ(changed_on, (std::vector<int>{12, 24, 36}));
}

TEST_F(Showroom, CoinSpinsAboutItsOwnXAxis) {
  engine::GameObject* coin = object("Coin", {0, 1, 0}, Quat::euler(0, 90, 0));
  coin->add_component<game::Rotate_coin>();
  frames(54);  // 0.9 s: 90 degrees
  // The 90 degree turn stands on the right, which makes it a turn about the coin's own axis; on
  // the left it would be about the world's X.
  Quat want = Quat::euler(0, 90, 0) * Quat::euler(90, 0, 0);
  EXPECT_LT(engine::angle_between(coin->transform().rotation(), want), 0.05f);
}

TEST_F(Showroom, MarkerArrowSlidesDownAndJumpsBackUp) {
  struct Case {
    const char* what;
    float placed;
  };
  for (const Case& c : {Case{"placed low", 0.5f}, Case{"placed high", 5.0f}}) {
    engine::RuntimeOptions one_step_a_frame;
    one_step_a_frame.fixed_frame_time = 0.02;
    fresh(one_step_a_frame);
    engine::GameObject* arrow = object("Arrow", {3, c.placed, 4});
    arrow->add_component<game::Arrow_Updown>();
    std::vector<float> heights;
    // From 5.0 the way down to 1.2 takes about 380 steps of 0.01, so 600 steps reach the pause and
    // the jump. From 0.5 the arrow goes round several times.
    for (int i = 0; i < 600; ++i) {
      frames(1);
      heights.push_back(arrow->transform().position().y);
      EXPECT_FLOAT_EQ(arrow->transform().position().x, 3);
      EXPECT_FLOAT_EQ(arrow->transform().position().z, 4);
    }
    if (c.placed < 1.2f) {
      EXPECT_FLOAT_EQ(heights[0], 0.5f) << "the first step only sets the height to 2.2";
      EXPECT_NEAR(heights[1], 2.19f, 1e-4f);
    } else {
      EXPECT_NEAR(heights[0], 4.99f, 1e-4f);
      // Down to about 1.2 in 0.01 steps before the first jump.
      size_t low = 0;
      while (low + 1 < heights.size() && heights[low + 1] < heights[low]) ++low;
      // A little over one step of tolerance, as rounding summed over hundreds of subtractions can
      // shift the turning point by a step.
      EXPECT_NEAR(heights[low], 1.2f, 0.011f) << c.what;
      EXPECT_EQ(heights[low + 1], heights[low]) << "one step's pause at the bottom";
      EXPECT_NEAR(heights[low + 2], 2.19f, 1e-4f);
    }
    // From then on it never leaves 1.19...2.19.
    for (size_t i = 2; i < heights.size() && c.placed < 1.2f; ++i) {
      EXPECT_GE(heights[i], 1.18f);
      EXPECT_LE(heights[i], 2.1901f);
    }
  }
}

}  // namespace
