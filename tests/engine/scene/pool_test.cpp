// Pooled copies (Runtime::instantiate_pooled): a copy built into the objects of an earlier,
// destroyed one must be the copy a fresh instantiate makes (the same hooks, fields, names,
// order and ids), while references to the earlier one stay empty; a tree whose shape changed
// is never built into.
#include <gtest/gtest.h>

#include "../core/recorder.h"

namespace pool_test {
namespace {

using engine::GameObject;
using engine::Json;
using engine::Ref;
using test::Recorder;

// Holds state of its own beyond its fields (a pooled copy must not keep it) and references
// inside and outside its tree.
class Driver : public engine::Component {
 public:
  float speed = 0;
  std::vector<int> gears;
  GameObject* seat = nullptr;
  Ref<GameObject> road;
  void update() override { ++frames_driven_; }
  int frames_driven() const { return frames_driven_; }
  static void reflect(engine::TypeBuilder<Driver>& t) {
    t.field("speed", &Driver::speed)
        .field("gears", &Driver::gears)
        .field("seat", &Driver::seat)
        .field("road", &Driver::road);
  }

 private:
  int frames_driven_ = 0;
};

constexpr const char* kScene = R"({"objects": [
  {"id": 1, "name": "Templates", "active": false, "children": [
    {"id": 2, "name": "Car", "tag": "Traffic", "layer": 4, "position": [1, 2, 3],
     "rotation": [0, 0.6, 0, 0.8], "components": [
       {"type": "Driver", "fields": {"speed": 12, "gears": [1, 2], "seat": {"ref": 3},
                                     "road": {"ref": 9}}},
       {"type": "Recorder", "fields": {"label": "car", "other": {"ref": 4}}}],
     "children": [
       {"id": 3, "name": "Seat", "components": [
         {"type": "Recorder", "enabled": false, "fields": {"label": "seat"}}]},
       {"id": 4, "name": "Lamp", "active": false, "components": [
         {"type": "Recorder", "fields": {"label": "lamp", "other": {"ref": 2}}}]}]}]},
  {"id": 9, "name": "Road"}]})";

// The hooks of the journal, but fixed_update: whether a frame has a fixed step depends on the
// time, not on how the copy was made.
std::vector<std::string> hooks() {
  std::vector<std::string> out;
  for (const std::string& h : test::journal())
    if (h.find("fixed_update") == std::string::npos) out.push_back(h);
  return out;
}

class Pool : public test::RuntimeFixture {
 protected:
  Pool() {
    engine::Registry::global().add<Driver>("Driver");
    scenes.load_json(Json::parse(kScene), "pool.json");
    original = rt.find_by_path("/Templates/Car");
  }
  GameObject* pooled() {
    return rt.instantiate_pooled(*original, {5, 0, 7}, engine::Quat::euler({0, 90, 0}));
  }
  GameObject* fresh() {
    return rt.instantiate(*original, {5, 0, 7}, engine::Quat::euler({0, 90, 0}));
  }
  // Everything a copy shows: its saved tree, the hooks of its making and first frame, and
  // where its ids start.
  struct Seen {
    Json saved;
    std::vector<std::string> hooks;
    uint64_t first_id_offset = 0;
    int frames_driven = 0;
    bool operator==(const Seen&) const = default;
  };
  Seen make_and_watch(bool from_pool) {
    test::journal().clear();
    const uint64_t next = rt.next_object_id();
    GameObject* copy = from_pool ? pooled() : fresh();
    rt.frame();
    Seen seen{scenes.save_roots({copy}), hooks(), copy->id() - next,
              copy->get_component<Driver>()->frames_driven()};
    rt.destroy(copy);
    rt.frame();  // gone at the end of it
    return seen;
  }
  // A copy's life that changes what it can: fields, state of its own, pose, tag, name,
  // activation, and a component added by code.
  void live(GameObject* car) {
    auto* d = car->get_component<Driver>();
    d->speed = 99;
    d->gears = {7, 7, 7};
    d->seat = nullptr;
    car->set_tag("Wreck");
    car->set_name("Renamed");
    car->set_layer(9);
    car->transform().set_local_scale({3, 3, 3});
    car->transform().find("Lamp")->game_object().set_active(true);
    car->transform().find("Seat")->game_object().get_component<Recorder>()->set_enabled(true);
    car->add_component<Recorder>()->label = "extra";
    rt.frame();
    rt.frame();
  }
  GameObject* original = nullptr;
};

TEST_F(Pool, AReusedCopyIsTheCopyAFreshOneWouldBe) {
  const Seen reference = make_and_watch(false);
  GameObject* first = pooled();
  live(first);
  Ref<GameObject> stale = first;
  Ref<Driver> stale_driver = first->get_component<Driver>();
  rt.destroy(first);
  rt.frame();
  ASSERT_EQ(rt.pool().ready_count(), 1u);
  const uint64_t misses = rt.pool().misses(), reuses = rt.pool().reuses();

  test::journal().clear();
  const uint64_t next = rt.next_object_id();
  GameObject* again = pooled();
  EXPECT_EQ(again, first) << "built into the same memory";
  EXPECT_EQ(rt.pool().misses(), misses);
  EXPECT_EQ(rt.pool().reuses(), reuses + 1);
  EXPECT_FALSE(stale) << "references to the last life stay empty";
  EXPECT_FALSE(stale_driver);
  EXPECT_EQ(again->id(), next) << "new ids, as a new copy takes them";
  rt.frame();
  Seen seen{scenes.save_roots({again}), hooks(), again->id() - next,
            again->get_component<Driver>()->frames_driven()};
  EXPECT_EQ(seen.saved, reference.saved);
  EXPECT_EQ(seen.hooks, reference.hooks);
  EXPECT_EQ(seen.frames_driven, 1) << "its own state starts afresh";
  EXPECT_EQ(again->get_components<Recorder>().size(), 1u) << "the extra component is gone";
  EXPECT_EQ(again->get_component<Driver>()->seat, &again->transform().find("Seat")->game_object());
  EXPECT_EQ(again->get_component<Driver>()->road.get(), rt.find_by_path("/Road"));

  // Its destruction hooks are a fresh copy's too.
  test::journal().clear();
  rt.destroy(again);
  rt.frame();
  const std::vector<std::string> pooled_end = hooks();
  GameObject* other = fresh();
  rt.frame();
  test::journal().clear();
  rt.destroy(other);
  rt.frame();
  EXPECT_EQ(pooled_end, hooks());
}

TEST_F(Pool, ATreeIsReusedOnlyOnceItsFrameHasEnded) {
  GameObject* first = pooled();
  rt.destroy_immediate(first);
  EXPECT_TRUE(first->destroyed()) << "still readable until the end of the frame";
  GameObject* second = pooled();
  EXPECT_NE(second, first);
  EXPECT_EQ(rt.pool().misses(), 2u);
  rt.frame();
  EXPECT_EQ(rt.pool().ready_count(), 1u);
  EXPECT_EQ(pooled(), first);
}

TEST_F(Pool, AChangedShapeIsNeverBuiltInto) {
  struct Case {
    const char* name;
    std::function<void(engine::Runtime&, GameObject& original, GameObject& copy)> change;
    bool taken_back;  // the destroyed copy goes to the pool
    bool reused;      // the next copy is built into it
  };
  const Case cases[] = {
      {"a child of the copy destroyed",
       [](engine::Runtime& rt, GameObject&, GameObject& c) {
         rt.destroy_immediate(&c.transform().find("Seat")->game_object());
       },
       false, false},
      {"a component the copy made destroyed",
       [](engine::Runtime& rt, GameObject&, GameObject& c) { rt.destroy_immediate(c.get_component<Recorder>()); },
       false, false},
      {"a child added to the copy",
       [](engine::Runtime& rt, GameObject&, GameObject& c) { rt.create_object("Trailer", &c.transform()); }, false,
       false},
      {"a child moved out of the copy",
       [](engine::Runtime&, GameObject&, GameObject& c) { c.transform().find("Lamp")->set_parent(nullptr); }, false,
       false},
      {"the original given a child",
       [](engine::Runtime& rt, GameObject& o, GameObject&) { rt.create_object("Roof", &o.transform()); }, true,
       false},
      {"the original given a component",
       [](engine::Runtime& rt, GameObject& o, GameObject&) { o.add_component<Driver>(); }, true, false},
      {"the original's field changed", [](engine::Runtime& rt, GameObject& o, GameObject&) {
         o.get_component<Driver>()->speed = 3;
       },
       true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (auto* r : std::vector<GameObject*>(rt.roots())) rt.destroy_immediate(r);
    rt.frame();
    scenes.load_json(Json::parse(kScene), "pool.json");
    original = rt.find_by_path("/Templates/Car");
    GameObject* copy = pooled();
    c.change(rt, *original, *copy);
    const size_t ready = rt.pool().ready_count();
    rt.destroy(copy);
    rt.frame();
    EXPECT_EQ(rt.pool().ready_count() - ready, c.taken_back ? 1u : 0u);
    const uint64_t misses = rt.pool().misses();
    GameObject* next = pooled();
    EXPECT_EQ(rt.pool().misses(), c.reused ? misses : misses + 1);
    EXPECT_EQ(next == copy, c.reused);
    // Whichever way it was made, it is the copy of the original as it is now.
    Json pooled_saved = scenes.save_roots({next});
    rt.destroy_immediate(next);
    EXPECT_EQ(pooled_saved, scenes.save_roots({fresh()}));
  }
}

TEST_F(Pool, CopiesOfDifferentOriginalsAreKeptApart) {
  GameObject* road = rt.find_by_path("/Road");
  GameObject* car = pooled();
  GameObject* road_copy = rt.instantiate_pooled(*road, {}, {});
  rt.destroy(car);
  rt.destroy(road_copy);
  rt.frame();
  EXPECT_EQ(rt.instantiate_pooled(*road, {}, {}), road_copy);
  EXPECT_EQ(pooled(), car);
  EXPECT_EQ(rt.pool().misses(), 2u);
}

}  // namespace
}  // namespace pool_test
