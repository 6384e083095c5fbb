// Where elements land on screen at different window sizes, in what order they are drawn, and
// what a pointer reaches.
#include <gmock/gmock.h>

#include "ui_fixture.h"

namespace {

using engine::Rect;
using engine::Vec2;
using uitest::Anchoring;

constexpr float kEps = 0.01f;

void expect_rect(const Rect& got, const Rect& want, const std::string& what) {
  EXPECT_NEAR(got.x, want.x, kEps) << what;
  EXPECT_NEAR(got.y, want.y, kEps) << what;
  EXPECT_NEAR(got.width, want.width, kEps) << what;
  EXPECT_NEAR(got.height, want.height, kEps) << what;
}

class Layout : public uitest::UiFixture {
 protected:
  // A corner button at each side, a centred box, an inset full-screen panel and a badge in the
  // panel's top-right corner: the shapes the game's panels are made of.
  void build() {
    engine::GameObject* c = canvas();
    top_left = element("TopLeft", c, {{0, 1}, {0, 1}, {0, 1}, {20, -20}, {200, 80}});
    bottom_right = element("BottomRight", c, {{1, 0}, {1, 0}, {1, 0}, {-10, 10}, {100, 50}});
    centre = element("Centre", c, {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {300, 100}});
    panel = element("Panel", c, {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-40, -40}});
    badge = element("Badge", panel, {{1, 1}, {1, 1}, {1, 1}, {-10, -10}, {50, 50}});
  }
  engine::GameObject *top_left, *bottom_right, *centre, *panel, *badge;
};

struct WindowCase {
  Vec2 window;
  Rect top_left, bottom_right, centre, panel, badge;
};

// Expected rectangles worked out by hand: the layout is 720 reference pixels high, scaled by
// the window height; wider windows give the layout more reference width.
const WindowCase kWindows[] = {
    {{1280, 720},
     {20, 620, 200, 80},
     {1170, 10, 100, 50},
     {490, 310, 300, 100},
     {20, 20, 1240, 680},
     {1200, 640, 50, 50}},
    // 1.5x: every number above times 1.5.
    {{1920, 1080},
     {30, 930, 300, 120},
     {1755, 15, 150, 75},
     {735, 465, 450, 150},
     {30, 30, 1860, 1020},
     {1800, 960, 75, 75}},
    // Ultra-wide at the same height: corners stay in the corners, the centre in the centre.
    {{2560, 1080},
     {30, 930, 300, 120},
     {2395, 15, 150, 75},
     {1055, 465, 450, 150},
     {30, 30, 2500, 1020},
     {2440, 960, 75, 75}},
    // 4:3: scale 768/720, 960 reference pixels wide.
    {{1024, 768},
     {21.3333f, 661.3333f, 213.3333f, 85.3333f},
     {906.6667f, 10.6667f, 106.6667f, 53.3333f},
     {352, 330.6667f, 320, 106.6667f},
     {21.3333f, 21.3333f, 981.3333f, 725.3333f},
     {938.6667f, 682.6667f, 53.3333f, 53.3333f}},
};

TEST_F(Layout, AnchorsPivotsAndNestingAtSeveralWindowSizes) {
  build();
  for (const WindowCase& w : kWindows) {
    const std::string at = std::to_string(int(w.window.x)) + "x" + std::to_string(int(w.window.y));
    auto els = engine::layout_screen(rt, w.window);
    auto rect_of = [&](engine::GameObject* g) {
      for (const auto& e : els)
        if (e.object == g) return e.rect;
      ADD_FAILURE() << g->name() << " not laid out at " << at;
      return Rect{};
    };
    expect_rect(rect_of(top_left), w.top_left, "TopLeft at " + at);
    expect_rect(rect_of(bottom_right), w.bottom_right, "BottomRight at " + at);
    expect_rect(rect_of(centre), w.centre, "Centre at " + at);
    expect_rect(rect_of(panel), w.panel, "Panel at " + at);
    expect_rect(rect_of(badge), w.badge, "Badge at " + at);
    // The same rectangles for a single element, as scripts ask for a tap point.
    expect_rect(*engine::screen_rect(*badge, w.window), w.badge, "screen_rect Badge at " + at);
  }
}

TEST_F(Layout, ScaleShrinksAboutThePivotAndCarriesToChildren) {
  build();
  centre->transform().set_local_scale({0.5f, 0.5f, 1});
  // A child filling its parent shrinks with it.
  engine::GameObject* fill =
      element("Fill", centre, {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}});
  auto r = engine::screen_rect(*centre, {1280, 720});
  expect_rect(*r, {565, 335, 150, 50}, "scaled centre");
  expect_rect(*engine::screen_rect(*fill, {1280, 720}), {565, 335, 150, 50}, "its child");
}

TEST_F(Layout, OnlyActiveObjectsAndEnabledCanvasesAreShownInDrawOrder) {
  engine::GameObject* back = canvas("Back", 0);
  engine::GameObject* front = canvas("Front", 5);
  engine::GameObject* a = element("A", back, {});
  engine::GameObject* a_child = element("AChild", a, {});
  engine::GameObject* b = element("B", back, {});
  engine::GameObject* hidden = element("Hidden", back, {});
  element("UnderHidden", hidden, {});
  engine::GameObject* f = element("F", front, {});
  hidden->set_active(false);
  // Created after the front canvas, but drawn first because of its lower sort order.
  engine::GameObject* late = canvas("Late", 0);

  auto names = [&] {
    std::vector<std::string> out;
    for (const auto& e : engine::layout_screen(rt, {1280, 720})) out.push_back(e.object->name());
    return out;
  };
  EXPECT_THAT(names(), ::testing::ElementsAre("Back", "A", "AChild", "B", "Late", "Front", "F"));

  front->get_component<engine::Canvas>()->set_enabled(false);
  late->set_active(false);
  EXPECT_THAT(names(), ::testing::ElementsAre("Back", "A", "AChild", "B"));
  (void)a_child, (void)b, (void)f;
}

TEST_F(Layout, ObjectsOutsideAnyCanvasHaveNoScreenRect) {
  engine::GameObject* loose = rt.create_object("Loose");
  loose->add_component<engine::RectTransform>();
  EXPECT_FALSE(engine::screen_rect(*loose, {1280, 720}).has_value());
  EXPECT_TRUE(engine::layout_screen(rt, {1280, 720}).empty());
}

// --- hit testing -----------------------------------------------------------------------------

class HitTest : public uitest::UiFixture {
 protected:
  // A full-screen background; buttons left and right of the centre; a label on the left one; a
  // decorative glow over the left one that lets touches through; a dialog over the right one
  // that does not; a small 30x30 button at the top.
  void SetUp() override {
    engine::GameObject* c = canvas();
    image("Background", c, {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}});
    left = button("Left", c, {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {-200, 0}, {200, 100}}, 1);
    engine::GameObject* label =
        element("Label", &left->game_object(), {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}});
    label->add_component<engine::Text>()->set_text("Play");
    right = button("Right", c, {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {200, 0}, {200, 100}}, 2);
    image("Glow", c, {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {-200, 0}, {300, 200}}, false);
    image("Dialog", c, {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {250, 0}, {100, 300}});
    small = button("Small", c, {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 250}, {30, 30}}, 3);
  }
  engine::Button *left, *right, *small;
};

struct HitCase {
  Vec2 offset;         // reference pixels from the window centre
  const char* button;  // expected button, or nullptr for none
  const char* why;
};

const HitCase kHits[] = {
    {{-200, 0}, "Left", "on the label: the press goes up to the button"},
    {{-290, 40}, "Left", "inside the left button, under the glow that lets touches through"},
    {{-310, 0}, nullptr, "just outside: the background takes it and presses nothing"},
    {{160, 0}, "Right", "the right button's uncovered part"},
    {{220, 0}, nullptr, "the dialog drawn over the right button blocks it"},
    {{0, 250}, "Small", "the small button itself"},
    {{0, 280}, "Small", "off the small button but within 48 dp of its centre"},
    {{0, 310}, nullptr, "beyond the 48 dp square"},
    {{0, 0}, nullptr, "between the buttons"},
};

TEST_F(HitTest, TopmostTargetWinsAtSeveralWindowSizes) {
  const Vec2 windows[] = {{1280, 720}, {1920, 1080}, {2560, 1080}, {1024, 768}};
  for (Vec2 w : windows) {
    auto els = engine::layout_screen(rt, w);
    const float s = w.y / 720.0f;
    const float min_size = 48.0f * (w.y / 360.0f);  // the desktop rule of UiSystem
    for (const HitCase& h : kHits) {
      const Vec2 p{w.x / 2 + h.offset.x * s, w.y / 2 + h.offset.y * s};
      engine::UiPointerTarget t = engine::pointer_target(els, p, min_size);
      const std::string got = t.button ? t.button->game_object().name() : "none";
      EXPECT_EQ(got, h.button ? h.button : "none") << h.why << " at " << w.x << "x" << w.y;
    }
  }
}

TEST_F(HitTest, ExpandedAreaNeverReachesThroughSomethingDrawnAbove) {
  // A panel drawn over the space just above the small button takes those touches.
  engine::GameObject* c = &small->game_object().transform().parent()->game_object();
  image("Cover", c, {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 290}, {200, 40}});
  auto els = engine::layout_screen(rt, {1280, 720});
  const float min_size = 96.0f;
  EXPECT_EQ(engine::pointer_target(els, {640, 360 + 280}, min_size).button, nullptr);
  EXPECT_EQ(engine::pointer_target(els, {640, 360 + 250}, min_size).button, small);
}

TEST_F(HitTest, NearestSmallButtonWinsWhereExpandedAreasOverlap) {
  engine::GameObject* c = &small->game_object().transform().parent()->game_object();
  engine::Button* next =
      button("Next", c, {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {40, 250}, {30, 30}}, 4);
  auto els = engine::layout_screen(rt, {1280, 720});
  // Small spans x -15...15, Next 25...55 (from the centre). 3 px from Small and 7 from Next:
  // Small, although Next is drawn later; then the other way round; then on Next itself.
  EXPECT_EQ(engine::pointer_target(els, {640 + 18, 360 + 250}, 96).button, small);
  EXPECT_EQ(engine::pointer_target(els, {640 + 22, 360 + 250}, 96).button, next);
  EXPECT_EQ(engine::pointer_target(els, {640 + 35, 360 + 250}, 96).button, next);
}

}  // namespace

TEST_F(HitTest, AMaskCutsWhatLiesUnderItToItsRectangleForDrawingAndTouches) {
  // A 200 x 100 window at the top left, nested in a bigger one, onto a wide button; a second
  // mask inside cuts to the part both share.
  engine::GameObject* c = canvas("Masks", 1);
  engine::GameObject* outer =
      element("Outer", c, {{0, 1}, {0, 1}, {0, 1}, {10, -10}, {300, 300}});
  outer->add_component<engine::RectMask>();
  engine::GameObject* inner =
      element("Inner", outer, {{0, 1}, {0, 1}, {0, 1}, {100, -50}, {400, 100}});
  inner->add_component<engine::RectMask>();
  engine::Button* wide =
      button("Wide", inner, {{0, 1}, {0, 1}, {0, 1}, {-500, 0}, {2000, 100}}, 7);
  auto els = engine::layout_screen(rt, {1280, 720});
  auto find = [&](const char* name) {
    for (const engine::UiElement& e : els)
      if (e.object->name() == name) return e;
    ADD_FAILURE() << name;
    return engine::UiElement{};
  };
  EXPECT_FALSE(find("Outer").clip.has_value());  // a mask cuts what is under it, not itself
  ASSERT_TRUE(find("Inner").clip.has_value());
  ASSERT_TRUE(find("Wide").clip.has_value());
  const engine::Rect shared = *find("Wide").clip;  // x 110...310, y 560...660 (from the bottom)
  EXPECT_FLOAT_EQ(shared.x, 110);
  EXPECT_FLOAT_EQ(shared.width, 200);
  EXPECT_FLOAT_EQ(shared.y, 560);
  EXPECT_FLOAT_EQ(shared.height, 100);
  EXPECT_EQ(engine::pointer_target(els, {200, 640}).button, wide);
  EXPECT_EQ(engine::pointer_target(els, {400, 640}).button, nullptr) << "beyond the outer mask";
  EXPECT_EQ(engine::pointer_target(els, {200, 670}).button, nullptr) << "above the inner mask";
  // A disabled mask cuts nothing.
  outer->get_component<engine::RectMask>()->set_enabled(false);
  inner->get_component<engine::RectMask>()->set_enabled(false);
  els = engine::layout_screen(rt, {1280, 720});
  EXPECT_FALSE(find("Wide").clip.has_value());
  EXPECT_EQ(engine::pointer_target(els, {1000, 640}).button, wide);
}
