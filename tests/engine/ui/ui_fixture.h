/*
 * Sets up a runtime with one Clicks component that writes down each handler call, and builds
 * canvases, elements, images and buttons for the UI tests. The builders stack: button starts from
 * image and image from element, which attaches the new object to the parent's transform, so a
 * parent must not be null. Buttons made here call Pick on the shared Clicks, and a test reads the
 * outcome through calls().
 */
#pragma once
// A runtime with the UI types registered, and small builders for canvases and elements.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/runtime.h"
#include "engine/scene/scene_system.h"
#include "engine/ui/ui.h"
#include "engine/ui/ui_layout.h"

namespace uitest {

// Records the handlers that buttons call by name.
class Clicks : public engine::Component {
 public:
  std::vector<std::string> calls;
  void Hit() { calls.push_back("Hit"); }
  void Pick(int n) { calls.push_back("Pick " + std::to_string(n)); }
  static void reflect(engine::TypeBuilder<Clicks>& t) {
    t.method("Hit", &Clicks::Hit).method("Pick", &Clicks::Pick);
  }
};

// size is passed on as size_delta, which adds to the span between the anchors: with anchors 0 and
// 1 across a canvas 1280 wide, a size of -40 gives 1240.
struct Anchoring {
  engine::Vec2 anchor_min{0.5f, 0.5f}, anchor_max{0.5f, 0.5f}, pivot{0.5f, 0.5f};
  engine::Vec2 position{0, 0}, size{100, 100};
};

class UiFixture : public ::testing::Test {
 protected:
  UiFixture() : scenes(rt, {}) {
    engine::register_ui_types(engine::Registry::global());
    engine::Registry::global().add<Clicks>("UiTestClicks");
  }

  engine::GameObject* canvas(const std::string& name = "Canvas", int sort_order = 0) {
    engine::GameObject* g = rt.create_object(name);
    g->add_component<engine::Canvas>()->sort_order = sort_order;
    return g;
  }
  engine::GameObject* element(const std::string& name, engine::GameObject* parent,
                              const Anchoring& a) {
    engine::GameObject* g = rt.create_object(name, &parent->transform());
    auto* rt_ = g->add_component<engine::RectTransform>();
    rt_->anchor_min = a.anchor_min;
    rt_->anchor_max = a.anchor_max;
    rt_->pivot = a.pivot;
    rt_->anchored_position = a.position;
    rt_->size_delta = a.size;
    return g;
  }
  // An element with an Image (a raycast target unless told otherwise).
  engine::GameObject* image(const std::string& name, engine::GameObject* parent, const Anchoring& a,
                            bool raycast = true) {
    engine::GameObject* g = element(name, parent, a);
    g->add_component<engine::Image>()->raycast_target = raycast;
    return g;
  }
  // An Image with a Button whose on_click calls Clicks.Pick(id) on `clicks`.
  engine::Button* button(const std::string& name, engine::GameObject* parent, const Anchoring& a,
                         int id) {
    engine::GameObject* g = image(name, parent, a);
    auto* b = g->add_component<engine::Button>();
    b->on_click.push_back({clicks, "Pick", id});
    return b;
  }
  std::vector<std::string>& calls() { return clicks->calls; }

  engine::Runtime rt;
  engine::SceneSystem scenes;
  // This runs before the constructor body registers Clicks, so the component is added by its C++
  // type and not by name. It has to stay below rt, since members are initialised in the order they
  // are declared.
  Clicks* clicks = rt.create_object("Handlers")->add_component<Clicks>();
};

}  // namespace uitest
