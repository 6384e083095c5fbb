// The runner end to end on small scenes of its own: references, input, clicks, app pause, logs,
// addresses, scene changes, exit statuses and determinism.
#include "app/scenario/runner.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <sstream>

#include "app/scenario/scenario_main.h"
#include "engine/core/prefs.h"
#include "tests/app/probe.h"

namespace app::scenario {
namespace {

namespace fs = std::filesystem;

// Runs short scripts through run_scenario_text against two small scenes and checks the exit
// status, the error text, the dump output and what is left on disk. The fixture writes both scenes
// into a folder of its own for the test, and run() hands a script to the runner and returns what
// came out. Status 0 means the script held, 1 that something failed while it ran, 2 that it was
// refused or could not run. A script is one launch, so its later lines see the changes of earlier
// ones, while separate run() calls share only a data folder passed to both.
const char* kGameScene = R"({"name": "game", "objects": [
  {"id": 1, "name": "Game",
   "components": [{"type": "Probe", "fields": {
     "partner": {"ref": 3, "type": "Probe"}, "targets": [{"ref": 2}, {"ref": 3}]}}],
   "children": [
     {"id": 2, "name": "Hidden", "active": false,
      "components": [{"type": "Probe", "fields": {"count": 7}}]},
     {"id": 3, "name": "Other",
      "components": [{"type": "Probe", "enabled": false, "fields": {"count": 5}}]}]},
  {"id": 10, "name": "UI", "components": [{"type": "Canvas"}], "children": [
     {"id": 11, "name": "AddButton", "components": [
        {"type": "RectTransform", "fields": {"anchored_position": [-400, 0]}},
        {"type": "Button", "fields": {"on_click": [
          {"target": {"ref": 1, "type": "Probe"}, "method": "Add", "arg": 10}]}}]},
     {"id": 12, "name": "OffButton", "components": [
        {"type": "RectTransform", "fields": {"anchored_position": [-200, 0]}},
        {"type": "Button", "fields": {"interactable": false, "on_click": [
          {"target": {"ref": 1, "type": "Probe"}, "method": "Add", "arg": 100}]}}]},
     {"id": 13, "name": "HiddenButton", "active": false, "components": [
        {"type": "RectTransform", "fields": {"anchored_position": [0, 0]}},
        {"type": "Button", "fields": {"on_click": [
          {"target": {"ref": 1, "type": "Probe"}, "method": "Add", "arg": 1000}]}}]},
     {"id": 14, "name": "CoveredButton", "components": [
        {"type": "RectTransform", "fields": {"anchored_position": [200, 0]}},
        {"type": "Button", "fields": {"on_click": [
          {"target": {"ref": 1, "type": "Probe"}, "method": "Add", "arg": 10000}]}}]},
     {"id": 15, "name": "Cover", "components": [
        {"type": "RectTransform", "fields": {"anchored_position": [200, 0], "size_delta": [300, 300]}},
        {"type": "Image"}]},
     {"id": 16, "name": "Label", "components": [
        {"type": "RectTransform", "fields": {"anchored_position": [0, 300]}},
        {"type": "Text", "fields": {"text": "Ready"}}]}]},
  {"id": 17, "name": "Loose", "components": [{"type": "Button", "fields": {"on_click": [
     {"target": {"ref": 1, "type": "Probe"}, "method": "Add", "arg": 1}]}}]},
  {"id": 20, "name": "Persist", "persistent": true,
   "components": [{"type": "Probe", "fields": {"count": 42}}]}]})";

// Has no Probe of its own, so a Probe found after changing to this scene must be one that was
// carried over from the first.
const char* kSecondScene = R"({"name": "second", "objects": [
  {"id": 1, "name": "Level", "components": [{"type": "Text", "fields": {"text": "second"}}]}]})";

// What one run gave back. The -1 is not a status the tests expect; run() overwrites it with the
// runner's own.
struct Output {
  int code = -1;
  std::string out, err;
};

// Gives a test its own assets folder and the helpers that run scripts on it. A test may overwrite
// a scene file before it calls run(), since the assets are read from disk by the run.
class RunnerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Must come before any script is run: both the check of the script and the building of the
    // scene look Probe up by its type name.
    app_test::register_probe();
    // The process id and the test name keep tests that run at the same time in separate processes
    // out of each other's files.
    root_ = fs::temp_directory_path() /
            ("pillion-runner-test-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A killed run may have left a folder of the same name behind; its old data must not reach
    // this test.
    fs::remove_all(root_);
    // Made before the first write(), because opening a file for writing does not create its parent
    // folders.
    fs::create_directories(root_ / "assets" / "scenes");
    // The order in this list gives the scene indices that scripts use: game.json is 0 and
    // second.json is 1.
    write("assets/scenes/build.json", R"(["game.json", "second.json"])");
    write("assets/scenes/game.json", kGameScene);
    write("assets/scenes/second.json", kSecondScene);
  }
  void TearDown() override { fs::remove_all(root_); }

  // Replaces the file if it exists. The path is relative to root_, and its folder must already be
  // there.
  void write(const std::string& rel, const std::string& text) {
    std::ofstream(root_ / rel) << text;
  }

  // Runs the script under the name t.scenario, which is why the expected errors start with that
  // name and a line number counted from 1. Without data_dir the runner uses a temporary folder, so
  // nothing is kept between two such calls; pass a folder to test what is saved.
  Output run(const std::string& script, std::optional<fs::path> data_dir = std::nullopt) {
    ScenarioRun r;
    r.assets_dir = root_ / "assets";
    r.data_dir = data_dir;
    r.log_to_stderr = false;
    std::ostringstream out, err;
    Output o;
    o.code = run_scenario_text(script, "t.scenario", r, out, err);
    o.out = out.str();
    o.err = err.str();
    return o;
  }

  // Runs a script that must pass, showing the failures if it does not.
  void passes(const std::string& script) {
    Output o = run(script);
    EXPECT_EQ(o.code, 0) << o.err;
  }

  // Holds the assets and any data folders a test makes; TearDown deletes all of it.
  fs::path root_;
};

TEST_F(RunnerTest, ReferencesReachEveryKindOfField) {
  passes(R"(launch
# TYPE is the first active one in hierarchy order; TYPE@NAME finds inactive objects too.
expect-field Probe.count 0
expect-field Probe@Hidden.count 7
expect-field Probe@Other.count 5
expect-active Probe@Hidden false
expect-enabled Probe@Other false
# Private fields, lists, list elements that hold references, chains through references.
expect-field Probe.secret hidden
expect-field Probe.numbers[2] 3
expect-field Probe.numbers [1,2,3]
expect-field Probe.targets[1] /Game/Other
expect-field Probe.targets "[\"/Game/Hidden\", \"/Game/Other\"]"
expect-field Probe.targets[0].count 7
expect-active Probe.targets[0] false
expect-field Probe.partner /Game/Other
expect-field Probe.partner.count 5
expect-enabled Probe.partner false
# Class-wide values, one of them a reference (the last Probe woken: the persistent one).
expect-field Probe::level 0
set-field Probe::level 3
expect-field Probe::level 3
expect-field Probe::instance /Persist
expect-field Probe::instance.count 42
# An object path reads the field of the first of its components that has it.
expect-field /Game/Other.count 5
expect-field /Game.partner.count 5
expect-enabled /Game.partner false
expect-field /Game.targets[0].count 7
# Assigning through references and paths.
set-field Probe.partner.count 9
expect-field Probe@Other.count 9
set-field Probe.secret "now known"
expect-field Probe.secret "now known"
set-field Probe.partner null
expect-field Probe.partner null
set-field Probe.partner /Persist
expect-field Probe.partner.count 42
set-field /Game/Hidden.count 8
expect-field Probe@Hidden.count 8
set-field Probe::instance null
expect-field Probe::instance null
expect-count Probe 4
expect-count Button 5
expect-text /UI/Label Ready
)");
}

// An enum can be set by name or by number, and reads back by name: 5 comes back as MiddleRight.
// The field doubled follows count, so setting count to 3 makes it 6.
TEST_F(RunnerTest, EnumFieldsByNameAndReadOnlyFieldsRefused) {
  passes(R"(launch
expect-field Text.alignment MiddleCenter
set-field Text.alignment UpperLeft
expect-field /UI/Label.alignment UpperLeft
set-field /UI/Label.alignment 5
expect-field Text.alignment MiddleRight
set-field Probe.count 3
expect-field Probe.doubled 6
)");
  // Through an object path the field is found only at run time, and refused there.
  Output o = run("launch\nset-field /Game.doubled 4\nexpect-field Probe.doubled 0\n");
  // Status 1 shows that the script ran; a refusal found while checking the script would have given
  // 2. The third line still holds because the refused write changed nothing: count is 0, and so is
  // doubled.
  EXPECT_EQ(o.code, 1);
  EXPECT_NE(o.err.find("t.scenario:2: set-field cannot change /Game.doubled: it is read-only"),
            std::string::npos)
      << o.err;
  EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;  // the refusal only
}

TEST_F(RunnerTest, WhatTheSceneLacksFailsAtRunTime) {
  Output o = run(R"(launch
expect-field Probe.numbers[5] 1
set-field Probe.partner null
expect-field Probe.partner.count 5
expect-field Probe@Nobody.count 1
expect-text /UI/AddButton "x"
expect-field Probe.count 0
click /UI/Label
frames 1
expect-field Probe.count 0
)");
  EXPECT_EQ(o.code, 1);
  EXPECT_NE(o.err.find("t.scenario:2: expected Probe.numbers[5] = 1, got Probe.numbers has 3 "
                       "elements, no [5]"),
            std::string::npos)
      << o.err;
  EXPECT_NE(o.err.find("t.scenario:4: expected Probe.partner.count = 5, got Probe.partner is null"),
            std::string::npos)
      << o.err;
  // An unknown type is refused before the run, but an unknown object name can only be noticed once
  // the scene is there, so this one is a failure at run time.
  EXPECT_NE(o.err.find("t.scenario:5: expected Probe@Nobody.count = 1, got no object named Nobody"),
            std::string::npos)
      << o.err;
  EXPECT_NE(o.err.find("t.scenario:6: expected text \"x\" on /UI/AddButton, got no Text on "
                       "/UI/AddButton"),
            std::string::npos)
      << o.err;
  EXPECT_NE(o.err.find("t.scenario:8: expected a button at /UI/Label"), std::string::npos) << o.err;
  // Four failures, one line each; the expectations that held print nothing.
  EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 5) << o.err;
}

// Input waits for the next frame, so space_downs is still 0 right after the tap. The held count
// adds up frames: 1 from the tap, then 4 with the key down makes 5, then 3 more makes 8. The last
// part also checks that a tap followed by a key down before the same frame counts as one press,
// taking space_downs from 2 to 3 and not to 4.
TEST_F(RunnerTest, ScriptedInputReachesTheGameInTheNextFrame) {
  passes(R"(launch
tap Space
expect-field Probe.space_downs 0
frames 3
# Down for exactly one frame.
expect-field Probe.space_downs 1
expect-field Probe.space_held 1
key Space down
frames 4
expect-field Probe.space_downs 2
expect-field Probe.space_held 5
key Space up
axis Horizontal -0.25
button Jump down
frames 1
expect-field Probe.axis -0.25
expect-field Probe.jump true
frames 30
expect-field Probe.axis -0.25
button Jump up
frames 1
expect-field Probe.jump false
# A key held down after a tap in the same pause stays down.
tap Space
key Space down
frames 3
expect-field Probe.space_downs 3
expect-field Probe.space_held 8
)");
}

// The buttons add 10, 100, 1000, 10000 and 1, so the total tells which of them were pressed. After
// AddButton it is 10, and it stays 10 when the three blocked ones are clicked. With Cover no
// longer catching touches, CoveredButton brings it to 10010; two clicks on AddButton before one
// frame both count, giving 10030, and Loose makes it 10031. A click needs a frame to take effect,
// while call acts at once, which is why no frames line follows the calls.
TEST_F(RunnerTest, ClicksPressOnlyWhatATouchCould) {
  passes(R"(launch
frames 1
click /UI/AddButton
expect-field Probe.count 0
frames 1
expect-field Probe.count 10
# Not interactable, not shown, or under something drawn over it: the touch presses nothing.
click /UI/OffButton
click /UI/HiddenButton
click /UI/CoveredButton
frames 2
expect-field Probe.count 10
set-field Image@Cover.raycast_target false
click /UI/CoveredButton
frames 1
expect-field Probe.count 10010
click /UI/AddButton
click /UI/AddButton
frames 1
expect-field Probe.count 10030
# A button on no canvas is pressed directly.
click /Loose
frames 1
expect-field Probe.count 10031
call Probe.Add 5
expect-field Probe.count 10036
call /Game.Add -10036
expect-field Probe.count 0
)");
}

// While the app is paused, frames and seconds add neither updates nor game time: time stays at 10
// frames of 1/60 s, which is 0.1666667. The tap and the click made during the pause are not lost;
// they arrive in the first frame after it, together with update 11. The second resume-app does
// nothing, so resumes is 1.
TEST_F(RunnerTest, PausedAppRunsNoGameFrame) {
  passes(R"(launch
frames 10
expect-field Probe.updates 10
pause-app
expect-field Probe.pauses 1
frames 20
seconds 1
expect-field Probe.updates 10
expect-field Time::time 0.1666667
tap Space
click /UI/AddButton
frames 5
expect-field Probe.space_downs 0
expect-field Probe.count 0
resume-app
resume-app
expect-field Probe.resumes 1
frames 1
expect-field Probe.updates 11
expect-field Probe.space_downs 1
expect-field Probe.count 10
)");
}

TEST_F(RunnerTest, LogLinesAndOpenedAddresses) {
  passes(R"(launch
expect-no-log "hello from Game"
call Probe.Hello
expect-log "hello from Game"
clear-log
expect-no-log "hello from Game"
call Probe@Other.OpenSite
expect-opened "https://example.org/pillion?from=Other"
expect-opened "https://"
)");
  Output o =
      run("launch\nexpect-opened \"https://\"\ncall Probe.OpenSite\nexpect-opened \"http://\"\n");
  EXPECT_EQ(o.code, 1);
  EXPECT_NE(o.err.find("t.scenario:2: expected an opened address starting with \"https://\", got "
                       "no address opened"),
            std::string::npos)
      << o.err;
  EXPECT_NE(o.err.find("t.scenario:4: expected an opened address starting with \"http://\", got "
                       "\"https://example.org/pillion?from=Game\""),
            std::string::npos)
      << o.err;
}

// After the change only the Probe on Persist is left, so plain Probe now means that one and its
// count reads 42.
TEST_F(RunnerTest, SceneChangesKeepPersistentObjects) {
  passes(R"(launch
expect-scene 0
call Probe.NextScene
until scene 1 within 0.1
expect-text Text "second"
expect-count Probe 1
expect-field Probe.count 42
expect-active /Persist true
)");
  // Launched straight into scene 1, the game scene is never loaded, so there is no Persist to
  // carry over and no Probe at all.
  passes("launch 1\nexpect-scene 1\nexpect-count Probe 0\nexpect-text Text second\n");
  // Hello changes no scene, so until uses up its half second and fails with the scene it found.
  // The last line then holds and adds no error.
  Output o = run("launch\ncall Probe.Hello\nuntil scene 1 within 0.5\nexpect-scene 0\n");
  EXPECT_EQ(o.code, 1);
  EXPECT_NE(o.err.find("t.scenario:3: expected scene 1 within 0.5 s, got scene 0"),
            std::string::npos)
      << o.err;
}

// Update 7 comes after 7 frames of 1/60 s, so the time must be 0.1166667 and not the full second
// allowed. The second until already holds, so it passes with a limit of 0 and runs no extra frame;
// otherwise the time would be larger.
TEST_F(RunnerTest, UntilStopsAsSoonAsItHolds) {
  passes(R"(launch
until field Probe.updates 7 within 1
expect-field Probe.updates 7
until field Probe.updates 7 within 0
expect-field Time::time 0.1166667
)");
}

// Only the last line is wrong, yet the three good ones before it must have no effect: no value is
// stored and nothing is dumped.
TEST_F(RunnerTest, BadScriptRunsNothing) {
  fs::path data = root_ / "data";
  Output o = run("prefs-set Cash 5\nlaunch\ndump\nads primary sometimes\n", data);
  EXPECT_EQ(o.code, 2);
  EXPECT_EQ(o.err, "t.scenario:4: expected fill or nofill, got 'sometimes'\n");
  EXPECT_EQ(o.out, "");
  EXPECT_FALSE(fs::exists(data / "prefs.db"));  // not even the store was opened
}

// The folder passed as data_dir is what joins these runs. The first passes() has none, so its Cash
// cannot be the one read later.
TEST_F(RunnerTest, ProgressLivesInTheDataFolder) {
  fs::path data = root_ / "data";
  passes("prefs-set Cash 5\nlaunch\nexpect-pref Cash 5\n");  // a temporary folder
  EXPECT_EQ(run("prefs-set Cash 5\nprefs-set Gift 1\nlaunch\n", data).code, 0);
  EXPECT_TRUE(fs::exists(data / "pillion.log"));
  {
    // Opened in a block of its own so that this store is closed again before the next run opens
    // the same file.
    engine::Prefs prefs(data / "prefs.db");
    EXPECT_EQ(prefs.get_int("Cash"), 5);
  }
  // A second run on the same folder starts from what the first one saved.
  EXPECT_EQ(run("launch\nexpect-pref Cash 5\nexpect-pref Gift 1\n", data).code, 0);
  // Lines before the launch act on the saved store too: the Cash kept from the earlier runs is
  // gone when the app starts.
  EXPECT_EQ(run("prefs-clear\nlaunch\nexpect-no-pref Cash\n", data).code, 0);
  // A data folder that cannot be used stops the run before it starts: nothing failed.
  Output o = run("launch\n", data / "prefs.db");
  // prefs.db is a file, so it cannot serve as a folder. The error has no line number because no
  // line of the script is to blame.
  EXPECT_EQ(o.code, 2);
  EXPECT_EQ(o.err.rfind("t.scenario: cannot run: ", 0), 0u) << o.err;
}

// The run gets no data folder, so it must make a temporary one. TMPDIR points at an empty folder
// here, and whatever the run leaves behind would show up in it.
TEST_F(RunnerTest, TemporaryDataFolderIsRemoved) {
  fs::path tmp = root_ / "tmp";
  fs::create_directories(tmp);
  const char* old = getenv("TMPDIR");
  // Copied because the text getenv points to may change or go away once setenv is called.
  std::string saved = old ? old : "";
  // Set after SetUp has fixed root_, so the test's own files stay where they are and only the
  // run's temporary folder moves.
  setenv("TMPDIR", tmp.c_str(), 1);
  Output o = run("prefs-set Cash 1\nlaunch\nframes 2\n");
  if (old)
    setenv("TMPDIR", saved.c_str(), 1);
  else
    unsetenv("TMPDIR");
  EXPECT_EQ(o.code, 0) << o.err;
  EXPECT_TRUE(fs::is_empty(tmp));
}

// Two launches of one script must print the same bytes, so nothing that differs between runs, such
// as an address in memory or the clock, may get into a dump.
TEST_F(RunnerTest, SameScriptSameDump) {
  const char* script = R"(launch
frames 5
call Probe.Add 3
place /Game 1.5 0 -2
dump
frames 7
dump Probe@Other
)";
  Output a = run(script);
  Output b = run(script);
  // Stops here if the first run failed; two equal error cases would otherwise compare as equal
  // dumps and hide the problem.
  ASSERT_EQ(a.code, 0) << a.err;
  EXPECT_EQ(a.out, b.out);
  // One line per object: 12 objects, then one.
  EXPECT_EQ(std::count(a.out.begin(), a.out.end(), '\n'), 13);
  // A position of 0 from rfind means the dump starts with this text. It shows the state at the
  // first dump: count 3 from the call, the position from place, and 5 updates although 7 more
  // frames follow. The text ends at updates, so later fields are not fixed by this check.
  EXPECT_EQ(a.out.rfind("{\"path\": \"/Game\", \"active\": true, \"position\": [1.5, 0, -2], "
                        "\"rotation\": [0, 0, 0, 1], \"components\": [{\"type\": \"Probe\", "
                        "\"enabled\": true, \"fields\": {\"count\": 3, \"numbers\": [1, 2, 3], "
                        "\"targets\": [{\"path\": \"/Game/Hidden\"}, {\"path\": \"/Game/Other\"}], "
                        "\"partner\": {\"path\": \"/Game/Other\"}, \"secret\": \"hidden\", "
                        "\"updates\": 5,",
                        0),
            0u)
      << a.out;
}

// The scene belongs to the build list, and a failure to load it counts as a failed expectation
// with status 1. A damaged file given to launch-file ends with 2 instead.
TEST_F(RunnerTest, BrokenSceneFailsTheRun) {
  write("assets/scenes/second.json",
        R"({"objects": [{"name": "X", "components": [{"type": "Nope"}]}]})");
  Output o = run("launch 1\nexpect-scene 1\n");
  EXPECT_EQ(o.code, 1);
  EXPECT_NE(o.err.find("t.scenario:1: expected scene 1 to load, got: "), std::string::npos)
      << o.err;
  EXPECT_NE(o.err.find("second.json: /X: unknown component type 'Nope'"), std::string::npos)
      << o.err;
}

// A scene started from its own file has no place in the build list, so its index reads -1, but the
// listed scenes can still be reached from it. The store is filled before the launch just as with a
// plain launch.
TEST_F(RunnerTest, LaunchFileStartsTheAppWithAnySceneFile) {
  write("own.json", kGameScene);
  std::string file = (root_ / "own.json").string();
  passes("prefs-set Cash 3\nlaunch-file " + file + R"(
expect-scene -1
expect-pref Cash 3
expect-field Probe@Other.count 5
frames 2
expect-field Probe.updates 2
call Probe.NextScene
until scene 1 within 0.1
expect-text Text second
)");
  // One launch a script, whichever command makes it.
  Output o = run("launch\nlaunch-file " + file + "\n");
  // Refused while the script is checked, so the first launch does not happen either.
  EXPECT_EQ(o.code, 2);
  EXPECT_NE(o.err.find("t.scenario:2: the app is launched once per script"), std::string::npos)
      << o.err;
}

TEST_F(RunnerTest, DamagedSceneFileThroughLaunchFileCannotRun) {
  struct Case {
    const char* name;
    const char* text;   // null: no such file
    const char* error;  // after "t.scenario:2: <file>"
    // Found before any line runs (the store keeps its value), or only when the scene is built.
    bool before_anything;
  };
  // Only bad_value.json gets past the early check: its type and field exist, and the wrong value
  // is noticed when the object is built, after prefs-set has run. Where the expected error is
  // empty, only the line number and the file name are compared, since the rest is worded by
  // whatever failed to read the file.
  const Case cases[] = {
      {"bad_value.json",
       R"({"objects": [{"name": "Box", "components": [{"type": "Probe", "fields": {"count": "many"}}]}]})",
       ": /Box: Probe: field 'count': expected int, got string", false},
      {"unknown_type.json", R"({"objects": [{"name": "Box", "components": [{"type": "Nope"}]}]})",
       ": /Box: unknown component type 'Nope'", true},
      {"unknown_field.json",
       R"({"objects": [{"name": "A", "children": [{"name": "B", "components": [{"type": "Probe", "fields": {"speed": 1}}]}]}]})",
       ": /A/B: Probe: unknown field 'speed'", true},
      {"no_objects.json", R"({"name": "empty"})", ": a scene needs an \"objects\" list", true},
      {"cut.json", R"({"objects": [{"name": )", "", true},
      {"missing.json", nullptr, "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::path file = root_ / c.name;
    // One data folder per case; a Cash stored by the first case would otherwise be found by the
    // later ones.
    fs::path data = root_ / ("data-" + std::string(c.name));
    if (c.text) write(c.name, c.text);
    // The two lines after the launch are there to give themselves away: dump would print to out,
    // and expect-pref Cash 2 would add a second error, as Cash is 1.
    Output o = run("prefs-set Cash 1\nlaunch-file " + file.string() + "\ndump\nexpect-pref Cash 2\n",
                   data);
    EXPECT_EQ(o.code, 2) << o.err;
    std::string first_line = o.err.substr(0, o.err.find('\n'));
    EXPECT_EQ(first_line.rfind("t.scenario:2: " + file.string() + c.error, 0), 0u)
        << "  gave: " << o.err;
    // The first line break being the last character means there is exactly one line.
    EXPECT_EQ(o.err.find('\n'), o.err.size() - 1) << "one line only:\n" << o.err;
    EXPECT_EQ(o.out, "");  // nothing after it ran
    engine::Prefs prefs(data / "prefs.db");
    EXPECT_EQ(prefs.has_key("Cash"), !c.before_anything);
  }
}

// Hidden's updates stay at 2 after it is switched off, even though two more frames run. Destroying
// Other takes the Probes from 4 to 3, and destroying Game takes Hidden along with it, which leaves
// the one on Persist.
TEST_F(RunnerTest, SetActiveAndDestroyActAsTheScenesCodeWould) {
  passes(R"(launch
# Activated, a hidden object wakes and runs from the next frame; deactivated, it stops.
set-active Probe@Hidden true
expect-active Probe@Hidden true
frames 2
expect-field Probe@Hidden.updates 2
set-active /Game/Hidden false
expect-active Probe@Hidden false
frames 2
expect-field Probe@Hidden.updates 2
# A destroyed object is gone at once, and references to it read null.
expect-count Probe 4
destroy Probe@Other
expect-count Probe 3
expect-field Probe.partner null
frames 1
# With its children.
destroy /Game
expect-count Probe 1
expect-active /Persist true
)");
  Output o = run("launch\ndestroy /Nowhere\nset-active /Game/Nope true\ndestroy Probe.partner\n"
                 "destroy Probe.partner\nset-active Probe.count false\n");
  EXPECT_EQ(o.code, 1);
  EXPECT_NE(o.err.find("t.scenario:2: expected an object at /Nowhere, got "), std::string::npos)
      << o.err;
  EXPECT_NE(o.err.find("t.scenario:3: expected an object at /Game/Nope, got "), std::string::npos)
      << o.err;
  // A reference field names the object it holds, until that object is gone.
  EXPECT_EQ(o.err.find("t.scenario:4:"), std::string::npos) << o.err;
  EXPECT_NE(o.err.find("t.scenario:5: expected an object at Probe.partner, got null"),
            std::string::npos)
      << o.err;
  EXPECT_NE(o.err.find("t.scenario:6: expected an object at Probe.count, got an int field, not an "
                       "object"),
            std::string::npos)
      << o.err;
}

// The report is capped: 20 errors and one line with the number left out, 1000 - 20 = 980, make 21
// lines.
TEST_F(RunnerTest, AScriptOfGarbageReportsTwentyLinesAndTheCount) {
  std::string garbage;
  for (int i = 0; i < 1000; ++i) garbage += "\x01\x7f?? " + std::to_string(i) + "\n";
  Output o = run(garbage);
  EXPECT_EQ(o.code, 2);
  EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 21) << o.err;
  EXPECT_EQ(o.err.rfind("t.scenario:1: unknown command", 0), 0u) << o.err;
  EXPECT_NE(o.err.find("t.scenario:20: unknown command"), std::string::npos) << o.err;
  EXPECT_EQ(o.err.find("t.scenario:21:"), std::string::npos) << o.err;
  EXPECT_NE(o.err.find("\n... and 980 more bad lines\n"), std::string::npos) << o.err;
  // Exactly twenty: no count line.
  std::string twenty;
  // The boundary of the cap. With 20 bad lines nothing is left out, so a count line here would say
  // 0 more.
  for (int i = 0; i < 20; ++i) twenty += "wobble\n";
  o = run(twenty);
  EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 20) << o.err;
}

}  // namespace
}  // namespace app::scenario
