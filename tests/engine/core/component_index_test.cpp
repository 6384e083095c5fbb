// The runtime's own index of components and tags: what systems iterate every frame.
#include <gmock/gmock.h>

#include "recorder.h"

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

class Index : public test::RuntimeFixture {
 protected:
  std::vector<std::string> listed() {
    std::vector<std::string> out;
    for (test::Recorder* r : rt.components<test::Recorder>()) out.push_back(r->label);
    return out;
  }
  std::vector<std::string> listed_all() {
    std::vector<std::string> out;
    for (test::Recorder* r : rt.all_components<test::Recorder>()) out.push_back(r->label);
    return out;
  }
  std::vector<std::string> tagged(const std::string& tag) {
    std::vector<std::string> out;
    for (engine::GameObject* g : rt.find_all_with_tag(tag)) out.push_back(g->name());
    return out;
  }
};

TEST_F(Index, ComponentsFollowEveryChangeInHierarchyOrder) {
  engine::GameObject* a = make("a");
  engine::GameObject* b = make("b");
  engine::GameObject* a1 = make("a1", &a->transform());
  EXPECT_THAT(listed(), ElementsAre("a", "a1", "b"));

  rec(a1).set_enabled(false);
  EXPECT_THAT(listed(), ElementsAre("a", "b"));
  EXPECT_THAT(listed_all(), ElementsAre("a", "a1", "b"));  // disabled ones stay in the full list
  rec(a1).set_enabled(true);

  a->set_active(false);  // takes its child with it
  EXPECT_THAT(listed(), ElementsAre("b"));
  EXPECT_THAT(listed_all(), ElementsAre("a", "a1", "b"));
  a->set_active(true);

  a1->transform().set_parent(&b->transform());
  EXPECT_THAT(listed(), ElementsAre("a", "b", "a1"));

  engine::GameObject* c = make("c", &b->transform());
  EXPECT_THAT(listed(), ElementsAre("a", "b", "a1", "c"));

  rt.destroy(b);  // deferred: still listed until the end of the frame
  EXPECT_THAT(listed(), ElementsAre("a", "b", "a1", "c"));
  rt.frame();
  EXPECT_THAT(listed(), ElementsAre("a"));
  rt.destroy_immediate(a);
  EXPECT_THAT(listed(), IsEmpty());
  EXPECT_THAT(listed_all(), IsEmpty());
  (void)c;
}

TEST_F(Index, AListStaysValidWhileTheLoopChangesTheTree) {
  for (int i = 0; i < 4; ++i) make("r" + std::to_string(i));
  std::vector<std::string> seen;
  for (test::Recorder* r : rt.components<test::Recorder>()) {
    seen.push_back(r->label);
    make("new_" + r->label);  // the index is rebuilt, the loop goes on over its snapshot
    rt.components<test::Recorder>();
  }
  EXPECT_THAT(seen, ElementsAre("r0", "r1", "r2", "r3"));
  EXPECT_EQ(rt.components<test::Recorder>().size(), 8u);
}

TEST_F(Index, TwoRuntimesNeverSeeEachOthersObjects) {
  make("here");
  engine::Runtime other;
  other.create_object("there")->add_component<test::Recorder>();
  other.create_object("p")->set_tag("Player");
  EXPECT_EQ(other.components<test::Recorder>().size(), 1u);
  EXPECT_THAT(listed(), ElementsAre("here"));
  EXPECT_EQ(rt.find_with_tag("Player"), nullptr);
}

TEST_F(Index, TagsFollowRetaggingActivationAndDestruction) {
  engine::GameObject* a = make("a");
  engine::GameObject* b = make("b");
  engine::GameObject* child = make("child", &a->transform());
  EXPECT_EQ(rt.find_with_tag("Player"), nullptr);

  b->set_tag("Player");
  child->set_tag("Player");
  EXPECT_EQ(rt.find_with_tag("Player"), child);  // hierarchy order: a's child before b
  EXPECT_THAT(tagged("Player"), ElementsAre("child", "b"));

  a->set_active(false);
  EXPECT_EQ(rt.find_with_tag("Player"), b);
  a->set_active(true);

  child->set_tag("Untagged");
  EXPECT_THAT(tagged("Player"), ElementsAre("b"));
  rt.destroy(b);  // deferred: found until the end of the frame, then gone
  EXPECT_EQ(rt.find_with_tag("Player"), b);
  rt.frame();
  EXPECT_EQ(rt.find_with_tag("Player"), nullptr);
}

// Copies and destroyed trees are followed without a walk of the whole tree: after each step of
// copies, additions and destructions in any interleaving, the lists are what a walk of the tree
// gives, and a list taken before the step is unchanged.
TEST_F(Index, CopiesAndDestroyedTreesInAnyInterleavingKeepTheOrderAndTheSnapshots) {
  // What the index should say: the tree walked in hierarchy order.
  auto walked = [&](bool enabled_only) {
    std::vector<std::string> out;
    rt.for_each_object([&](engine::GameObject& o) {
      if (!o.active_in_hierarchy() && enabled_only) return;
      for (auto& c : o.components())
        if (auto* r = dynamic_cast<test::Recorder*>(c.get()); r && !r->destroyed() &&
                                                              (!enabled_only || r->enabled()))
          out.push_back(r->label);
    }, !enabled_only);
    return out;
  };
  auto walked_tag = [&](const std::string& tag) {
    std::vector<std::string> out;
    rt.for_each_object([&](engine::GameObject& o) {
      if (o.active_in_hierarchy() && o.tag() == tag) out.push_back(o.name());
    }, false);
    return out;
  };
  engine::GameObject* road = make("road");
  engine::GameObject* car = make("car");
  make("wheel", &car->transform())->set_tag("Wheel");
  engine::GameObject* seat = make("seat", &car->transform());
  make("belt", &seat->transform());
  engine::GameObject* parked = make("parked");
  parked->set_active(false);
  engine::GameObject* last_copy = nullptr;
  auto copy = [&](engine::GameObject* of) { return last_copy = rt.instantiate(*of); };
  auto relabel = [](engine::GameObject* tree, const std::string& suffix) {
    std::function<void(engine::GameObject&)> walk = [&](engine::GameObject& o) {
      for (auto* r : o.get_components<test::Recorder>()) r->label += suffix;
      for (auto* ch : o.transform().children()) walk(ch->game_object());
    };
    walk(*tree);
  };
  struct Step {
    const char* what;
    std::function<void()> run;
  };
  const std::vector<Step> steps = {
      {"a copy of a tree", [&] { relabel(copy(car), "'"); }},
      {"the copy destroyed at once", [&] { rt.destroy_immediate(last_copy); }},
      {"a copy destroyed before anything asks", [&] {
         copy(car);
         rt.destroy_immediate(last_copy);
       }},
      {"two copies, a component added to the first", [&] {
         auto* first = copy(car);
         relabel(first, "1");
         relabel(copy(car), "2");
         first->add_component<test::Recorder>()->label = "extra";
       }},
      {"a child of the latest copy destroyed", [&] {
         rt.destroy_immediate(&last_copy->transform().child(1)->game_object());
       }},
      {"an older root destroyed", [&] { rt.destroy_immediate(road); }},
      {"a copy of an inactive tree", [&] { relabel(copy(parked), "'"); }},
      {"a copy with a disabled component, then destroyed at the end of the frame", [&] {
         auto* c = copy(car);
         relabel(c, "d");
         c->get_component<test::Recorder>()->set_enabled(false);
         rt.destroy(c);
         rt.frame();
       }},
      {"a copy, then an inner child of the original destroyed", [&] {
         relabel(copy(car), "3");
         rt.destroy_immediate(&seat->transform().child(0)->game_object());
       }},
      {"a copy re-parented under another", [&] {
         auto* c = copy(car);
         relabel(c, "4");
         c->transform().set_parent(&car->transform());
       }},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    const auto before = rt.components<test::Recorder>();
    const auto before_all = rt.all_components<test::Recorder>();
    const std::vector<test::Recorder*> kept(before.begin(), before.end());
    const std::vector<test::Recorder*> kept_all(before_all.begin(), before_all.end());
    step.run();
    EXPECT_EQ(listed(), walked(true));
    EXPECT_EQ(listed_all(), walked(false));
    EXPECT_EQ(tagged("Wheel"), walked_tag("Wheel"));
    EXPECT_EQ(before.vector(), kept);  // a list handed out before stays as it was
    EXPECT_EQ(before_all.vector(), kept_all);
    // The frame's own list: updates in hierarchy order (and, under AddressSanitizer, nothing
    // left of a destroyed tree once the frame has freed it).
    const auto expected = walked(true);
    test::journal().clear();
    rt.frame();
    std::vector<std::string> updated;
    for (const auto& e : test::journal())
      if (e.size() > 7 && e.compare(e.size() - 7, 7, ".update") == 0)
        updated.push_back(e.substr(0, e.size() - 7));
    EXPECT_EQ(updated, expected);
  }
}

}  // namespace
