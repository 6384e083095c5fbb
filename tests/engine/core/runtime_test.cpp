// The lifecycle and frame order that game code is written for.
#include <gmock/gmock.h>

#include "engine/core/time.h"
#include "recorder.h"

using ::testing::ElementsAre;
using test::journal;

namespace {

class FrameOrder : public test::RuntimeFixture {};

TEST_F(FrameOrder, OneFrameRunsHooksInTheDocumentedOrder) {
  test::StepSystem steps;
  rt.add_system(&steps);
  rt.begin_building();
  engine::GameObject* a = make("a");
  rt.end_building({a});
  // awake and on_enable at activation, before any frame.
  EXPECT_THAT(journal(), ElementsAre("a.awake", "a.on_enable"));
  journal().clear();
  // 1/60 s frames: the first frame has no fixed step yet (0.0167 < 0.02), the second has one.
  rt.frame();
  EXPECT_THAT(journal(), ElementsAre("a.start", "a.update", "a.late_update", "render"));
  journal().clear();
  rt.frame();
  EXPECT_THAT(journal(), ElementsAre("a.fixed_update", "physics", "a.update", "a.late_update",
                                     "render"));
  rt.remove_system(&steps);
}

TEST_F(FrameOrder, FixedStepsFollowScaledTime) {
  engine::GameObject* a = make("a");
  frames(60);  // one second: fifty 0.02 s steps
  EXPECT_EQ(only("a.fixed_update").size(), 50u);
  journal().clear();
  engine::Time::set_time_scale(0.5f);
  frames(60);
  EXPECT_EQ(only("a.fixed_update").size(), 25u);
  journal().clear();
  engine::Time::set_time_scale(0.0f);
  frames(60);
  EXPECT_TRUE(only("a.fixed_update").empty());
  EXPECT_EQ(only("a.update").size(), 60u);  // frames still run at time scale 0
  (void)a;
}

TEST_F(FrameOrder, HierarchyOrderAndActivation) {
  engine::GameObject* parent = make("p");
  engine::GameObject* child = rt.create_object("c", &parent->transform());
  child->set_active(false);
  child->add_component<test::Recorder>()->label = "c";  // inactive: no awake yet
  make("q");
  frames(1);
  EXPECT_THAT(only("p.update"), ElementsAre("p.update"));
  EXPECT_TRUE(only("c.").empty());
  journal().clear();

  child->set_active(true);  // first activation: awake and on_enable at once, start next frame
  EXPECT_THAT(journal(), ElementsAre("c.awake", "c.on_enable"));
  journal().clear();
  frames(1);
  EXPECT_THAT(frame_hooks(), ElementsAre("c.start", "p.update", "c.update", "q.update",
                                     "p.late_update", "c.late_update", "q.late_update"));
  journal().clear();

  parent->set_active(false);  // the child goes with its parent
  EXPECT_THAT(journal(), ElementsAre("p.on_disable", "c.on_disable"));
  EXPECT_FALSE(child->active_in_hierarchy());
  EXPECT_TRUE(child->active_self());
  journal().clear();
  parent->set_active(true);  // awake never runs twice
  EXPECT_THAT(journal(), ElementsAre("p.on_enable", "c.on_enable"));
}

TEST_F(FrameOrder, DisabledComponentGetsNoUpdatesButKeepsItsTimedCalls) {
  engine::GameObject* a = make("a");
  frames(1);
  rec(a).invoke_repeating("Tick", 0, 0.1);
  rec(a).set_enabled(false);
  journal().clear();
  frames(30);
  EXPECT_TRUE(only("a.update").empty());
  EXPECT_GE(rec(a).count, 5);
}

TEST_F(FrameOrder, DestroyIsDeferredToTheEndOfTheFrameAndImmediateIsAtOnce) {
  engine::GameObject* a = make("a");
  engine::GameObject* b = make("b");
  engine::Ref<engine::GameObject> ref_a = a;
  frames(1);
  journal().clear();
  rt.destroy(a);
  EXPECT_TRUE(ref_a);  // still there until the end of the frame
  EXPECT_EQ(rt.find("a"), a);
  frames(1);
  EXPECT_FALSE(ref_a);
  EXPECT_EQ(rt.find("a"), nullptr);
  EXPECT_THAT(frame_hooks(), ElementsAre("a.update", "b.update", "a.late_update", "b.late_update",
                                         "a.on_disable", "a.on_destroy"));

  engine::Ref<engine::GameObject> ref_b = b;
  rt.destroy_immediate(b);
  EXPECT_FALSE(ref_b);
  EXPECT_EQ(rt.find("b"), nullptr);
}

TEST_F(FrameOrder, ComponentsInChildrenSkipInactiveBranchesUnlessAsked) {
  // root > hidden (inactive) > under_hidden;  root > shown > under_shown
  engine::GameObject* root = make("root");
  engine::GameObject* hidden = make("hidden", &root->transform());
  make("under_hidden", &hidden->transform());
  engine::GameObject* shown = make("shown", &root->transform());
  make("under_shown", &shown->transform());
  hidden->set_active(false);
  auto labels = [](engine::GameObject* from, bool include_inactive) {
    std::vector<std::string> out;
    for (auto* r : from->get_components_in_children<test::Recorder>(include_inactive))
      out.push_back(r->label);
    return out;
  };
  struct Case {
    engine::GameObject* from;
    bool include_inactive;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {root, false, {"root", "shown", "under_shown"}},
      {root, true, {"root", "hidden", "under_hidden", "shown", "under_shown"}},
      {hidden, false, {}},
      {hidden, true, {"hidden", "under_hidden"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(labels(c.from, c.include_inactive), c.expected)
        << c.from->name() << (c.include_inactive ? " with inactive" : "");
}

TEST_F(FrameOrder, FindByTagNameAndPath) {
  engine::GameObject* root = make("root");
  engine::GameObject* hidden = make("hidden", &root->transform());
  engine::GameObject* player = make("bike", &root->transform());
  hidden->set_tag("Player");
  player->set_tag("Player");
  hidden->set_active(false);
  EXPECT_EQ(rt.find_with_tag("Player"), player);  // first ACTIVE one
  EXPECT_EQ(rt.find("hidden"), nullptr);           // by name: active only
  EXPECT_EQ(rt.find_by_path("/root/hidden"), hidden);  // by path: inactive too
  EXPECT_EQ(rt.find_objects_with_tag("Player").size(), 1u);
}

TEST_F(FrameOrder, AppPauseIsHeardOnEachRealChangeAndStopsFrames) {
  engine::GameObject* a = make("a");
  frames(1);
  journal().clear();
  rt.set_app_paused(true);
  rt.set_app_paused(true);  // not a change
  frames(10);
  rt.set_app_paused(false);
  EXPECT_THAT(journal(), ElementsAre("a.pause", "a.resume"));
  (void)a;
}

TEST_F(FrameOrder, TransformHierarchyKeepsWorldPoseWhenReparented) {
  engine::GameObject* p = rt.create_object("p");
  engine::GameObject* c = rt.create_object("c");
  p->transform().set_position({10, 0, 0});
  p->transform().set_rotation(engine::Quat::euler(0, 90, 0));
  c->transform().set_position({10, 0, 5});
  c->transform().set_parent(&p->transform());
  EXPECT_NEAR(c->transform().position().z, 5, 1e-4);
  EXPECT_NEAR(c->transform().position().x, 10, 1e-4);
  p->transform().set_position({0, 0, 0});
  EXPECT_NEAR(c->transform().position().x, 0, 1e-4);
  EXPECT_NEAR(c->transform().position().z, 5, 1e-4);
  // forward of a 90-degree yaw is +x
  EXPECT_NEAR(p->transform().forward().x, 1, 1e-4);
}

// The frame calls a per-frame hook only on classes that have it: however a class overrides it
// (inherited, or in a private section the check cannot see), it is called, in hierarchy order.
class Quiet : public engine::Component {};
class Inherits : public test::Recorder {};
class Hidden : public engine::Component {
 private:
  void update() override { test::journal().push_back("hidden.update"); }
  void late_update() override { test::journal().push_back("hidden.late_update"); }
};

TEST_F(FrameOrder, HooksAreCalledOnEveryClassThatHasThemAndOnlyThose) {
  make("a")->add_component<Quiet>();
  rt.create_object("inherits")->add_component<Inherits>()->label = "inherits";
  rt.create_object("hidden")->add_component<Hidden>();
  // Made by hand: a class the runtime is not told about has every hook.
  rt.create_object("by_hand")->add_component(std::make_unique<test::Recorder>());
  EXPECT_EQ(rt.create_object("q")->add_component<Quiet>()->frame_hooks(), 0);
  frames(1);
  std::vector<std::string> updates;
  for (const auto& e : frame_hooks())
    if (e.find("update") != std::string::npos) updates.push_back(e);
  EXPECT_THAT(updates, ::testing::ElementsAre("a.update", "inherits.update", "hidden.update",
                                              "r.update", "a.late_update",
                                              "inherits.late_update", "hidden.late_update",
                                              "r.late_update"));
}

}  // namespace
