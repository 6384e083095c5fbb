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

}  // namespace
