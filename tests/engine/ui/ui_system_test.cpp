// Mouse and touch input turned into presses, through the layout the player sees.
#include "engine/ui/ui_system.h"

#include <gmock/gmock.h>

#include "ui_fixture.h"

namespace {

using engine::Touch;
using engine::TouchPhase;
using engine::Vec2;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

class Pointer : public uitest::UiFixture {
 protected:
  Pointer() : ui(rt) { rt.add_system(&ui); }
  ~Pointer() override { rt.remove_system(&ui); }

  // Two buttons on a panel, and a dialog drawn over the right half of the right one.
  void SetUp() override {
    engine::GameObject* c = canvas();
    panel = image("Panel", c, {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}});
    left =
        button("Left", panel, {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {-200, 0}, {200, 100}}, 1);
    right =
        button("Right", panel, {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {200, 0}, {200, 100}}, 2);
    image("Dialog", c, {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {250, 0}, {100, 300}});
  }
  Vec2 at(engine::Button* b) { return *ui.tap_point(b->game_object()); }
  void mouse(Vec2 p, bool held) {
    rt.input().set_mouse_position(p.x, p.y);
    rt.input().set_mouse_button(0, held);
    rt.frame();
  }
  void touches(std::vector<Touch> t) {
    rt.input().set_touches(std::move(t));
    rt.frame();
  }

  engine::UiSystem ui;
  engine::GameObject* panel;
  engine::Button *left, *right;
};

TEST_F(Pointer, MouseClickPressesOnReleaseOverTheSameButton) {
  mouse(at(left), true);
  EXPECT_THAT(calls(), IsEmpty());  // nothing on the way down
  mouse(at(left), false);
  EXPECT_THAT(calls(), ElementsAre("Pick 1"));

  // Down on one button, up on another: the player slid off, nothing is pressed.
  mouse(at(left), true);
  mouse({at(right).x - 80, at(right).y}, true);
  mouse({at(right).x - 80, at(right).y}, false);
  EXPECT_THAT(calls(), ElementsAre("Pick 1"));
}

TEST_F(Pointer, TouchesPressOnEndAndCancelledTouchesDoNot) {
  const Vec2 p = at(left);
  touches({{7, p.x, p.y, 0, 0, TouchPhase::Began}});
  touches({{7, p.x + 3, p.y, 3, 0, TouchPhase::Moved}});
  EXPECT_THAT(calls(), IsEmpty());
  touches({{7, p.x + 3, p.y, 0, 0, TouchPhase::Ended}});
  touches({});
  EXPECT_THAT(calls(), ElementsAre("Pick 1"));

  // A tap that began and ended between two frames.
  touches({{8, p.x, p.y, 0, 0, TouchPhase::Ended}});
  touches({});
  EXPECT_THAT(calls(), ElementsAre("Pick 1", "Pick 1"));

  // A touch that disappears without ending (the system took it) presses nothing.
  touches({{9, p.x, p.y, 0, 0, TouchPhase::Began}});
  touches({});
  EXPECT_THAT(calls(), ElementsAre("Pick 1", "Pick 1"));
}

TEST_F(Pointer, BlockedButtonIsNotPressed) {
  // The centre of the right button lies under the dialog.
  ui.tap(at(right));
  rt.frame();
  EXPECT_THAT(calls(), IsEmpty());
  // Its uncovered left part still works.
  ui.tap({at(right).x - 80, at(right).y});
  rt.frame();
  EXPECT_THAT(calls(), ElementsAre("Pick 2"));
}

TEST_F(Pointer, ButtonOfAnInactivePanelCannotBePressed) {
  panel->set_active(false);
  ui.tap(at(left));
  rt.frame();
  EXPECT_THAT(calls(), IsEmpty());
  EXPECT_FALSE(left->press());  // not by a script either
  EXPECT_THAT(calls(), IsEmpty());

  panel->set_active(true);
  ui.tap(at(left));
  rt.frame();
  EXPECT_THAT(calls(), ElementsAre("Pick 1"));
}

TEST_F(Pointer, DisabledOrNonInteractableButtonStillBlocksWhatIsBehindIt) {
  // A third button exactly over the left one, drawn above it.
  engine::Button* over =
      button("Over", panel, {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {-200, 0}, {200, 100}}, 3);
  over->interactable = false;
  ui.tap(at(left));
  rt.frame();
  over->interactable = true;
  over->set_enabled(false);
  ui.tap(at(left));
  rt.frame();
  EXPECT_THAT(calls(), IsEmpty());
  over->set_enabled(true);
  ui.tap(at(left));
  rt.frame();
  EXPECT_THAT(calls(), ElementsAre("Pick 3"));
}

TEST_F(Pointer, APressThatHidesItsPanelLeavesTheRestOfTheFrameToTheNewScreen) {
  // "Close" hides the panel; a second tap at the same place in the same frame reaches the
  // back button that the panel covered, never the hidden one again.
  engine::GameObject* c = &panel->transform().parent()->game_object();
  engine::Button* back =
      button("Back", c, {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {-200, 0}, {200, 100}}, 9);
  back->game_object().transform().set_sibling_index(0);  // drawn first, under the panel
  left->add_listener([this] { panel->set_active(false); });
  ui.tap(at(left));
  ui.tap(at(left));
  rt.frame();
  EXPECT_THAT(calls(), ElementsAre("Pick 1", "Pick 9"));
}

TEST_F(Pointer, ButtonCallsItsBindingsInOrderThenCodeListeners) {
  left->on_click.push_back({clicks, "Hit", std::nullopt});
  left->add_listener([this] { calls().push_back("listener"); });
  EXPECT_TRUE(left->press());
  EXPECT_THAT(calls(), ElementsAre("Pick 1", "Hit", "listener"));
}

TEST_F(Pointer, DesktopTouchTargetIs48DpOfA360DpHighWindow) {
  EXPECT_FLOAT_EQ(ui.min_touch_pixels(), 96.0f);
  ui.set_screen_size({1920, 1080});
  EXPECT_FLOAT_EQ(ui.min_touch_pixels(), 144.0f);
  ui.set_pixels_per_dp(3.0f);  // a phone that reports its density
  EXPECT_FLOAT_EQ(ui.min_touch_pixels(), 144.0f);
  ui.set_pixels_per_dp(2.0f);
  EXPECT_FLOAT_EQ(ui.min_touch_pixels(), 96.0f);
}

TEST_F(Pointer, InteractableSliderFollowsTheFinger) {
  engine::GameObject* c = &panel->transform().parent()->game_object();
  engine::GameObject* g =
      image("Volume", c, {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, -200}, {400, 40}});
  auto* slider = g->add_component<engine::Slider>();
  slider->max_value = 10;
  // 640 - 200 is the slider's left end at 1280x720.
  touches({{1, 440 + 100, 160, 0, 0, TouchPhase::Began}});
  EXPECT_FLOAT_EQ(slider->value(), 2.5f);
  touches({{1, 440 + 300, 160, 200, 0, TouchPhase::Moved}});
  EXPECT_FLOAT_EQ(slider->value(), 7.5f);
  touches({{1, 2000, 160, 0, 0, TouchPhase::Ended}});
  EXPECT_FLOAT_EQ(slider->value(), 10.0f);  // held within its range

  slider->interactable = false;  // a gauge such as the energy bar
  touches({{2, 440, 160, 0, 0, TouchPhase::Ended}});
  EXPECT_FLOAT_EQ(slider->value(), 10.0f);
}

}  // namespace

// On-screen driving controls: held while a pointer is down on them, each pushing its axis
// from the next frame's input; a finger slides from one to the next.
class HeldControls : public uitest::UiFixture {
 protected:
  HeldControls() : ui(rt) { rt.add_system(&ui); }
  ~HeldControls() override { rt.remove_system(&ui); }
  void SetUp() override {
    engine::GameObject* c = canvas();
    steer_left = control("Left", c, -300, "Horizontal", -1);
    steer_right = control("Right", c, -150, "Horizontal", 1);
    throttle = control("Throttle", c, 300, "Vertical", 1);
    handbrake = control("Handbrake", c, 150, "", 0);
    handbrake->button = "Jump";
    // A panel over the throttle (the pause panel would be shown over the controls).
    cover = image("Cover", c, {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {300, 0}, {140, 140}});
    cover->set_active(false);
  }
  engine::InputButton* control(const std::string& name, engine::GameObject* c, float x,
                               const std::string& axis, float value) {
    engine::GameObject* g =
        image(name, c, {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {x, 0}, {120, 120}});
    auto* b = g->add_component<engine::InputButton>();
    b->axis = axis;
    b->axis_value = value;
    return b;
  }
  Vec2 at(engine::InputButton* b) { return *ui.tap_point(b->game_object()); }
  float axis(const char* name) { return rt.input().axis_raw(name); }
  void touches(std::vector<Touch> t) {
    rt.input().set_touches(std::move(t));
    rt.frame();
  }

  engine::UiSystem ui;
  engine::InputButton *steer_left, *steer_right, *throttle, *handbrake;
  engine::GameObject* cover;
};

TEST_F(HeldControls, FingersHoldTheControlsTheyAreOnAndSlideBetweenThem) {
  Vec2 l = at(steer_left), r = at(steer_right), t = at(throttle);
  touches({{1, l.x, l.y, 0, 0, TouchPhase::Began}, {2, t.x, t.y, 0, 0, TouchPhase::Began}});
  EXPECT_TRUE(steer_left->held());
  EXPECT_TRUE(throttle->held());
  rt.frame();  // the input reads the controls from the next frame on
  EXPECT_FLOAT_EQ(axis("Horizontal"), -1);
  EXPECT_FLOAT_EQ(axis("Vertical"), 1);

  // The steering finger slides onto the right arrow; the throttle finger lifts.
  touches({{1, r.x, r.y, 0, 0, TouchPhase::Moved}, {2, t.x, t.y, 0, 0, TouchPhase::Ended}});
  rt.frame();
  EXPECT_FALSE(steer_left->held());
  EXPECT_TRUE(steer_right->held());
  EXPECT_FLOAT_EQ(axis("Horizontal"), 1);
  EXPECT_FLOAT_EQ(axis("Vertical"), 0);

  // Off every control: nothing is held.
  touches({{1, 5, 5, 0, 0, TouchPhase::Moved}});
  rt.frame();
  EXPECT_FALSE(steer_right->held());
  EXPECT_FLOAT_EQ(axis("Horizontal"), 0);
}

TEST_F(HeldControls, TheMouseHoldsAControlAndAPanelOverItBlocksIt) {
  Vec2 h = at(handbrake), t = at(throttle);
  rt.input().set_mouse_position(h.x, h.y);
  rt.input().set_mouse_button(0, true);
  rt.frame();
  rt.frame();
  EXPECT_TRUE(rt.input().button("Jump"));
  rt.input().set_mouse_button(0, false);
  rt.frame();
  rt.frame();
  EXPECT_FALSE(rt.input().button("Jump"));

  cover->set_active(true);
  touches({{1, t.x, t.y, 0, 0, TouchPhase::Began}});
  rt.frame();
  EXPECT_FALSE(throttle->held());
  EXPECT_FLOAT_EQ(axis("Vertical"), 0);
  // A control hidden while held lets go.
  cover->set_active(false);
  rt.frame();
  EXPECT_TRUE(throttle->held());
  throttle->game_object().set_active(false);
  rt.frame();
  rt.frame();
  EXPECT_FALSE(throttle->held());
  EXPECT_FLOAT_EQ(axis("Vertical"), 0);
}
