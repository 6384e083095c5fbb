// What a save writes, what undo brings back, and the editor's script commands, on a scene in
// the layout the generators write: a file under version control must show in a diff exactly
// what was changed, and an undone change must leave the file as it was.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "editor_fixture.h"
#include "engine/editor/editor.h"
#include "engine/editor/handles.h"
#include "tests/support/write_faults.h"

namespace engine::test {
namespace {

// Blank lines are kept, but getline drops the newline itself, so a difference only in the final
// newline does not show here; the whole-text comparisons catch that.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

// The lines that differ, for files of the same number of lines.
std::vector<std::string> changed_lines(const std::string& a, const std::string& b) {
  std::vector<std::string> la = lines_of(a), lb = lines_of(b), out;
  // With an added or removed line, every later pair would be out of step, so the counts are
  // reported as the single entry. That entry matches no expected line, and the failure message
  // then says why.
  if (la.size() != lb.size()) return {"line counts differ: " + std::to_string(la.size()) +
                                      " and " + std::to_string(lb.size())};
  for (size_t i = 0; i < la.size(); ++i)
    if (la[i] != lb[i]) out.push_back(la[i] + "  ->  " + lb[i]);
  return out;
}

// Opens the editor on a private copy of the generated scene, so tests can save freely. Members are
// built in the order they are declared, and that order matters: types are registered first, the
// folder exists before the path made from it, and the runtime comes before the scene system and
// editor that take it. The copy itself is made in SetUp, just before open().
class EditorSaves : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::copy_file(generated_scene(), file);
    original = read_text(file);
    ed.open();
  }
  // Runs one command per line and stops at the first that fails, since later lines usually depend
  // on earlier ones such as select. The failure is recorded with the editor's status; the false
  // result lets a caller stop through ASSERT_TRUE.
  bool run(const std::string& script) {
    std::istringstream in(script);
    for (std::string line; std::getline(in, line);)
      if (!ed.run_command(line)) {
        ADD_FAILURE() << line << ": " << ed.status();
        return false;
      }
    return true;
  }
  // Uses EXPECT because gtest's ASSERT macros need a function returning void. After a failed save
  // the text returned is whatever the file still holds.
  std::string saved() {
    EXPECT_TRUE(ed.save()) << ed.status();
    return read_text(file);
  }

  // The comma expression calls the registration for its effect and yields true, which makes it run
  // as part of building the fixture, ahead of rt and scenes.
  bool registered = (register_editor_test_types(), true);
  TempDir tmp;
  std::filesystem::path file = tmp.path / "scene.json";
  std::string original;
  Runtime rt;
  SceneSystem scenes{rt, {}};
  Editor ed{rt, scenes, file, nullptr};
};

TEST_F(EditorSaves, AnUnchangedSceneIsSavedByteForByte) {
  EXPECT_FALSE(ed.dirty());
  EXPECT_EQ(saved(), original);
  // Twice, and after an edit and its undo.
  EXPECT_EQ(saved(), original);
  // The new value must differ from the file's 2.5, or there would be no change for the undo to
  // take back.
  ASSERT_TRUE(run("select /Root\nset Probe.speed 9"));
  ASSERT_TRUE(ed.undo());
  EXPECT_EQ(saved(), original);
}

TEST_F(EditorSaves, OneChangedValueChangesItsLineAndNothingElse) {
  struct Case {
    const char* script;
    std::vector<std::string> lines;
  };
  // Each expected entry is the old line, "  ->  " and the new line, both with their own
  // indentation, as changed_lines joins them. Setting speed to 0.8 therefore expects exactly one
  // entry, from 2.5 to 0.8.
  const std::vector<Case> cases = {
      // Floats as the shortest text that reads back: 0.8, not 0.800000011920929.
      {"select /Root\nset Probe.speed 0.8", {"      \"speed\": 2.5,  ->        \"speed\": 0.8,"}},
      {"select /Directional Light\nset Light.intensity 0.3",
       {"      \"intensity\": 1.15,  ->        \"intensity\": 0.3,"}},
      {"select /Root\nset Probe.label \"Drop off\"",
       {"      \"label\": \"Pick up \\u00e9t\\u00e9\",  ->        \"label\": \"Drop off\","}},
      // A reference keeps the file's extra words; the id is the file's id.
      {"select /Root\nset Probe.target {\"ref\": 6}",
       {"       \"ref\": 1  ->         \"ref\": 6"}},
      // Euler degrees stay Euler degrees, with the fewest decimals that give the same rotation.
      {"select /Root\nrotate 0 90 0", {"    182.28915,  ->      90.0,"}},
      {"select /Root/Node\nmove 1.5 0 0", {"      1.0,  ->        1.5,"}},
  };
  // The cases share one editor and one file. Undoing everything and saving at the end of each is
  // what lets the next case compare against the original again.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    ASSERT_TRUE(run(c.script));
    EXPECT_EQ(changed_lines(original, saved()), c.lines);
    // Undone, the file is the original again.
    while (ed.history().can_undo()) ASSERT_TRUE(ed.undo());
    EXPECT_EQ(saved(), original);
  }
}

TEST_F(EditorSaves, EveryKindOfChangeIsUndoneToTheOriginalBytesAndRedoneToTheSame) {
  // Objects are looked up by path when a change runs, not beforehand, because undoing a delete or
  // stopping play can leave an earlier pointer stale. Results of the calls are not checked here;
  // the dirty() assertion in the loop catches a change that did nothing.
  const std::vector<std::function<void()>> changes = {
      [&] { run("select /Root\nduplicate"); },
      [&] { run("select /Root/Lamp\ndelete"); },  // the Probe's reference to it comes back
      [&] { run("select /Root/Node\nadd-object Marker\nadd-component PathNode"); },
      [&] { run("select /Crate\nadd-component Light\nset Light.range 3"); },
      [&] { ed.remove_component(*rt.find_by_path("/Root")->get_component<MeshRenderer>()); },
      [&] { ed.remove_component(*rt.find_by_path("/Root/Lamp")->get_component<Light>()); },
      [&] { ed.reparent(*rt.find_by_path("/Crate"), rt.find_by_path("/Root"), 1); },
      [&] { ed.reparent(*rt.find_by_path("/Root/Lamp"), nullptr); },
      [&] { ed.rename_object(*rt.find_by_path("/Crate"), "Box"); },
      [&] { ed.set_object_active(*rt.find_by_path("/Root/Lamp"), false); },
      [&] { ed.set_component_enabled(*rt.find_by_path("/Root")->get_component<Camera>(), true); },
      [&] { ed.set_tag(*rt.find_by_path("/Crate"), "Finish"); },
  };
  // Each change is saved, undone, redone and undone again, with the file compared each time. The
  // second undo shows that redo left a history that can still be taken back, and it leaves the
  // original scene for the next change.
  for (size_t i = 0; i < changes.size(); ++i) {
    SCOPED_TRACE("change " + std::to_string(i));
    changes[i]();
    ASSERT_TRUE(ed.dirty());
    std::string changed = saved();
    EXPECT_NE(changed, original);
    while (ed.history().can_undo()) ASSERT_TRUE(ed.undo()) << ed.status();
    EXPECT_EQ(saved(), original);
    while (ed.history().can_redo()) ASSERT_TRUE(ed.redo()) << ed.status();
    EXPECT_EQ(saved(), changed);
    while (ed.history().can_undo()) ASSERT_TRUE(ed.undo());
    EXPECT_EQ(saved(), original);
  }
  // A deleted lamp came back as the one the Probe points at.
  run("select /Root/Lamp\ndelete\nundo");
  // Looked up only after the undo, so both sides of the comparison are the objects now in the
  // scene: the reference must lead to the restored Light, not to the deleted one.
  Probe* p = rt.find_by_path("/Root")->get_component<Probe>();
  EXPECT_EQ(p->lamp, rt.find_by_path("/Root/Lamp")->get_component<Light>());
}

TEST_F(EditorSaves, TheUnsavedMarkFollowsTheHistory) {
  run("select /Root\nset Probe.speed 3");
  EXPECT_TRUE(ed.dirty());
  ed.undo();
  EXPECT_FALSE(ed.dirty()) << "back at the step that was opened";
  ed.redo();
  EXPECT_TRUE(ed.dirty());
  ASSERT_TRUE(ed.save());
  EXPECT_FALSE(ed.dirty());
  ed.undo();
  EXPECT_TRUE(ed.dirty()) << "away from the saved step";
  ed.redo();
  EXPECT_FALSE(ed.dirty());
  // A new change after an undo past the saved step: the saved step cannot come back.
  ed.undo();
  // The file holds speed 3, saved at step 1. The undo goes to step 0, and setting 4 replaces step
  // 1. The next undo returns to step 0 with speed 2.5, which is not what the file holds, so the
  // scene must still count as unsaved.
  run("set Probe.speed 4");
  ed.undo();
  EXPECT_TRUE(ed.dirty());
}

TEST_F(EditorSaves, AHandleDragIsOneStepAndItsUndoGivesTheOriginalBytes) {
  GameObject* crate = rt.find_by_path("/Crate");
  ed.select(crate);
  ASSERT_TRUE(run("move 0 0.5 9"));  // a step before the drag, on the same object
  ViewGeometry g{View{}, 1280, 720};
  g.view.position = {0, 4, 0};
  g.view.rotation = Quat::euler(20, 0, 0);
  Handles handles;
  auto at = handles.part_pixel(g, crate->transform(), HandlePart::X);
  ASSERT_TRUE(at);
  EXPECT_EQ(handles.pick(g, crate->transform(), *at), HandlePart::X);
  handles.begin_drag(g, crate->transform(), HandlePart::X, *at);
  // begin_interaction starts a fresh step, which keeps the drag apart from the move on the same
  // object just before it. set_interacting(true) differs: in the dragged-number test it joins
  // changes to the step already there.
  ed.begin_interaction();
  for (int i = 1; i <= 10; ++i) {
    // The pointer position is measured from the grabbed pixel, not from the previous call, so the
    // ten calls go from 12 to 120 pixels right. The last argument leaves snapping off.
    LocalPose pose = handles.drag_to(g, {at->x + 12.0f * i, at->y}, false);
    ed.set_local_pose(*crate, pose.position, pose.rotation, pose.scale);
  }
  handles.end_drag();
  ed.set_interacting(false);
  Vec3 p = crate->transform().local_position();
  EXPECT_GT(p.x, 0.5f) << "moved along x";
  EXPECT_FLOAT_EQ(p.y, 0.5f);
  EXPECT_FLOAT_EQ(p.z, 9.0f);
  EXPECT_EQ(ed.history().size(), 2u) << "one drag, one step, apart from the move before it";
  ASSERT_TRUE(ed.undo());
  // The first undo takes back all ten poses at once and lands where the move command put the
  // crate; the second takes back that move.
  EXPECT_EQ(crate->transform().local_position(), (Vec3{0, 0.5f, 9}));
  ASSERT_TRUE(ed.undo());
  EXPECT_EQ(saved(), original);
}

TEST_F(EditorSaves, ADraggedNumberIsOneStepFromItsFirstFrame) {
  // The panels say an item is active from the frame after it became so: the change of the
  // first frame is its own step, and the rest of the drag joins it.
  Probe* p = rt.find_by_path("/Root")->get_component<Probe>();
  ed.set_field(*p, "speed", 3.0);
  for (float v : {3.5f, 4.0f, 4.5f}) {
    ed.set_interacting(true);
    ed.set_field(*p, "speed", v);
  }
  ed.set_interacting(false);
  ed.set_field(*p, "speed", 7.0);  // a new change after the drag
  // Step one runs from 2.5 through 3.0 to 4.5, and step two is the 7.0 set once interacting was
  // off. The undos below therefore give 4.5 and then 2.5, skipping the values in between.
  EXPECT_EQ(ed.history().size(), 2u);
  ASSERT_TRUE(ed.undo());
  EXPECT_FLOAT_EQ(p->speed, 4.5f);
  ASSERT_TRUE(ed.undo());
  EXPECT_FLOAT_EQ(p->speed, 2.5f);
}

TEST_F(EditorSaves, SnappedDragsMoveInHalfMetresAndTurnInFifteenDegrees) {
  GameObject* crate = rt.find_by_path("/Crate");
  ViewGeometry g{View{}, 1280, 720};
  g.view.position = {0, 6, 0};
  g.view.rotation = Quat::euler(30, 0, 0);
  Handles handles;
  auto at = handles.part_pixel(g, crate->transform(), HandlePart::X);
  ASSERT_TRUE(at);
  handles.begin_drag(g, crate->transform(), HandlePart::X, *at);
  LocalPose pose = handles.drag_to(g, {at->x + 97, at->y}, true);
  float moved = pose.position.x;
  // A remainder near zero alone would also pass for a crate that never moved along x from 0, so
  // the next check rules out a result of 0.
  EXPECT_NEAR(std::fmod(std::fabs(moved), 0.5f), 0.0f, 1e-4f);
  EXPECT_NE(moved, 0.0f);
  handles.end_drag();

  handles.mode = HandleMode::Rotate;
  auto ring = handles.part_pixel(g, crate->transform(), HandlePart::Y);
  ASSERT_TRUE(ring);
  EXPECT_EQ(handles.pick(g, crate->transform(), *ring), HandlePart::Y);
  handles.begin_drag(g, crate->transform(), HandlePart::Y, *ring);
  pose = handles.drag_to(g, {ring->x + 60, ring->y}, true);
  float yaw = pose.rotation.euler_angles().y;
  // The added 0.01 keeps a yaw just under a multiple from failing: 29.995 alone leaves a remainder
  // of 14.995, but 30.005 leaves 0.005, within the tolerance around 0.01.
  EXPECT_NEAR(std::fmod(yaw + 0.01f, 15.0f), 0.01f, 0.05f) << yaw;
  // Angles above 180 are turned into negative ones first, so 345 counts as a 15 degree turn, while
  // 359.99 counts as almost none and fails.
  EXPECT_GT(std::fabs(yaw > 180 ? yaw - 360 : yaw), 1.0f);
}

TEST_F(EditorSaves, AFailedSaveSaysWhyAndLeavesTheFileWhole) {
  run("select /Root\nset Probe.speed 3");
  // The edit is made once and stays unsaved through every fault. Each fault lasts only for its
  // inner block, so the file is read back, and the final save made, with writes working normally.
  for (test_support::WriteFault fault : test_support::all_write_faults()) {
    SCOPED_TRACE(test_support::fault_name(fault));
    {
      test_support::InjectedWriteFault failing(fault);
      EXPECT_FALSE(ed.save());
    }
    // rfind with position 0 can match only at the start, so this checks the prefix and leaves the
    // reason after it free.
    EXPECT_EQ(ed.status().rfind("Not saved: ", 0), 0u) << ed.status();
    EXPECT_TRUE(ed.dirty());
    EXPECT_EQ(read_text(file), original);
  }
  ASSERT_TRUE(ed.save());
  EXPECT_NE(read_text(file), original);
}

TEST_F(EditorSaves, ASaveKeepsTheFilesPermissions) {
  // 0640 is not the 0644 a new file gets under a umask of 022, so a save that replaced the file
  // without carrying its mode over would show.
  ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
  run("select /Root\nset Probe.speed 3");
  ASSERT_TRUE(ed.save());
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST_F(EditorSaves, StopSelectsTheSameObjectByIdAndKeepsTheHistory) {
  // The second of two siblings named "Node": a path would find the first.
  GameObject* second = &rt.find_by_path("/Root")->transform().child(2)->game_object();
  ASSERT_NE(second, nullptr);
  ASSERT_EQ(second->name(), "Node");
  run("select /Crate\nmove 0 1 2");
  ed.select(second);
  // Both are noted because undo moves the position without changing the size; play and stop must
  // leave the two alone.
  size_t steps = ed.history().size(), at = ed.history().position();
  ed.play();
  ASSERT_TRUE(ed.playing());
  for (int i = 0; i < 3; ++i) ed.frame();
  ed.stop();
  ASSERT_NE(ed.selected(), nullptr);
  // Stop builds the objects anew, so the old pointer is not used from here on. The name "Node"
  // fits both siblings; the file id and sibling index tell which one is selected.
  EXPECT_EQ(ed.file_id(*ed.selected()), Json(5));
  EXPECT_EQ(ed.selected()->transform().sibling_index(), 2);
  EXPECT_EQ(ed.history().size(), steps);
  EXPECT_EQ(ed.history().position(), at);
  EXPECT_TRUE(ed.dirty());
  // The history still applies to the objects built anew.
  ASSERT_TRUE(ed.undo());
  EXPECT_EQ(saved(), original);
}

// --- scripts -------------------------------------------------------------------------------

class EditorScripts : public EditorSaves {
 protected:
  // Runs the script in a runtime and scene system of its own, sharing only the scene file on disk
  // with the fixture's editor. Results must therefore be read from the file, not from ed.
  int run_script(const std::string& text, bool save_at_end, std::string* err_out = nullptr) {
    std::filesystem::path script = tmp.path / "edit.txt";
    // The unnamed stream is closed at the end of this statement, so the whole script is on disk
    // before it is run. Each call overwrites the previous script.
    std::ofstream(script) << text;
    std::ostringstream err;
    Runtime rt2;
    SceneSystem scenes2(rt2, {});
    int rc = run_editor_script(rt2, scenes2, file, script, save_at_end, err);
    if (err_out) *err_out = err.str();
    return rc;
  }
};

TEST_F(EditorScripts, ARunChangesTheFileOnlyWhenAskedToSave) {
  EXPECT_EQ(run_script("# a comment\n\nselect /Root\nset Probe.speed 0.8\n", false), 0);
  EXPECT_EQ(read_text(file), original) << "no --save, no save command";
  EXPECT_EQ(run_script("select /Root\nset Probe.speed 0.8\n", true), 0);
  EXPECT_EQ(changed_lines(original, read_text(file)).size(), 1u);
  // Here the script's own save command writes the file, with save_at_end off. Putting back 2.5
  // must also bring back the original bytes.
  EXPECT_EQ(run_script("select /Root\nset Probe.speed 2.5\nsave\n", false), 0);
  EXPECT_EQ(read_text(file), original);
}

TEST_F(EditorScripts, AFailingLineIsNamedAndNothingAfterItRunsOrIsSaved) {
  struct Case {
    const char* script;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"select /Root\nfly away\n", "edit.txt:2: unknown command 'fly'"},
      {"select /Nowhere\n", "edit.txt:1: no object at /Nowhere"},
      {"set Probe.speed 1\n", "edit.txt:1: set: nothing is selected"},
      {"select /Root\nset Probe.speed\n", "edit.txt:2: set needs Type.field and a value"},
      {"select /Root\nset Light.range 1\n", "edit.txt:2: /Root has no Light component"},
      {"select /Root\nset Probe.nope 1\n", "edit.txt:2: Probe has no field 'nope'"},
      {"select /Root\nset Probe.count \"many\"\n", "edit.txt:2: /Root: Probe.count: expected int"},
      {"select /Root\nmove 1 2\n", "edit.txt:2: move needs three numbers X Y Z"},
      {"select /Root\nrotate 1 2 x\n", "edit.txt:2: rotate needs three numbers X Y Z"},
      {"select /Root\nadd-component Nothing\n", "edit.txt:2: no component type 'Nothing'"},
      {"undo\n", "edit.txt:1: Nothing to undo"},
      {"select /Root\nset Probe.speed 7\nduplicate now\n", "edit.txt:3: duplicate takes nothing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    std::string err;
    EXPECT_EQ(run_script(c.script, true, &err), 1);
    EXPECT_NE(err.find(c.message), std::string::npos) << err;
    EXPECT_EQ(read_text(file), original);
  }
}

}  // namespace
}  // namespace engine::test
