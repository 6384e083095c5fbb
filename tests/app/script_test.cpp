// Checks done before a script runs: every line is parsed and checked against the registry, and
// a script with any bad line does not run at all.
#include "app/scenario/script.h"

#include <gtest/gtest.h>

#include "tests/app/probe.h"

namespace app::scenario {
namespace {

// Checks scripts without running them: parse_script turns text into commands and a list of errors,
// using the registry for type, field and method names. The accepting tests look at the parsed
// commands, and the refusing ones at the wording, line numbers and order of the errors. No scene
// is loaded, so what depends on the objects in one cannot be checked here. A parse can return both
// errors and commands, so a test that expects a good script has to look at the errors as well.
class ScriptTest : public ::testing::Test {
 protected:
  // Registered before the first parse, because the names in a script are looked up while it is
  // read.
  void SetUp() override { app_test::register_probe(); }
  // The 2 is the number of scenes in the build list, which makes 0 and 1 the valid indices for
  // launch.
  ParseResult parse(const std::string& text) {
    return parse_script(text, "s.scenario", {engine::Registry::global(), 2});
  }
  // The error of one line placed after a launch (line 2).
  std::string error_of(const std::string& line) {
    ParseResult r = parse("launch\n" + line + "\n");
    return r.errors.empty() ? "" : r.errors.front();
  }
};

// One script with the accepted forms of the commands. Objects it names, such as Probe@Hidden, need
// not exist, since only a running scene could tell.
TEST_F(ScriptTest, AcceptsEveryCommandOfTheContract) {
  ParseResult r = parse(R"(# a comment
prefs-clear
prefs-set Cash 200
launch 1
frames 3
seconds 0.5
until scene 1 within 5
until field Probe.count 3 within 2
call Probe.Add 4
call Probe.Hello
call Probe::instance.Add 1
call /Game.Hello
click /UI/AddButton
key Escape down
key A up
tap 7
axis "Mouse ScrollWheel" -1.5
button Jump down
set-field Probe.count 3
set-field Probe.secret "two words"
set-field Probe::level 2
set-field Probe.partner /Game/Other
place Probe 1 2 3
place /Game at Probe@Other
set-active Probe@Hidden true
destroy /Game/Other
pause-app
resume-app
dump
dump Probe@Hidden
clear-log
prefs-set Cash 5
expect-pref Cash 5
expect-no-pref Gift
expect-active /Game true
expect-enabled Probe@Other false
expect-field Probe.numbers[2] 3
expect-field Probe.targets[1].count 5
expect-field Probe.partner null
expect-field Time::timeScale 0.0001
expect-field AudioListener::volume 1
expect-field AudioListener::pause false
expect-text Text "Hi there"
expect-log "a line"
expect-no-log "a line"
expect-scene 0
expect-opened "https://"
expect-count Probe 2
)");
  // Shows every refused line by its message; the count below alone would not say which one it was.
  for (const auto& e : r.errors) ADD_FAILURE() << e;
  // Stops the test if a line is missing, because the checks below pick commands by their index.
  // The comment on the first line makes no command, so a line added in the middle shifts the
  // indices 5, 21 and 22.
  ASSERT_EQ(r.script.commands.size(), 47u);
  const Command& until = r.script.commands[5];
  EXPECT_TRUE(until.is("until"));
  // inner is the expectation that until waits for. It must be there before the next line reads
  // through it.
  ASSERT_TRUE(until.inner);
  EXPECT_TRUE(until.inner->is("expect-scene"));
  EXPECT_EQ(until.line, 7);
  EXPECT_TRUE(r.script.commands[21].is("place"));
  // ref2 is filled only by the form with "at", where the second object gives the position; with
  // three numbers it stays empty.
  EXPECT_FALSE(r.script.commands[21].ref2);
  EXPECT_TRUE(r.script.commands[22].is("place"));
  EXPECT_TRUE(r.script.commands[22].ref2);
}

// Each case is parsed on its own, so one bad line cannot hide or change the error of another.
TEST_F(ScriptTest, ReportsEachBadLineWithItsReason) {
  struct Case {
    const char* line;
    // Any part of the message will do, so most cases leave out the script name and line. The first
    // and last cases include them to fix the whole form.
    const char* error;
  };
  // Order among the checks shows in "launch 2": it is also a second launch, but the index is what
  // gets reported first. In the last case the column counts from 1 and points at the backslash:
  // expect-log takes 10, then come a space, the quote and the a, so the backslash is at 14.
  const Case cases[] = {
      {"vibrate on", "s.scenario:2: unknown command 'vibrate'"},
      {"ads primary maybe", "expected fill or nofill, got 'maybe'"},
      {"ads banner fill", "unknown ad network 'banner' (networks: primary, video)"},
      {"ads video", "usage: ads NETWORK fill|nofill"},
      {"launch", "the app is launched once per script"},
      {"frames", "usage: frames N"},
      {"frames -1", "out of range"},
      {"frames 2.5", "expected a frame count"},
      {"seconds soon", "expected seconds"},
      {"until scene 1", "usage: until EXPECTATION within S"},
      {"until dump within 3", "until needs an expectation"},
      {"until scene x within 3", "expected a scene index"},
      {"call Probe.Nothing", "unknown method 'Probe.Nothing'"},
      {"call Probe.Add", "Probe.Add takes an int argument"},
      {"call Probe.Hello 3", "Probe.Hello takes no argument"},
      {"call Probe::instance.NoSuch", "unknown method 'NoSuch'"},
      {"call Probe", "usage: call REF.METHOD [INT]"},
      {"key Banana down", "unknown key 'Banana'"},
      {"key A sideways", "expected down or up"},
      {"axis Throttle 1", "unknown axis 'Throttle'"},
      {"button Fire1 down", "unknown button 'Fire1'"},
      {"set-field Probe.count many", "bad value for Probe.count (int)"},
      {"set-field Probe.count 1.5", "expected an int"},
      {"set-field Probe.numbers 1", "set-field assigns single values"},
      {"set-field Probe.numbers[0] 1", "not a list element"},
      {"set-field Probe 1", "names no field"},
      {"set-field Probe.partner Game", "expected an object path (/A/B) or null"},
      {"set-field Probe.count 99999999999", "int 99999999999 is out of range"},
      {"set-field Probe::instance /Persist", "sets the class-wide reference Probe::instance only"},
      {"set-field Time::time 5", "cannot change Time::time: it is read-only"},
      {"set-field Probe.doubled 4", "cannot change Probe.doubled: it is read-only"},
      {"set-field Text.alignment Sideways", "unknown value 'Sideways' (one of UpperLeft,"},
      {"expect-field Text.alignment 42", "no value 42 (one of UpperLeft,"},
      {"expect-field /Game.nothing 1", "unknown field 'nothing' (no type has it)"},
      {"expect-field Probe.jump yes", "expected true or false"},
      {"expect-field Probe.axis fast", "expected a number"},
      {"expect-field Probe.nothing 1", "unknown field 'Probe.nothing'"},
      {"expect-field Probe::nothing 1", "unknown field 'Probe::nothing'"},
      {"expect-field Probe::level.count 1", "holds no object or component reference"},
      {"expect-field Probe.count[1] 1", "Probe.count is not a list"},
      {"expect-field Probe.numbers[x] 1", "expected [INDEX]"},
      {"expect-field Probe.numbers[0].count 1", "holds no object or component reference"},
      {"expect-field Probe.partner.nowhere 1", "unknown field 'nowhere' (no type has it)"},
      {"expect-field Nothing.count 1", "unknown type 'Nothing'"},
      {"expect-field Time.timeScale 1", "'Time' is not a component type"},
      {"expect-active Probe@ true", "expected an object name after '@'"},
      {"expect-active Probe maybe", "expected true or false"},
      {"expect-enabled /Game true", "needs a component"},
      {"expect-count Time 1", "'Time' is not a component type"},
      {"expect-count Probe -1", "out of range"},
      {"expect-pref Cash 99999999999", "out of range"},
      {"expect-text Probe \"open", "unclosed quote"},
      {"place Probe 1 2", "usage: place REF X Y Z | place REF at REF2"},
      {"place Probe 1 2 z", "expected Z"},
      {"launch 2", "scene index 2 is out of range (0...1)"},
      {"launch-file other.json", "the app is launched once per script"},
      {"set-active Probe maybe", "expected true or false, got 'maybe'"},
      {"set-active /Game", "usage: set-active REF true|false"},
      {"destroy", "usage: destroy REF"},
      {"destroy Nothing", "unknown type 'Nothing'"},
      {"expect-log \"a\\q\"", "s.scenario:2: column 14: unknown escape '\\q'"},
  };
  for (const Case& c : cases)
    EXPECT_NE(error_of(c.line).find(c.error), std::string::npos)
        << c.line << "\n  gave: " << error_of(c.line);
}

TEST_F(ScriptTest, OnlyPrefsCommandsComeBeforeLaunch) {
  ParseResult r =
      parse("prefs-set A 1\nprefs-clear\nframes 1\nexpect-pref A 1\nlaunch\nframes 1\n");
  ASSERT_EQ(r.errors.size(), 2u);
  EXPECT_EQ(r.errors[0].rfind("s.scenario:3: 'frames' before launch", 0), 0u) << r.errors[0];
  EXPECT_EQ(r.errors[1].rfind("s.scenario:4: 'expect-pref' before launch", 0), 0u) << r.errors[1];
}

// A relative path is joined to the folder in the context, and an absolute one is used as it
// stands.
TEST_F(ScriptTest, LaunchFileReadsItsSceneBesideTheScript) {
  ParseContext in_folder{engine::Registry::global(), 2, "/games/tests"};
  struct Case {
    const char* line;
    const char* file;
  };
  const Case cases[] = {
      {"launch-file scenes/a.json", "/games/tests/scenes/a.json"},
      {"launch-file \"my scenes/a.json\"", "/games/tests/my scenes/a.json"},
      {"launch-file /elsewhere/b.json", "/elsewhere/b.json"},
  };
  for (const Case& c : cases) {
    // prefs-clear comes first, which puts the launch at index 1 and shows that launch-file also
    // serves as the launch that frames needs.
    ParseResult r = parse_script(std::string("prefs-clear\n") + c.line + "\nframes 1\n", "s",
                                 in_folder);
    for (const auto& e : r.errors) ADD_FAILURE() << e;
    ASSERT_EQ(r.script.commands.size(), 3u);
    EXPECT_EQ(r.script.commands[1].file, c.file) << c.line;
  }
  ParseResult r = parse_script("launch-file\n", "s", in_folder);
  ASSERT_EQ(r.errors.size(), 1u);
  EXPECT_EQ(r.errors[0], "s:1: usage: launch-file SCENE");
}

TEST_F(ScriptTest, EveryBadLineIsReportedInOrder) {
  // A byte order mark before the first line is not part of it.
  ParseResult r =
      parse("\xEF\xBB\xBFlaunch\nwobble\nframes 1\n\n# fine\nexpect-count Nope 1\r\nframes x\n");
  ASSERT_EQ(r.errors.size(), 3u);
  EXPECT_EQ(r.errors[0].rfind("s.scenario:2:", 0), 0u);
  EXPECT_EQ(r.errors[1].rfind("s.scenario:6:", 0), 0u);
  EXPECT_EQ(r.errors[2].rfind("s.scenario:7:", 0), 0u);
}

TEST_F(ScriptTest, LinesOfCarriageReturnsAreBlank) {
  // Line ends written twice over (\r\r\n) leave lines of carriage returns only.
  ParseResult r = parse("launch\r\r\n\r\r\r\nframes 1\r\n \r\t\r\n\r\nwobble\r\r\n");
  ASSERT_EQ(r.errors.size(), 1u);
  // The quote right after wobble shows that the carriage returns at the end of the line are not
  // taken as part of the command.
  EXPECT_EQ(r.errors[0].rfind("s.scenario:6: unknown command 'wobble'", 0), 0u) << r.errors[0];
  // The launch and frames 1; the bad line adds no command, and the blank ones add none either.
  EXPECT_EQ(r.script.commands.size(), 2u);
}

TEST_F(ScriptTest, NamesWithDotsStayWhole) {
  ParseResult r = parse(
      "launch\nexpect-field Probe@Level.1.count 3\nexpect-active Probe@A.b true\n"
      "expect-field /UI/v1.2.count 3\n");
  for (const auto& e : r.errors) ADD_FAILURE() << e;
  // Checked before the references below are read, since they are taken by index and bound to
  // objects inside the result.
  ASSERT_EQ(r.script.commands.size(), 4u);
  const Reference& a = *r.script.commands[1].ref;
  EXPECT_EQ(a.name, "Level.1");
  ASSERT_EQ(a.steps.size(), 1u);
  EXPECT_EQ(a.steps[0].field, "count");
  EXPECT_EQ(r.script.commands[2].ref->name, "A.b");
  EXPECT_TRUE(r.script.commands[2].ref->steps.empty());
  const Reference& path = *r.script.commands[3].ref;
  // Paths follow the same rule: the dot in v1.2 stays in the name, and count becomes the one step.
  EXPECT_EQ(path.name, "/UI/v1.2");
  ASSERT_EQ(path.steps.size(), 1u);
  EXPECT_EQ(path.steps[0].field, "count");
}

}  // namespace
}  // namespace app::scenario
