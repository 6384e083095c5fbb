// The editor's commands and edit mode, without a window: what it loads, changes, runs and saves.
#include "engine/editor/editor.h"

#include <gtest/gtest.h>

#include <fstream>

#include "editor_fixture.h"
#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/render/window.h"

namespace engine::test {
namespace {

// Drives an Editor that has no window and judges each command by what it leaves behind: the live
// objects, the status text, or the scene file as a second Runtime loads it. The fixture gives each
// test its own copy of the scene, and a test calls open() before it looks anything up, because
// obj() and probe() search the live runtime at each call. Playing and stopping put new objects in
// place of the old ones, so pointers fetched earlier must be looked up again. The last test stands
// apart: it calls run_editor itself and needs a machine without a display.
Json read_json(const std::filesystem::path& f) {
  std::ifstream in(f);
  return Json::parse(in);
}


// Members are built in the order written: the types are registered first, and the editor comes
// last because it holds on to the runtime and the scenes above it. SetUp copies the scene after
// all of them exist, which works because the file is read in open(), not when the Editor is built.
class EditorCommands : public ::testing::Test {
 protected:
  void SetUp() override { std::filesystem::copy_file(fixture_scene(), file); }
  GameObject* obj(const char* path) { return rt.find_by_path(path); }
  Probe* probe() { return obj("/Root")->get_component<Probe>(); }

  // The comma expression runs the registration as part of building the fixture and then yields
  // true; the value itself carries nothing.
  bool registered = (register_editor_test_types(), true);
  TempDir tmp;
  std::filesystem::path file = tmp.path / "scene.json";
  Runtime rt;
  SceneSystem scenes{rt, {}};
  Editor ed{rt, scenes, file, nullptr};
};

TEST_F(EditorCommands, SaveThenLoadKeepsEveryField) {
  ed.open();
  // Taken before the save, so a save that altered the live scene could not hide the change from
  // the comparison below.
  Json before = describe_all(rt, scenes);
  ASSERT_TRUE(ed.save());
  EXPECT_FALSE(ed.dirty());

  Runtime rt2;
  SceneSystem scenes2(rt2, {});
  scenes2.load_file(file, true);
  EXPECT_EQ(describe_all(rt2, scenes2), before);
  // The file as saved, opened and saved again, keeps its bytes.
  std::string first = read_text(file);
  {
    Runtime rt3;
    SceneSystem scenes3(rt3, {});
    Editor ed3(rt3, scenes3, file, nullptr);
    ed3.open();
    ASSERT_TRUE(ed3.save());
  }
  EXPECT_EQ(read_text(file), first);

  // The values are the file's, not defaults (the comparison above would not see a field that
  // both sides dropped).
  Probe* p = rt2.find_by_path("/Root")->get_component<Probe>();
  EXPECT_EQ(p->label, "Pick up \u00e9t\u00e9");
  EXPECT_EQ(p->numbers, (std::vector<int>{3, 1, 4, 1, 5}));
  // The third entry is null and must keep its place: a loader that dropped empty references would
  // give a size of 2.
  ASSERT_EQ(p->nodes.size(), 3u);
  // Compared with objects of the second runtime, so a reference must be resolved to the newly
  // loaded object there.
  EXPECT_EQ(p->nodes[0], rt2.find_by_path("/Root/Node"));
  EXPECT_EQ(p->nodes[2], nullptr);
  EXPECT_EQ(p->lamp, rt2.find_by_path("/Root/Lamp")->get_component<Light>());
  EXPECT_EQ(p->on_done.method, "Add");
  EXPECT_EQ(p->on_done.arg, 4);
  EXPECT_EQ(p->mat->name, "paint");
  EXPECT_EQ(p->mat->main_texture->path, "textures/paint.png");
  EXPECT_EQ(p->kind, LightType::Spot);
  EXPECT_FALSE(rt2.find_by_path("/Root")->get_component<Camera>()->enabled());
  EXPECT_FALSE(rt2.find_by_path("/Root/Lamp")->active_self());
  // The fallback is false, so a "transparent" key that the save left out fails the check too.
  EXPECT_TRUE(read_json(file)["materials"]["glass"].value("transparent", false));
}

TEST_F(EditorCommands, EditModeRunsOnlyTheEditorHooks) {
  ed.open();
  Probe* p = probe();
  PathNode* node = obj("/Root/Node")->get_component<PathNode>();
  EXPECT_EQ(p->awakes, 0);
  EXPECT_EQ(p->starts, 0) << "only types that run in the editor start there";
  EXPECT_EQ(node->starts, 1);
  for (int i = 0; i < 3; ++i) ed.frame();
  EXPECT_EQ(p->editor_updates, 3);
  EXPECT_EQ(p->gizmo_draws, 3);
  EXPECT_EQ(p->updates, 0);
  EXPECT_EQ(p->validates, 0);
  // Probe's line and wire cube (12 lines) are among the gizmos, and its solid cube.
  int green = 0;
  // The comparison adds 1 for each green line: 1 for the line and 12 for the cube's edges make 13.
  // Lines of other colours are not counted.
  for (const auto& l : ed.gizmos().lines) green += l.color == Color(0, 1, 0);
  EXPECT_EQ(green, 13);
  ASSERT_EQ(ed.gizmos().boxes.size(), 1u);
  EXPECT_EQ(ed.gizmos().boxes[0].center, p->v3);
}

TEST_F(EditorCommands, FieldEditsApplyThroughTheRegistryAndValidate) {
  ed.open();
  Probe* p = probe();
  GameObject* node = obj("/Root/Node");
  struct Edit {
    const char* field;
    Json value;
  };
  // Values take the form they have in the scene file: an object reference is {"ref": id}, null
  // clears a reference, and a material or an enum value goes by name. The additional braces at
  // "nodes" make an array holding one reference.
  const Edit good[] = {
      {"count", 42},
      {"v3", {1, 2, 3}},
      {"target", {{"ref", node->id()}}},
      {"lamp", nullptr},
      {"mat", "glass"},
      {"numbers", {9}},
      {"nodes", {{{"ref", node->id()}}}},
      {"kind", "Point"},
      {"on_done",
       {{"target", {{"ref", obj("/Root")->id()}, {"type", "Probe"}}}, {"method", "Nudge"}}},
  };
  for (const Edit& e : good)
    EXPECT_TRUE(ed.set_field(*p, e.field, e.value)) << e.field << ": " << ed.status();
  // One validation for each accepted edit: nine rows, nine calls.
  EXPECT_EQ(p->validates, static_cast<int>(std::size(good)));
  EXPECT_TRUE(ed.dirty());
  EXPECT_EQ(p->count, 42);
  EXPECT_EQ(p->v3, Vec3(1, 2, 3));
  EXPECT_EQ(p->target, node);
  EXPECT_EQ(p->lamp, nullptr);
  EXPECT_EQ(p->mat->name, "glass");
  EXPECT_EQ(p->nodes, std::vector<GameObject*>{node});
  EXPECT_EQ(p->on_done.method, "Nudge");
  EXPECT_EQ(p->kind, LightType::Point);
  EXPECT_EQ(ed.field_value(*p, "target"), (Json{{"ref", node->id()}}));

  // One row for each way to be refused: a wrong type, an id that no object has, an unknown
  // material, a vector one number short, an unknown enum name and a field that does not exist.
  const Edit bad[] = {{"count", "many"},
                      {"target", {{"ref", 999999}}},
                      {"mat", "no such"},
                      {"v3", {1, 2}},
                      {"kind", "Sideways"},
                      {"nope", 1}};
  for (const Edit& e : bad) {
    SCOPED_TRACE(e.field);
    EXPECT_FALSE(ed.set_field(*p, e.field, e.value));
    EXPECT_NE(ed.status().find(std::string("/Root: Probe.") + e.field), std::string::npos)
        << ed.status();
  }
  EXPECT_EQ(p->count, 42);
  EXPECT_EQ(p->kind, LightType::Point);
  // A read-only value (greyed in the panel) is refused if anything tries.
  EXPECT_FALSE(ed.set_field(*p, "doubled", 84));
  EXPECT_EQ(ed.status(), "/Root: Probe.doubled: read-only");
  // Still nine: neither the six bad edits nor the read-only one reached validation.
  EXPECT_EQ(p->validates, static_cast<int>(std::size(good)));

  // Saved and loaded again, the edits stay.
  ASSERT_TRUE(ed.save());
  Runtime rt2;
  SceneSystem scenes2(rt2, {});
  scenes2.load_file(file, true);
  Probe* q = rt2.find_by_path("/Root")->get_component<Probe>();
  EXPECT_EQ(q->count, 42);
  EXPECT_EQ(q->target, rt2.find_by_path("/Root/Node"));
  EXPECT_EQ(q->mat->name, "glass");
  EXPECT_EQ(q->on_done.method, "Nudge");
  EXPECT_EQ(q->label, p->label);
}

TEST_F(EditorCommands, FieldHintsForThePanelAreKept) {
  const TypeInfo* t = Registry::global().find("Probe");
  ASSERT_NE(t, nullptr);
  EXPECT_TRUE(t->find_field("numbers")->hidden_in_editor);
  EXPECT_FALSE(t->find_field("count")->hidden_in_editor);
  // The range is optional, so its presence is asserted before the next line reads through it.
  ASSERT_TRUE(t->find_field("speed")->editor_range);
  EXPECT_EQ(t->find_field("speed")->editor_range->second, 100);
  EXPECT_TRUE(Registry::global().find("PathNode")->runs_in_editor);
  EXPECT_FALSE(t->runs_in_editor);
}

TEST_F(EditorCommands, ObjectsComponentsAndCommands) {
  ed.open();
  GameObject* root = obj("/Root");
  Component* source = ed.add_component(*root, "AudioSource");
  ASSERT_NE(source, nullptr);
  EXPECT_EQ(ed.add_component(*root, "NoSuchType"), nullptr);
  EXPECT_NE(ed.status().find("NoSuchType"), std::string::npos);
  ed.remove_component(*root->get_component<MeshRenderer>());
  EXPECT_EQ(root->get_component<MeshRenderer>(), nullptr);

  Probe* p = probe();
  EXPECT_TRUE(ed.call_method(*p, "Nudge"));
  EXPECT_TRUE(ed.call_method(*p, "Add", 5));
  EXPECT_FLOAT_EQ(p->speed, 3.5f);
  EXPECT_EQ(p->count, 12);
  EXPECT_FALSE(ed.call_method(*p, "Fly"));

  GameObject* copy = ed.duplicate_object(*obj("/Root/Node"));
  ASSERT_NE(copy, nullptr);
  // The copy gets its own start in edit mode, as PathNode runs in the editor.
  EXPECT_EQ(copy->get_component<PathNode>()->starts, 1);
  EXPECT_EQ(ed.selected(), copy);
  ed.delete_object(*copy);
  // Deleting the selected object must clear the selection, or the editor would keep a pointer to
  // an object that is gone.
  EXPECT_EQ(ed.selected(), nullptr);
  GameObject* added = ed.add_object("Sign", root);
  ed.set_local_transform(*added, {1, 0, 0}, {0, 90, 0}, {2, 2, 2});
  ed.rename_object(*added, "Road sign");

  ASSERT_TRUE(ed.save());
  Runtime rt2;
  SceneSystem scenes2(rt2, {});
  scenes2.load_file(file, true);
  GameObject* r2 = rt2.find_by_path("/Root");
  EXPECT_NE(r2->get_component<AudioSource>(), nullptr);
  EXPECT_EQ(r2->get_component<MeshRenderer>(), nullptr);
  GameObject* sign = rt2.find_by_path("/Root/Road sign");
  ASSERT_NE(sign, nullptr);
  EXPECT_EQ(sign->transform().local_scale(), Vec3(2, 2, 2));
  EXPECT_EQ(r2->transform().child_count(), 3);  // Lamp, Node, Road sign: the copy is gone
}

TEST_F(EditorCommands, ClickingTheViewPicksTheNearestDrawnObject) {
  ed.open();
  GameObject* near_box = ed.add_object("Near", nullptr);
  near_box->add_component<MeshRenderer>();
  near_box->transform().set_position({0, 0, 5});
  GameObject* far_box = ed.add_object("Far", nullptr);
  far_box->add_component<MeshRenderer>();
  far_box->transform().set_position({0, 0, 10});
  far_box->transform().set_local_scale({4, 4, 4});
  View v;  // looking along +z at both, the near one in front
  v.position = {0, 0, -1};
  // (320, 180) is the middle of a 640 x 360 view, so the ray runs straight along +z through both
  // boxes and the nearer hit has to win.
  EXPECT_EQ(ed.pick(v, 320, 180, 640, 360), near_box);
  // Right of the near box's edge, on the big far one.
  EXPECT_EQ(ed.pick(v, 320 + 60, 180, 640, 360), far_box);
  EXPECT_EQ(ed.pick(v, 5, 5, 640, 360), nullptr);
}

TEST_F(EditorCommands, PlayRunsTheSceneAndStopPutsTheEditedSceneBack) {
  ed.open();
  // Left unsaved on purpose: the count of 15 below is reached only if play starts from the edited
  // scene, not from the file on disk.
  ed.set_field(*probe(), "count", 10);
  ed.select(obj("/Root/Node"));
  ed.play();
  ASSERT_TRUE(ed.playing());
  Probe* p = probe();  // a new object: the scene was loaded to play
  EXPECT_EQ(p->awakes, 1);
  for (int i = 0; i < 5; ++i) ed.frame();
  EXPECT_EQ(p->starts, 1);
  EXPECT_EQ(p->updates, 5);
  EXPECT_EQ(p->editor_updates, 0);
  // 10 from the edit plus 1 for each of the five frames.
  EXPECT_EQ(p->count, 15);
  // Changed as a running game might do it, so that the check after stop() can see the scale put
  // back to 1.
  Time::set_time_scale(0.25f);
  EXPECT_FALSE(ed.save()) << "no saving while playing";

  ed.stop();
  EXPECT_FALSE(ed.playing());
  Probe* back = probe();
  EXPECT_EQ(back->count, 10) << "what ran in play mode is gone";
  EXPECT_EQ(back->starts, 0);
  EXPECT_EQ(back->awakes, 0);
  EXPECT_EQ(obj("/Root/Node")->get_component<PathNode>()->starts, 1);
  EXPECT_DOUBLE_EQ(rt.time().time_scale, 1.0);
  EXPECT_EQ(ed.selected(), obj("/Root/Node"));
  ASSERT_TRUE(ed.save());
  // Reads the count by position, so Probe has to stay the first component of the first object in
  // the fixture scene.
  EXPECT_EQ(read_json(file)["objects"][0]["components"][0]["fields"]["count"], 10);
}

TEST_F(EditorCommands, ABrokenFileIsReportedAndLeftAsItWas) {
  struct Case {
    const char* label;
    std::string text;
    const char* message_part;
  };
  const Case cases[] = {
      {"an unknown type",
       R"({ "objects": [ {"name": "A", "components": [{"type": "Nope"}]} ] })", "Nope"},
      // Once a stack overflow in parsing, checking and quoting the value.
      {"objects 10,000 deep",
       R"({"objects": [)" + [] {
         // Opens 10,000 objects and closes as many, so the text is well formed and its depth alone
         // is the reason to refuse it.
         std::string t;
         for (int i = 0; i < 10000; ++i) t += R"({"name": "N", "children": [)";
         for (int i = 0; i < 10000; ++i) t += "]}";
         return t;
       }() + "]}",
       "nested more than"},
      {"a value 100,000 arrays deep",
       R"({"objects": [{"name": "A", "components": [{"type": "Probe", "fields": {"count": )" +
           std::string(100000, '[') + std::string(100000, ']') + "}}]}]}",
       "nested more than"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // The temporary stream closes at the end of this statement, so the whole text is on disk
    // before open() reads it.
    std::ofstream(file, std::ios::trunc) << c.text;
    // Caught by hand because both the file's name and the reason are looked for in the message.
    try {
      ed.open();
      ADD_FAILURE() << "opened a broken scene";
    } catch (const SceneError& e) {
      EXPECT_NE(std::string(e.what()).find("scene.json"), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.message_part), std::string::npos) << e.what();
    }
    std::ifstream in(file);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), c.text);
  }
}

TEST_F(EditorCommands, ANewFileStartsEmptyAndIsWrittenOnSave) {
  std::filesystem::remove(file);
  ed.open();
  EXPECT_TRUE(rt.roots().empty());
  EXPECT_NE(ed.status().find("New scene"), std::string::npos);
  ed.add_object("Ground", nullptr);
  ASSERT_TRUE(ed.save());
  Runtime rt2;
  SceneSystem scenes2(rt2, {});
  scenes2.load_file(file, true);
  EXPECT_NE(rt2.find_by_path("/Ground"), nullptr);
}

TEST(RunEditor, WithoutADisplayItSaysSoAndFails) {
  // With a display, run_editor would open a real window here and wait for someone to close it.
  if (Window::display_available()) GTEST_SKIP() << "a display is available here";
  register_editor_test_types();
  Runtime rt;
  SceneSystem scenes(rt, {});
  testing::internal::CaptureStderr();
  EXPECT_EQ(run_editor(rt, scenes, fixture_scene()), 1);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("no display"), std::string::npos);
}

}  // namespace
}  // namespace engine::test
