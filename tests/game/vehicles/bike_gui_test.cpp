// The dashboard's readings and the bike switcher.
#include "game/vehicles/bike_gui.h"

#include "kits/bike_kit/bike_control.h"
#include "vehicles_fixture.h"

namespace {

using engine::Color;
using game::read_dashboard;

const Color kGreen(0, 1, 0, 1), kRed(1, 0, 0, 1), kWhite = Color::white();

// Speed is decided before gear: at 1 or below the letter is N in white whatever the gear. Above
// that, a positive gear shows its number in green, and zero or less shows R in red.
TEST(Dashboard, ReadsGearSpeedRpmAndShiftPower) {
  struct Case {
    int gear;
    float speed, rpm, shift_power;
    const char* speed_text;
    const char* gear_text;
    Color gear_colour;
    float needle;  // thisAngle
    float bar;
  };
  // The needle follows rpm / 20 - 175, held at 90: 3500 gives 175 - 175 = 0, 5300 gives 265 - 175
  // = 90, and 9000 would give 275 but stays at 90. The bar is shift power / 100, so 20 gives 0.2.
  const Case cases[] = {
      {2, 0.5f, 0, 0, "0", "N", kWhite, -175, 0},         // rolling too slowly for a gear
      {2, 30, 3500, 50, "30", "2", kGreen, 0, 0.5f},      // upright needle, half bar
      {0, 30, 100, 100, "30", "R", kRed, -170, 1},        // no forward gear but moving
      {-1, 30, 5300, 0, "30", "R", kRed, 90, 0},          // the needle's last mark
      {4, 12.9f, 9000, 20, "12", "4", kGreen, 90, 0.2f},  // fraction cut off; needle held
      {1, 1, 0, 0, "1", "N", kWhite, -175, 0},            // exactly 1 is not moving
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "gear " << c.gear << " speed " << c.speed);
    game::DashboardReading d = read_dashboard(c.gear, c.speed, c.rpm, c.shift_power);
    EXPECT_EQ(d.speed, c.speed_text);
    EXPECT_EQ(d.gear, c.gear_text);
    EXPECT_EQ(d.gear_colour, c.gear_colour);
    EXPECT_FLOAT_EQ(d.needle_angle, c.needle);
    EXPECT_FLOAT_EQ(d.shift_bar, c.bar);
  }
}

class BikeHud : public vehicles_test::VehiclesFixture {};

TEST_F(BikeHud, DrawsTheStandingBikesDashboard) {
  engine::GameObject* hud = object("Dashboard");
  auto make = [&](const char* name) { return rt->create_object(name, &hud->transform()); };
  auto* needle = make("Needle")->add_component<engine::Image>();
  auto* bar = make("ShiftBar")->add_component<engine::Image>();
  auto* speed = make("Speed")->add_component<engine::Text>();
  auto* gear = make("Gear")->add_component<engine::Text>();
  // Starts in a colour a standing bike does not show, so the white expected below must have been
  // written by the component.
  gear->color = kRed;
  engine::GameObject* bike = object("Bike");
  bike->add_component<kits::BikeControl>();
  auto* gui = bike->add_component<game::BikeGUI>();
  gui->tachometerNeedle = needle;
  gui->barShiftGUI = bar;
  gui->speedText = speed;
  gui->GearText = gear;
  frames(1);
  auto* kit = bike->get_component<kits::BikeControl>();
  EXPECT_EQ(speed->text(), "0");
  EXPECT_EQ(gear->text(), "N");
  EXPECT_EQ(gear->color, kWhite);
  // Worked out from the kit's own rpm after the frame, so the test does not depend on a particular
  // idle speed.
  const float angle = std::clamp(kit->engine_rpm() / 20 - 175, -180.0f, 90.0f);
  // Compares rotations by the angle between them, in degrees, since two different quaternions can
  // stand for the same rotation. The angle is negated for the turn about Z.
  EXPECT_LT(engine::angle_between(needle->transform().local_rotation(),
                                  engine::Quat::euler(0, 0, -angle)),
            1e-2f);
  EXPECT_EQ(bar->transform().local_scale(), (engine::Vec3{kit->shift_power() / 100, 1, 1}));
}

TEST_F(BikeHud, ArrowKeysGoRoundTheBikes) {
  std::vector<engine::GameObject*> bikes;
  auto* manager = object("Manager")->add_component<game::GUIManager>();
  for (int i = 0; i < 3; ++i) {
    bikes.push_back(object("Bike" + std::to_string(i)));
    manager->bikes.emplace_back(bikes.back());
  }
  // One character per bike in list order, so "010" means only the second is active. Comparing the
  // whole string also catches two bikes shown at once or none.
  auto shown = [&] {
    std::string s;
    for (auto* b : bikes) s += b->active_self() ? '1' : '0';
    return s;
  };
  frames(1);
  EXPECT_EQ(shown(), "100");  // bike 0 at start
  struct Step {
    bool right, left;
    const char* shown;
  };
  // Each step starts from the bike the previous one left: 0, then 1, 2, 0, back to 2, still 2,
  // then 1. Reordering the rows changes what they should expect.
  const Step steps[] = {
      {true, false, "010"}, {true, false, "001"}, {true, false, "100"},  // right wraps to 0
      {false, true, "001"},                                              // left wraps to 2
      {true, true, "001"},  // both in one frame cancel out
      {false, true, "010"},
  };
  for (const Step& s : steps) {
    // Both keys in one frame still show the bike again, even one hidden meanwhile.
    if (s.right && s.left) bikes[2]->set_active(false);
    rt->input().set_key(engine::Key::Right, s.right);
    rt->input().set_key(engine::Key::Left, s.left);
    frames(1);
    // The keys are let go for a frame so that the next step is a fresh press, even of the same
    // key. The check comes after this frame, so it also shows that a release does not change the
    // bike.
    rt->input().set_key(engine::Key::Right, false);
    rt->input().set_key(engine::Key::Left, false);
    frames(1);
    EXPECT_EQ(shown(), s.shown) << "right " << s.right << " left " << s.left;
  }
}

}  // namespace
