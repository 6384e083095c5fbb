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
