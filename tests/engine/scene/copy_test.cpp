// Object copies: the direct copy (field by field through the registry) against the copy made
// by saving the tree to JSON and building it again, for a table of trees. Both copies are
// saved to JSON and compared, with the hooks they got and the references they hold.
#include <gmock/gmock.h>

#include "../core/recorder.h"
#include "engine/scene/method_binding.h"

namespace copy_test {

enum class Gear { Low, High, Reverse };

// A record whose codec has no copy of its own: copied through JSON, one value at a time.
struct Tuning {
  engine::GameObject* anchor = nullptr;
  float gain = 0;
};

}  // namespace copy_test

namespace engine {
// Saves the anchor as an object id and reads it back through the codec for object pointers, so the
// load context decides which object it means. That is how an anchor inside a copied tree can end
// up on the copy's own object.
template <>
struct FieldCodec<copy_test::Tuning> {
  static const char* type() { return "Tuning"; }
  static Json save(const copy_test::Tuning& v, SaveContext& s) {
    return Json{{"anchor", s.object_id(v.anchor)}, {"gain", v.gain}};
  }
  static void load(copy_test::Tuning& v, const Json& j, LoadContext& l) {
    // Anything but a JSON object is refused. Missing members are accepted and reset the value: no
    // anchor gives null and no gain gives 0.
    if (!j.is_object()) throw FieldError("expected a tuning");
    FieldCodec<GameObject*>::load(v.anchor, j.value("anchor", Json(nullptr)), l);
    v.gain = j.value("gain", 0.0f);
  }
};
}  // namespace engine

namespace copy_test {
namespace {

using engine::Json;
using test::Recorder;

// Carries a field of many different kinds, single and in lists, so that one component puts the
// various ways of copying a value to the test. A new kind of field belongs both here and in the
// first row's scene, otherwise the comparison would only see its default.
class Rig : public engine::Component {
 public:
  bool flag = false;
  int count = 0;
  float weight = 0;
  double precise = 0;
  std::string label;
  engine::Vec2 v2;
  engine::Vec3 v3;
  engine::Quat q;
  engine::Color color;
  Gear gear = Gear::Low;
  std::vector<Gear> gears;
  engine::GameObject* target = nullptr;
  engine::Ref<engine::GameObject> held;
  Recorder* counter = nullptr;
  engine::Ref<Recorder> counter_ref;
  std::vector<engine::Ref<engine::GameObject>> route;
  std::vector<Recorder*> recorders;
  std::vector<std::string> names;
  std::shared_ptr<engine::Material> paint;
  std::vector<std::shared_ptr<engine::Material>> paints;
  engine::MethodBinding on_hit;
  Tuning tuning;
  std::vector<Tuning> tunings;
  float speed() const { return speed_; }
  // Counts its calls, which shows whether a copy went through the setter or wrote the value behind
  // it.
  void set_speed(float s) {
    speed_ = s;
    ++speed_sets;
  }
  // Computed from the speed and described without a setter, so a copy can get it right only by
  // getting the speed right.
  float rpm() const { return speed_ * 10; }
  // Left out of reflect() on purpose of the count: a copy starts at 0 here and shows only the
  // setter calls made on itself.
  int speed_sets = 0;

  static void reflect(engine::TypeBuilder<Rig>& t) {
    t.enum_values<Gear>({{"Low", Gear::Low}, {"High", Gear::High}, {"Reverse", Gear::Reverse}})
        .field("flag", &Rig::flag)
        .field("count", &Rig::count)
        .field("weight", &Rig::weight)
        .field("precise", &Rig::precise)
        .field("label", &Rig::label)
        .field("v2", &Rig::v2)
        .field("v3", &Rig::v3)
        .field("q", &Rig::q)
        .field("color", &Rig::color)
        .field("gear", &Rig::gear)
        .field("gears", &Rig::gears)
        .field("target", &Rig::target)
        .field("held", &Rig::held)
        .field("counter", &Rig::counter)
        .field("counter_ref", &Rig::counter_ref)
        .field("route", &Rig::route)
        .field("recorders", &Rig::recorders)
        .field("names", &Rig::names)
        .field("paint", &Rig::paint)
        .field("paints", &Rig::paints)
        .field("on_hit", &Rig::on_hit)
        .field("tuning", &Rig::tuning)
        .field("tunings", &Rig::tunings)
        .property("speed", &Rig::speed, &Rig::set_speed)
        .property("rpm", &Rig::rpm);
  }

 private:
  float speed_ = 0;
};

// A base and a derived type that describes an inherited field again: the later entry wins.
class Base : public engine::Component {
 public:
  int level = 0;
  static void reflect(engine::TypeBuilder<Base>& t) { t.field("level", &Base::level); }
};
// Both descriptions of "level" end in the same inherited member, so level alone cannot tell which
// one was used. The setter also writes level_seen, which a plain write through the base's field
// would leave at 0.
class Derived : public Base {
 public:
  int level_seen = 0;
  void set_level(int l) {
    level = l;
    level_seen = l;
  }
  int get_level() const { return level; }
  static void reflect(engine::TypeBuilder<Derived>& t) {
    // The lookup result is dereferenced at once, so Base must already be registered under this
    // name when Derived is described.
    t.inherit(*engine::Registry::global().find("Base"))
        .property("level", &Derived::get_level, &Derived::set_level);
  }
};

// The scene is loaded afresh for each row, and both paths are looked up in it after loading.
struct Row {
  const char* name;
  const char* scene;
  const char* original;  // path of the object to copy
  const char* parent;    // path of the parent of the copy, or empty for a root
};

// Rig fields refer to the copied tree (ids of the original's own objects) and beyond it.
const Row kRows[] = {
    {"nested children with inner and outer references, lists, enums and materials",
     R"({"materials": {"Rider": {"color": [1, 0, 0, 1]}, "Road": {"color": [0, 0, 1, 1]}},
         "objects": [
       {"id": 1, "name": "Car", "tag": "Traffic", "layer": 3, "position": [1, 2, 3],
        "rotation": [0, 0.6, 0, 0.8], "scale": [2, 2, 2], "components": [
         {"type": "Rig", "fields": {
           "flag": true, "count": -4, "weight": 0.1, "precise": 0.3, "label": "sedan",
           "v2": [1.5, -2], "v3": [0.1, 0.2, 0.3], "q": [0.1, 0.2, 0.3, 0.9],
           "color": [0.2, 0.4, 0.6, 0.8], "gear": "High", "gears": ["Reverse", "Low", "High"],
           "target": {"ref": 3}, "held": {"ref": 10}, "counter": {"ref": 2},
           "counter_ref": {"ref": 11}, "route": [{"ref": 3}, {"ref": 10}, null, {"ref": 4}],
           "recorders": [{"ref": 2}, {"ref": 11}, null], "names": ["a", "b"],
           "paint": "Rider", "paints": ["Road", "Rider", null],
           "on_hit": {"target": {"ref": 2, "type": "Recorder"}, "method": "Add", "arg": 3},
           "tuning": {"anchor": {"ref": 4}, "gain": 2.5},
           "tunings": [{"anchor": {"ref": 10}, "gain": 1}, {"anchor": null, "gain": 0.5}],
           "speed": 7}},
         {"type": "Recorder", "fields": {"label": "car", "count": 1, "other": {"ref": 4}}}],
        "children": [
          {"id": 2, "name": "Wheel", "components": [
            {"type": "Recorder", "fields": {"label": "wheel", "other": {"ref": 1}}}],
           "children": [
             {"id": 4, "name": "Hub", "rotation": [10, 20, 30], "components": [
               {"type": "Recorder", "fields": {"label": "hub", "other": {"ref": 11}}},
               {"type": "Derived", "fields": {"level": 5}}]}]},
          {"id": 3, "name": "Body", "components": [
            {"type": "Rig", "fields": {"paint": "Road", "target": {"ref": 1},
                                       "on_hit": {"target": {"ref": 11, "type": "Recorder"},
                                                  "method": "Tick"}}}]}]},
       {"id": 10, "name": "Road"},
       {"id": 11, "name": "Counter", "components": [
         {"type": "Recorder", "fields": {"label": "counter"}}]}]})",
     "/Car", ""},
    {"an inactive child, a disabled component and an unbound handler",
     R"({"objects": [
       {"id": 1, "name": "Bus", "components": [
         {"type": "Rig", "enabled": false, "fields": {"target": {"ref": 2},
           "on_hit": {"target": null, "method": "Add"}}},
         {"type": "Recorder", "fields": {"label": "bus"}}],
        "children": [
          {"id": 2, "name": "Door", "active": false, "components": [
            {"type": "Recorder", "fields": {"label": "door", "other": {"ref": 1}}}]}]}]})",
     "/Bus", ""},
    {"a copy under a parent, of an object that is a child itself",
     R"({"objects": [
       {"id": 1, "name": "Garage", "children": [
         {"id": 2, "name": "Van", "components": [
           {"type": "Rig", "fields": {"target": {"ref": 1}, "held": {"ref": 2},
                                      "recorders": [{"ref": 3}]}}],
          "children": [{"id": 3, "name": "Seat", "components": [
            {"type": "Recorder", "fields": {"label": "seat", "other": {"ref": 2}}}]}]}]},
       {"id": 4, "name": "Depot"}]})",
     "/Garage/Van", "/Depot"},
    {"an inactive original",
     R"({"objects": [
       {"id": 1, "name": "Template", "active": false, "components": [
         {"type": "Recorder", "fields": {"label": "template", "other": {"ref": 2}}}],
        "children": [{"id": 2, "name": "Part", "components": [
          {"type": "Recorder", "fields": {"label": "part"}}]}]}]})",
     "/Template", ""},
};

// Gives the tests the two ways of copying and two walks that flatten a tree into a list. The walks
// visit an object's own entries first and then its children in order, so equal trees give lists
// that can be compared position by position.
class Copies : public test::RuntimeFixture {
 protected:
  Copies() {
    engine::Registry::global().add<Rig>("Rig");
    // Has to come before Derived, whose description looks Base up in the registry.
    engine::Registry::global().add<Base>("Base");
    engine::Registry::global().add<Derived>("Derived");
  }
  void clear() {
    // Walks a copy of the root list, because destroying a root changes the runtime's own list
    // during the loop.
    for (auto* r : std::vector<engine::GameObject*>(rt.roots())) rt.destroy_immediate(r);
  }
  // Makes the reference result: the original is saved and built again as JSON. The build is
  // bracketed by hand and the new root is handed over at its end, so that the hooks run can be
  // compared with those of rt.instantiate().
  engine::GameObject* copy_through_json(const engine::GameObject& original,
                                        engine::Transform* parent) {
    rt.begin_building();
    engine::GameObject* copy = scenes.clone_through_json(original, parent);
    rt.end_building({copy});
    return copy;
  }
  // Every reference field of every component in the tree, in order.
  static std::vector<engine::Object*> targets(engine::GameObject& root) {
    std::vector<engine::Object*> out;
    // A std::function rather than auto, because the lambda calls itself by name.
    std::function<void(engine::GameObject&)> walk = [&](engine::GameObject& o) {
      for (auto& c : o.components()) {
        // Looks the component up by its actual type, so the fields listed are those of the
        // registered class and not of the Component base.
        const engine::TypeInfo* info = engine::Registry::global().type_of(*c);
        for (const engine::FieldInfo& f : info->fields) {
          // Only fields that can name a target count. Empty references are kept as null entries,
          // also inside lists; skipping them would shift all later positions and pair up the wrong
          // references.
          if (!f.target) continue;
          if (f.is_list)
            for (size_t i = 0; i < f.size(*c); ++i) out.push_back(f.target(*c, i));
          else
            out.push_back(f.target(*c, std::nullopt));
        }
      }
      for (engine::Transform* ch : o.transform().children()) walk(ch->game_object());
    };
    walk(root);
    return out;
  }
  // Returns the shared pointers themselves. Comparing two such lists compares addresses, so they
  // are equal only when both trees share the same materials, not when the materials merely look
  // alike.
  static std::vector<std::shared_ptr<engine::Material>> materials(engine::GameObject& root) {
    std::vector<std::shared_ptr<engine::Material>> out;
    std::function<void(engine::GameObject&)> walk = [&](engine::GameObject& o) {
      if (auto* r = o.get_component<Rig>()) {
        out.push_back(r->paint);
        for (auto& m : r->paints) out.push_back(m);
      }
      for (engine::Transform* ch : o.transform().children()) walk(ch->game_object());
    };
    walk(root);
    return out;
  }
};

// Everything needed from the direct copy is collected before that copy is destroyed, then the JSON
// copy is made in its place and measured in the same way. The hooks, saved form, materials and
// references must agree.
TEST_F(Copies, ADirectCopyEqualsTheCopyThroughJson) {
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.name);
    // Removes the previous row's scene, so that paths find only this row's objects.
    clear();
    scenes.load_json(Json::parse(row.scene), "copies.json");
    engine::GameObject* original = rt.find_by_path(row.original);
    ASSERT_NE(original, nullptr);
    // An empty path gives a null parent, which makes the copy a root.
    engine::Transform* parent = *row.parent ? &rt.find_by_path(row.parent)->transform() : nullptr;
    // A material of the original's own, not among the scene's, as a renderer's instance is.
    if (auto* rig = original->get_component<Rig>(); rig && rig->paint) {
      rig->paint = std::make_shared<engine::Material>(*rig->paint);
      rig->paint->name += " (Instance)";
    }

    // Cleared after the scene has loaded, so the journal holds just the hooks of the copy.
    test::journal().clear();
    engine::GameObject* direct = rt.instantiate(*original, parent);
    // A copy by value, since the same journal is cleared and filled again for the second copy.
    const std::vector<std::string> direct_hooks = test::journal();
    const Json direct_saved = scenes.save_roots({direct});
    const auto direct_targets = targets(*direct);
    const auto direct_materials = materials(*direct);
    // Out of the way, so the second copy gets the same paths (and sibling places).
    rt.destroy_immediate(direct);

    // Destroying the first copy may have added entries of its own, so the journal starts empty
    // again.
    test::journal().clear();
    engine::GameObject* through_json = copy_through_json(*original, parent);
    EXPECT_EQ(direct_hooks, test::journal());
    EXPECT_EQ(direct_saved, scenes.save_roots({through_json}));
    EXPECT_EQ(direct_materials, materials(*through_json));  // shared with the original
    // The original's paint is an instance the scene does not list, so this holds only if both
    // copies share that very pointer instead of finding a material by name.
    EXPECT_EQ(direct_materials, materials(*original));

    // References: inside the copy they point into the copy, at the places the JSON copy's do;
    // outside it they are the same objects.
    auto json_targets = targets(*through_json);
    ASSERT_EQ(direct_targets.size(), json_targets.size());
    const auto original_targets = targets(*original);
    // Position i stands for the same field in the original and in both copies. In the car's row,
    // "target" names Body, which is part of the copied tree, so the copy must not point at the
    // original Body. "held" names Road, which lies outside, so the pointer must stay the same.
    for (size_t i = 0; i < json_targets.size(); ++i) {
      SCOPED_TRACE(i);
      engine::Object* o = original_targets[i];
      auto* as_object = dynamic_cast<engine::GameObject*>(o);
      auto* as_component = dynamic_cast<engine::Component*>(o);
      // A reference may name an object or a component; either way it is the object that decides
      // whether it lies inside the tree. A null reference has no owner, counts as outside and must
      // stay null in both copies.
      engine::GameObject* owner = as_object      ? as_object
                                  : as_component ? &as_component->game_object()
                                                 : nullptr;
      // Measured from the copied object, not from the scene's root: with the van copied out of the
      // garage, a reference to the garage is an outer one and stays on the original garage.
      bool inside = owner && owner->transform().is_child_of(original->transform());
      if (!inside) EXPECT_EQ(direct_targets[i], o);
      if (!inside) EXPECT_EQ(json_targets[i], o);
      if (inside) EXPECT_NE(json_targets[i], o);
    }
    EXPECT_EQ(direct->name(), original->name() + "(Clone)");
  }
}

// Uses the first row, whose car has a speed of 7 and whose hub has a level of 5.
TEST_F(Copies, PropertiesAreSetThroughTheirSetterAndReadOnlyOnesAreLeftOut) {
  scenes.load_json(Json::parse(kRows[0].scene), "copies.json");
  engine::GameObject* original = rt.find_by_path("/Car");
  auto* copy = rt.instantiate(*original)->get_component<Rig>();
  EXPECT_FLOAT_EQ(copy->speed(), 7);
  // Exactly one call: the value was neither written past the setter nor set twice.
  EXPECT_EQ(copy->speed_sets, 1);
  // 7 * 10, worked out by the copy from its own speed.
  EXPECT_FLOAT_EQ(copy->rpm(), 70);
  auto* hub = rt.find_by_path("/Car(Clone)/Wheel/Hub")->get_component<Derived>();
  // It would be 0 if the inherited plain field had been used.
  EXPECT_EQ(hub->level_seen, 5);  // the derived type's description of the field
}

TEST_F(Copies, AFailedCopyLeavesNothingBehind) {
  scenes.load_json(Json::parse(kRows[0].scene), "copies.json");
  engine::GameObject* original = rt.find_by_path("/Car");
  // A handler on a component that has no such method any more cannot be copied.
  original->get_component<Rig>()->on_hit.method = "Missing";
  // Taken before the failing copy, so it counts only the loaded scene.
  const size_t objects = rt.object_count();
  // The matcher needs something it can call, hence the lambda. The message names the copied object
  // first, then the object, component and field that failed; here both paths are /Car because the
  // handler sits on the root itself.
  EXPECT_THAT([&] { rt.instantiate(*original); },
              ::testing::ThrowsMessage<engine::SceneError>(::testing::HasSubstr(
                  "copy of /Car: /Car: Rig: field 'on_hit': "
                  "type Recorder has no handler 'Missing'")));
  // A frame runs before counting, so the check also covers whatever a half-made copy might still
  // do or leave in the next frame.
  rt.frame();
  EXPECT_EQ(rt.object_count(), objects);
  EXPECT_EQ(rt.find_by_path("/Car(Clone)"), nullptr);
}

}  // namespace
}  // namespace copy_test
