// The UI components as scene files describe them, and the state game code relies on.
#include <gmock/gmock.h>

#include "engine/core/log.h"
#include "ui_fixture.h"

namespace {

using engine::Json;
using ::testing::ElementsAre;

class UiComponents : public uitest::UiFixture {};

// Handlers comes first as id 1 and takes the calls of both the button and the slider. The slider's
// fill_rect refers to id 6, which is its own child and appears later in the text.
const char* kMenu = R"({"objects": [
  {"id": 1, "name": "Handlers", "components": [{"type": "UiTestClicks"}]},
  {"id": 2, "name": "Canvas", "components": [
     {"type": "Canvas", "fields": {"sort_order": 2, "reference_resolution": [1280, 720]}}],
   "children": [
     {"id": 3, "name": "Title", "components": [
        {"type": "RectTransform", "fields": {"anchor_min": [0, 1], "anchor_max": [1, 1],
                                             "pivot": [0.5, 1], "size_delta": [0, 90]}},
        {"type": "Text", "fields": {"text": "Pillion", "font_size": 48,
                                    "color": [1, 0.5, 0, 1], "raycast_target": false}}]},
     {"id": 4, "name": "Level4", "components": [
        {"type": "RectTransform"},
        {"type": "Image", "fields": {"color": [0, 0, 1], "fill_method": 1, "fill_amount": 0.25}},
        {"type": "Button", "fields": {"on_click": [
           {"target": {"ref": 1, "type": "UiTestClicks"}, "method": "Pick", "arg": 4},
           {"target": {"ref": 1, "type": "UiTestClicks"}, "method": "Hit"}]}}]},
     {"id": 5, "name": "Energy", "components": [
        {"type": "RectTransform"},
        {"type": "Slider", "fields": {"min_value": 0, "max_value": 2, "value": 1.5,
                                      "fill_rect": {"ref": 6, "type": "RectTransform"},
                                      "on_value_changed": [
           {"target": {"ref": 1, "type": "UiTestClicks"}, "method": "Hit"}]}}],
      "children": [{"id": 6, "name": "Fill", "components": [{"type": "RectTransform"}]}]}
   ]}]})";

TEST_F(UiComponents, SceneFileFieldsReachTheComponentsAndSaveBack) {
  auto roots = scenes.load_json(Json::parse(kMenu), "menu-test");
  auto* clicks = roots[0]->get_component<uitest::Clicks>();
  engine::GameObject* canvas = roots[1];
  EXPECT_EQ(canvas->get_component<engine::Canvas>()->sort_order, 2);

  auto* title = canvas->transform().find("Title")->game_object().get_component<engine::Text>();
  EXPECT_EQ(title->text(), "Pillion");
  EXPECT_EQ(title->font_size, 48);
  EXPECT_EQ(title->color, engine::Color(1, 0.5f, 0, 1));  // inherited from Graphic
  EXPECT_FALSE(title->raycast_target);

  auto& level = canvas->transform().find("Level4")->game_object();
  auto* img = level.get_component<engine::Image>();
  // The scene file gives the fill method as the number 1, which stands for Horizontal.
  EXPECT_EQ(img->fill_method, engine::FillMethod::Horizontal);
  EXPECT_FLOAT_EQ(img->fill_amount, 0.25f);
  // Three numbers in the file are enough for a colour; alpha becomes 1.
  EXPECT_EQ(img->color, engine::Color(0, 0, 1, 1));

  // Bound by name, with and without an int.
  EXPECT_TRUE(level.get_component<engine::Button>()->press());
  // Handlers run in the order they are listed. Pick gets the stored 4, and the entry without an
  // arg reaches Hit, which takes none.
  EXPECT_THAT(clicks->calls, ElementsAre("Pick 4", "Hit"));

  // A stored slider value is no change: loading called nothing, but the fill shows it.
  auto& energy = canvas->transform().find("Energy")->game_object();
  auto* slider = energy.get_component<engine::Slider>();
  EXPECT_FLOAT_EQ(slider->value(), 1.5f);
  // 1.5 on a range from 0 to 2 is 1.5 / 2 = 0.75 of the way, and the slider shows that by moving
  // the right anchor of its fill.
  EXPECT_FLOAT_EQ(energy.transform()
                      .find("Fill")
                      ->game_object()
                      .get_component<engine::RectTransform>()
                      ->anchor_max.x,
                  0.75f);
  EXPECT_THAT(clicks->calls, ElementsAre("Pick 4", "Hit"));

  // Text set from code is what a save writes.
  title->set_text("Level 4");
  // Only the canvas is saved, so Handlers stays out even though the bindings point at it.
  Json saved = scenes.save_roots({canvas});
  const std::string dump = saved.dump();
  EXPECT_NE(dump.find("\"text\":\"Level 4\""), std::string::npos) << dump;
}

TEST_F(UiComponents, SliderKeepsItsValueInRangeAndReportsChanges) {
  engine::GameObject* c = canvas();
  engine::GameObject* g = element("Bar", c, {});
  engine::GameObject* fill = element("Fill", g, {});
  // The slider keeps its default range, which the cases below show to be 0 to 1.
  auto* s = g->add_component<engine::Slider>();
  s->fill_rect = fill->get_component<engine::RectTransform>();
  s->on_value_changed.push_back({clicks, "Hit", std::nullopt});

  struct Case {
    float set, value, fill;
    size_t calls;
  };
  // The last number is the running total of calls and not the count for one step. Each case starts
  // from the value the one before it left, so the order matters: 0.5 set twice stays at one call.
  const Case cases[] = {
      {0.5f, 0.5f, 0.5f, 1},   // a change
      {0.5f, 0.5f, 0.5f, 1},   // the same value again: no call
      {-3.0f, 0.0f, 0.0f, 2},  // below the range: the minimum (an energy bar running out)
      {7.0f, 1.0f, 1.0f, 3},   // above: the maximum
  };
  for (const Case& k : cases) {
    s->set_value(k.set);
    EXPECT_FLOAT_EQ(s->value(), k.value) << "set " << k.set;
    EXPECT_FLOAT_EQ(fill->get_component<engine::RectTransform>()->anchor_max.x, k.fill);
    EXPECT_EQ(calls().size(), k.calls) << "set " << k.set;
  }
}

TEST_F(UiComponents, FillAmountSetterKeepsTheGaugeWithinZeroToOne) {
  engine::Image img;
  // 1.01 comes down to 1 and -0.2 up to 0, while 0.3 passes unchanged. The image was never added
  // to a game object, so the setter has to work without one.
  for (auto [in, out] : {std::pair{1.01f, 1.0f}, {-0.2f, 0.0f}, {0.3f, 0.3f}}) {
    img.set_fill_amount(in);
    EXPECT_FLOAT_EQ(img.fill_amount, out);
  }
}

TEST_F(UiComponents, ButtonWhoseTargetIsGoneLogsAndCarriesOn) {
  engine::GameObject* c = canvas();
  engine::GameObject* other = rt.create_object("Other");
  auto* gone = other->add_component<uitest::Clicks>();
  auto* b = element("B", c, {})->add_component<engine::Button>();
  // The lost target is listed first, so the single Hit from the second entry shows that the press
  // went past it.
  b->on_click.push_back({gone, "Hit", std::nullopt});
  b->on_click.push_back({clicks, "Hit", std::nullopt});
  // Destroys the object at once, so the press below meets a missing target without a frame in
  // between. `gone` must not be dereferenced after this.
  rt.destroy_immediate(other);
  EXPECT_TRUE(b->press());
  EXPECT_THAT(calls(), ElementsAre("Hit"));
}

}  // namespace
