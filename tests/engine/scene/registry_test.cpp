// The registry's description of a type: field kinds, enum fields by name, read-only
// properties, handlers that are callables, and class-wide values that each new runtime puts
// back to their launch values.
#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>

#include "../core/recorder.h"
#include "engine/scene/method_binding.h"

namespace {

using engine::FieldKind;
using engine::Json;

// The numeric values matter as well as the names: tests below load 0 as Once and 1 as Loop, and
// expect 7 to be refused. Reordering the enumerators would change what those numbers mean.
enum class Mode { Once, Loop, PingPong };

// A value type of a game's own, with a codec written without a kind.
struct Note {
  int pitch = 0;
};

}  // namespace

// The specialisation has to sit outside the unnamed namespace, which is why that one closes above
// and reopens below. It also has to come before Gadget::reflect, where a Note field is first
// registered and the codec is needed.
template <>
struct engine::FieldCodec<Note> {
  // With no kind given here, the kind table below expects the field to come out as
  // FieldKind::Record.
  static const char* type() { return "Note"; }
  static Json save(const Note& n, SaveContext&) { return n.pitch; }
  static void load(Note& n, const Json& j, LoadContext&) { n.pitch = j.get<int>(); }
};

namespace {

// One variable for the whole process, so a change made in one test is still there when the next
// begins, until a new runtime puts back 1.0.
float g_volume = 1.0f;  // behind accessors, as the audio listener's volume is
float get_volume() {
  return g_volume;
}
void set_volume(float v) {
  g_volume = v;
}
int get_build() {
  return 7;
}
// All three numbers are exact in binary, so the float values compare equal to the double literals
// in the type list test.
std::vector<float> get_gears() {
  return {3.5f, 2.0f, 1.25f};
}

// Has at least one member for each field kind the table in FieldsKnowTheirKindAndElementKind
// checks. A field added here needs a line in reflect, and a row in that table if its kind is to be
// checked.
class Gadget : public engine::Component {
 public:
  bool on = false;
  int count = 0;
  float speed = 0;
  std::string label;
  engine::Vec2 size;
  engine::Vec3 offset;
  engine::Quat turn;
  engine::Color tint;
  engine::GameObject* target = nullptr;
  engine::Ref<test::Recorder> recorder;
  std::shared_ptr<engine::Texture> picture;
  std::shared_ptr<engine::Material> paint;
  std::shared_ptr<engine::AudioClip> sound;
  Mode mode = Mode::Once;
  engine::MethodBinding on_done;
  Note note;
  std::vector<int> counts;
  std::vector<Mode> modes;
  std::vector<engine::Ref<engine::GameObject>> items;
  // Computed from count and stored nowhere, so it is registered as a property with no setter. A
  // count of 2 reads as 20.
  float rpm() const { return static_cast<float>(count) * 10; }

  static int launches;
  static Mode start_mode;

  static void reflect(engine::TypeBuilder<Gadget>& t) {
    t.field("on", &Gadget::on)
        .field("count", &Gadget::count)
        .field("speed", &Gadget::speed)
        .field("label", &Gadget::label)
        .field("size", &Gadget::size)
        .field("offset", &Gadget::offset)
        .field("turn", &Gadget::turn)
        .field("tint", &Gadget::tint)
        .field("target", &Gadget::target)
        .field("recorder", &Gadget::recorder)
        .field("picture", &Gadget::picture)
        .field("paint", &Gadget::paint)
        .field("sound", &Gadget::sound)
        .field("mode", &Gadget::mode)
        .field("on_done", &Gadget::on_done)
        .field("note", &Gadget::note)
        .field("counts", &Gadget::counts)
        .field("modes", &Gadget::modes)
        .field("items", &Gadget::items)
        .property("rpm", &Gadget::rpm)
        .enum_values<Mode>(
            {{"Once", Mode::Once}, {"Loop", Mode::Loop}, {"PingPong", Mode::PingPong}})
        .method("Add", [](Gadget& g, int n) { g.count += n; })
        .static_field("launches", &Gadget::launches)
        .static_field("start_mode", &Gadget::start_mode)
        .static_property<float>("volume", &get_volume, &set_volume)
        .static_property<int>("build", &get_build, nullptr)
        .static_constant("gears", &get_gears);
    // Registers Set1, Set2 and Set3. Each handler captures n by value, because a reference would
    // dangle once the loop is over and the handlers are called much later.
    for (int n = 1; n <= 3; ++n)
      t.method("Set" + std::to_string(n), [n](Gadget& g) { g.count = n; });
  }
};
// These initial values, 5 and Loop, are the launch values that
// ANewRuntimeStartsWithTheLaunchValuesAndASceneLoadKeepsThem expects back, so change them
// together.
int Gadget::launches = 5;
Mode Gadget::start_mode = Mode::Loop;

// Inside this namespace the plain name Registry means this fixture, so the registry itself has to
// be written engine::Registry.
class Registry : public test::RuntimeFixture {
 protected:
  Registry() { engine::Registry::global().add<Gadget>("Gadget"); }
  // Dereferences the lookup without a check, relying on the constructor having registered the type
  // under exactly this name.
  const engine::TypeInfo& gadget() const { return *engine::Registry::global().find("Gadget"); }
  // Loads a scene of one object, A, with one Gadget holding the given fields. The names show up in
  // error texts: source, object path and type give "bad.json: /A: Gadget: ...".
  Gadget* load(const Json& fields, const std::string& source = "gadget.json") {
    Json doc = {
        {"objects",
         Json::array({{{"id", 1},
                       {"name", "A"},
                       {"components", Json::array({{{"type", "Gadget"}, {"fields", fields}}})}}})}};
    auto roots = scenes.load_json(doc, source);
    return roots.at(0)->get_component<Gadget>();
  }
  // The load error's message, or "" when it loaded.
  std::string load_error(const Json& fields) {
    // Only SceneError is turned into text. Any other exception leaves the helper and fails the
    // test, so it can't pass for a load error.
    try {
      load(fields, "bad.json");
    } catch (const engine::SceneError& e) {
      return e.what();
    }
    return "";
  }
  // Saves the whole object and picks out the first component's fields, which are the Gadget's
  // because load gives the object no other component.
  Json saved_fields(const Gadget& g) const {
    Json doc = scenes.save_roots({&g.game_object()});
    return doc["objects"][0]["components"][0]["fields"];
  }
};

TEST_F(Registry, FieldsKnowTheirKindAndElementKind) {
  struct Case {
    const char* field;
    FieldKind kind;
    FieldKind element;
  };
  const Case cases[] = {
      {"on", FieldKind::Bool, FieldKind::None},
      {"count", FieldKind::Int, FieldKind::None},
      {"speed", FieldKind::Float, FieldKind::None},
      {"label", FieldKind::String, FieldKind::None},
      {"size", FieldKind::Vec2, FieldKind::None},
      {"offset", FieldKind::Vec3, FieldKind::None},
      {"turn", FieldKind::Quat, FieldKind::None},
      {"tint", FieldKind::Color, FieldKind::None},
      {"target", FieldKind::Object, FieldKind::None},
      {"recorder", FieldKind::Component, FieldKind::None},
      {"picture", FieldKind::Texture, FieldKind::None},
      {"paint", FieldKind::Material, FieldKind::None},
      {"sound", FieldKind::Clip, FieldKind::None},
      {"mode", FieldKind::Enum, FieldKind::None},
      {"on_done", FieldKind::Binding, FieldKind::None},
      {"note", FieldKind::Record, FieldKind::None},
      {"counts", FieldKind::List, FieldKind::Int},
      {"modes", FieldKind::List, FieldKind::Enum},
      {"items", FieldKind::List, FieldKind::Object},
      {"rpm", FieldKind::Float, FieldKind::None},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    const engine::FieldInfo* f = gadget().find_field(c.field);
    // Stops the test on an unknown name, since the lines after it dereference f.
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->kind, c.kind);
    EXPECT_EQ(f->element_kind, c.element);
    EXPECT_EQ(f->is_list, c.kind == FieldKind::List);
    // Enum value names travel with the field, for the editor's combo and the type list.
    bool is_enum = c.kind == FieldKind::Enum || c.element == FieldKind::Enum;
    // An assertion rather than an expectation, so the next line reads enum_values only when it is
    // known to be set.
    ASSERT_EQ(f->enum_values != nullptr, is_enum);
    if (is_enum) EXPECT_EQ(f->enum_values->names(), "Once, Loop, PingPong");
    EXPECT_EQ(f->read_only, std::string(c.field) == "rpm");
  }
  EXPECT_EQ(gadget().find_static("volume")->kind, FieldKind::Float);
  EXPECT_EQ(gadget().find_static("start_mode")->kind, FieldKind::Enum);
}

TEST_F(Registry, EnumFieldsAreStoredByNameAndReadInEitherForm) {
  // Names and numbers are mixed in one list on purpose: "Loop", 0, "PingPong" loads as Loop, Once,
  // PingPong, and is saved as names only.
  Gadget* g = load({{"mode", "PingPong"}, {"modes", {"Loop", 0, "PingPong"}}});
  EXPECT_EQ(g->mode, Mode::PingPong);
  EXPECT_THAT(g->modes, testing::ElementsAre(Mode::Loop, Mode::Once, Mode::PingPong));
  Json saved = saved_fields(*g);
  EXPECT_EQ(saved["mode"], "PingPong");
  EXPECT_EQ(saved["modes"], Json({"Loop", "Once", "PingPong"}));
  // The number form of older files.
  EXPECT_EQ(load({{"mode", 1}})->mode, Mode::Loop);
  // Class-wide enums too.
  const engine::StaticFieldInfo* start_mode = gadget().find_static("start_mode");
  EXPECT_EQ(start_mode->get(), "Loop");
  // Writes the class-wide variable itself, so PingPong outlives this test's Gadget and stays until
  // another runtime is constructed.
  start_mode->set("PingPong");
  EXPECT_EQ(Gadget::start_mode, Mode::PingPong);
}

TEST_F(Registry, BadEnumValuesAreRefusedWithTheNames) {
  struct Case {
    Json fields;
    const char* message;
  };
  // Names are matched with case, so "loop" is not Loop. List positions count from 0, which makes
  // the bad entry after "Once" element 1.
  const Case cases[] = {
      {{{"mode", "Sideways"}},
       "bad.json: /A: Gadget: field 'mode': unknown value 'Sideways' (one of Once, Loop, "
       "PingPong)"},
      {{{"mode", 7}},
       "bad.json: /A: Gadget: field 'mode': no value 7 (one of Once, Loop, PingPong)"},
      {{{"mode", true}}, "bad.json: /A: Gadget: field 'mode': expected a value name, got boolean"},
      {{{"modes", {"Once", "loop"}}},
       "bad.json: /A: Gadget: field 'modes': element 1: unknown value 'loop'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fields.dump());
    // A substring match, because the last case gives only the start of its message, without the
    // list of names.
    EXPECT_THAT(load_error(c.fields), testing::HasSubstr(c.message));
    // A refused field fails the whole load: object A must not be left behind half built.
    EXPECT_TRUE(rt.roots().empty());
  }
}

TEST_F(Registry, ReadOnlyPropertiesAreShownButNeverSet) {
  // The count beside it is valid and 3.0 is a proper float, so being read-only is the only ground
  // for refusal.
  EXPECT_EQ(load_error({{"count", 1}, {"rpm", 3.0}}),
            "bad.json: /A: Gadget: field 'rpm': read-only");
  EXPECT_TRUE(rt.roots().empty());
  Gadget* g = load({{"count", 2}});
  EXPECT_FLOAT_EQ(g->rpm(), 20);
  // Saved scenes and copies leave it out, so what is saved loads again.
  EXPECT_FALSE(saved_fields(*g).contains("rpm"));
  // The copy is never given an rpm. It gets count 2, and its own rpm() works out 20 from that.
  engine::GameObject* copy = rt.instantiate(g->game_object());
  EXPECT_FLOAT_EQ(copy->get_component<Gadget>()->rpm(), 20);
  // The description of one object (the scenario dump) shows it.
  EXPECT_EQ(scenes.describe(g->game_object())["components"][0]["fields"]["rpm"], 20.0);
}

TEST_F(Registry, CallableHandlersKeepWhatTheyCaptured) {
  Gadget* g = load(Json::object());
  for (int n = 1; n <= 3; ++n) {
    ASSERT_TRUE(rt.call_method(*g, "Set" + std::to_string(n)));
    EXPECT_EQ(g->count, n);
  }
  // The loop in reflect stops at 3, so there is no Set4. The call returns false and leaves count
  // at 3, which is why adding 10 next gives 13.
  EXPECT_FALSE(rt.call_method(*g, "Set4"));
  ASSERT_TRUE(rt.call_method(*g, "Add", 10));
  EXPECT_EQ(g->count, 13);
  // The flag follows the handler's signature: Add's callable has an int after the Gadget, the SetN
  // ones do not.
  EXPECT_TRUE(gadget().find_method("Add")->takes_int);
  EXPECT_FALSE(gadget().find_method("Set2")->takes_int);
}

TEST_F(Registry, ANewRuntimeStartsWithTheLaunchValuesAndASceneLoadKeepsThem) {
  // The process id keeps test processes running side by side from writing and removing each
  // other's file.
  auto scene_file = std::filesystem::temp_directory_path() /
                    ("pillion_registry_test_" + std::to_string(::getpid()) + ".json");
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before the scene system reads it.
  std::ofstream(scene_file) << R"({"objects": [{"name": "Only"}]})";
  // Each value differs from its launch value (9 for 5, Once for Loop, 0.25 for 1.0), so a reset
  // that is missed, or one that comes too early, shows up.
  auto change_everything = [] {
    Gadget::launches = 9;
    Gadget::start_mode = Mode::Once;
    set_volume(0.25f);
  };
  change_everything();
  {
    engine::SceneSystem swaps(rt, {scene_file});
    rt.load_scene_now(0);
    rt.frame();
    EXPECT_EQ(Gadget::launches, 9);  // the same run of the game
    EXPECT_EQ(Gadget::start_mode, Mode::Once);
    EXPECT_FLOAT_EQ(get_volume(), 0.25f);
  }
  // Registering again (as every fixture does) does not take the changed values as launch values.
  engine::Registry::global().add<Gadget>("Gadget");
  // The first pass ends by changing everything again, so the second shows that every new runtime
  // resets the values, not just the first one after registration.
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    // Constructing the runtime is what resets the values. The checks follow at once, with no scene
    // loaded and no frame run.
    engine::Runtime fresh;
    EXPECT_EQ(Gadget::launches, 5);
    EXPECT_EQ(Gadget::start_mode, Mode::Loop);
    EXPECT_FLOAT_EQ(get_volume(), 1.0f);
    EXPECT_EQ(gadget().find_static("build")->get(), 7);  // read-only: nothing to reset
    change_everything();
  }
  std::filesystem::remove(scene_file);
}

TEST_F(Registry, TheTypeListNamesKindsEnumValuesAndReadOnlyFields) {
  Json types = engine::Registry::global().describe_types();
  const Json& fields = types["Gadget"]["fields"];
  EXPECT_EQ(fields["mode"], Json({{"kind", "enum"}, {"values", {"Once", "Loop", "PingPong"}}}));
  EXPECT_EQ(fields["counts"], Json({{"kind", "list"}, {"element", "int"}}));
  EXPECT_EQ(fields["rpm"], Json({{"kind", "float"}, {"read_only", true}}));
  EXPECT_EQ(types["Gadget"]["statics"]["build"]["read_only"], true);
  EXPECT_FALSE(types["Gadget"]["statics"]["build"].contains("value")) << "not a constant";
  // A constant is listed with its value, for the tools that write scenes.
  EXPECT_EQ(types["Gadget"]["statics"]["gears"],
            Json({{"kind", "list"}, {"read_only", true}, {"value", {3.5, 2.0, 1.25}}}));
  // Set3 comes from the loop in reflect, so methods registered under names built at run time are
  // listed too.
  EXPECT_THAT(types["Gadget"]["methods"], testing::Contains("Set3"));
}

}  // namespace
