// Progress that cannot be written (a full disk under the store): the game keeps it in memory and
// retries, and every command that ends with it unwritten says so and exits non-zero; a scenario's
// expect-pref holds only for a value that is in the file.
#include <gmock/gmock.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "app/autopilot/autopilot.h"
#include "app/prefs_tool.h"
#include "app/scenario/scenario_main.h"
#include "app/soak/soak.h"
#include "app/unsaved_progress.h"
#include "engine/core/log.h"
#include "engine/core/prefs.h"
#include "tests/app/probe.h"
#include "tests/support/failing_store.h"

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

constexpr const char* kDiskFull = "database or disk is full";

// Gives each test a small project with one scene holding a Probe object, an empty data folder
// beside it, and a switch that makes store writes fail. Tests first write what must survive, then
// turn the switch on.
class UnsavedProgress : public ::testing::Test {
 protected:
  void SetUp() override {
    // Comes before any scene is loaded, since game.json names the Probe component by its type.
    app_test::register_probe();
    // The process id and test name keep tests that run at the same time out of each other's
    // folders.
    root = fs::temp_directory_path() /
           ("pillion_unsaved_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root);
    fs::create_directories(root / "assets" / "scenes");
    write("assets/scenes/build.json", R"(["game.json"])");
    write("assets/scenes/game.json", R"({"name": "game", "objects": [
      {"id": 1, "name": "Game", "components": [{"type": "Probe"}]}]})");
    data = root / "data";
    fs::create_directories(data);
  }
  void TearDown() override { fs::remove_all(root); }
  void write(const std::string& rel, const std::string& text) {
    std::ofstream(root / rel) << text;
  }
  // Opens its own read-only store, so it sees what reached the file and not what another Prefs
  // still holds in memory. A key that was never written reads as 0, which the soak case below
  // counts on.
  int32_t cash_in_file() {
    engine::Prefs p(data / "prefs.db", engine::Prefs::Access::ReadOnly);
    return p.get_int("Cash");
  }
  fs::path root, data;
  // Lets writes through until fail(true), and again after fail(false).
  test_support::FailingStoreWrites disk;
};

// Follows one store through a good write, a failing stretch and a recovery, with the same Prefs
// open throughout.
TEST_F(UnsavedProgress, TheStoreKeepsRetryingAndSaysWhichValuesAreNotWritten) {
  // The log lines are counted below, so those of earlier tests must not be among them.
  engine::log::clear_captured();
  engine::Prefs prefs(data / "prefs.db");
  prefs.set_int("Cash", 200);
  ASSERT_TRUE(prefs.flush());
  EXPECT_TRUE(prefs.written("Cash"));

  disk.fail(true);
  prefs.set_int("Cash", 400);
  // Several failing commits in a row, so that a message logged on each one would show up in the
  // count.
  for (int frame = 0; frame < 5; ++frame) prefs.commit_frame();
  EXPECT_EQ(prefs.get_int("Cash"), 400) << "kept in memory";
  EXPECT_FALSE(prefs.written("Cash"));
  EXPECT_TRUE(prefs.failing());
  EXPECT_THAT(prefs.last_error(), HasSubstr(kDiskFull));
  EXPECT_FALSE(prefs.flush());
  EXPECT_TRUE(prefs.first_failure_notice());
  EXPECT_FALSE(prefs.first_failure_notice()) << "the player is told once";
  // Asserted before the next line dereferences the result, which is empty when everything is
  // written.
  ASSERT_TRUE(app::unsaved_progress(prefs));
  EXPECT_THAT(*app::unsaved_progress(prefs), HasSubstr(kDiskFull));
  int logged = 0;
  for (const auto& line : engine::log::captured())
    logged += line.find("Cannot save progress") != std::string::npos;
  EXPECT_EQ(logged, 1) << "one line for the whole failing stretch";

  disk.fail(false);  // room again: the next frame writes it
  // No value is set again: the 400 still waiting in memory is what this commit writes.
  prefs.commit_frame();
  EXPECT_TRUE(prefs.written("Cash"));
  EXPECT_FALSE(prefs.failing());
  EXPECT_FALSE(app::unsaved_progress(prefs));
  EXPECT_EQ(cash_in_file(), 400);
}

TEST_F(UnsavedProgress, TheMenuTellsThePlayerOnceThatProgressCannotBeSaved) {
  {
    // Created while writes still work, so the failure met later is in saving and not in creating
    // the store.
    engine::Prefs prefs(data / "prefs.db");  // a store, empty: a first launch
  }
  disk.fail(true);
  app::scenario::ScenarioRun r;
  r.data_dir = data;  // the game's own menu
  r.log_to_stderr = false;
  std::ostringstream out, err;
  int code = app::scenario::run_scenario_text(
      "launch\nframes 30\n"
      "expect-text /Canvas/UnsavedProgressNotice \"Progress cannot be saved: database or disk is "
      "full\"\n",
      "t.scenario", r, out, err);
  disk.fail(false);
  // The expect-text passed, so the non-zero exit below comes from the unwritten progress and not
  // from a failed expectation.
  EXPECT_THAT(err.str(), Not(HasSubstr("expected"))) << "the line is on the menu";
  EXPECT_THAT(err.str(), HasSubstr("progress not saved"));
  EXPECT_NE(code, 0);
}

// Each command starts from a store with known cash, runs with the disk full, and must fail, give
// its reason and leave the file's cash alone.
TEST_F(UnsavedProgress, EveryCommandThatEndsWithProgressNotWrittenExitsNonZero) {
  struct Case {
    const char* what;
    std::function<int(std::ostream& out, std::ostream& err)> run;
    const char* said;  // in the error output
    // What the file must still hold afterwards. With 0 the key is not written at all, because even
    // one saved key would make the soak refuse the folder before it plays.
    int32_t cash_before = 100;  // a soak takes only a folder without progress
  };
  // SaveCash changes the value in memory and the two frames give the store a chance to commit it.
  // With a full disk expect-pref then finds 500 in memory but not in the file.
  const std::string script =
      "launch\ncall Probe.SaveCash 500\nframes 2\nexpect-pref Cash 500\n";
  const Case cases[] = {
      {"a scenario whose expect-pref holds in memory only",
       [&](std::ostream& out, std::ostream& err) {
         app::scenario::ScenarioRun r;
         r.assets_dir = root / "assets";
         r.data_dir = data;
         r.log_to_stderr = false;
         return app::scenario::run_scenario_text(script, "t.scenario", r, out, err);
       },
       "Cash 500 in memory, not saved: database or disk is full"},
      {"prefs set",
       [&](std::ostream& out, std::ostream& err) {
         return app::prefs_set(data, "Cash", 500, out, err);
       },
       kDiskFull},
      {"the autopilot completing level 1",
       [&](std::ostream& out, std::ostream& err) {
         app::autopilot::Run run;
         run.level = 1;
         run.data_dir = data.string();
         return app::autopilot::run_headless(run, out, err);
       },
       "progress not saved"},
      {"a soak",
       [&](std::ostream& out, std::ostream& err) {
         app::soak::Options soak;
         soak.plays = 2;
         soak.warmup = 1;
         soak.data_dir = data;
         return app::soak::run(soak, out, err);
       },
       "progress not saved", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh folder for each command, so that no case sees the progress of the one before.
    fs::remove_all(data);
    fs::create_directories(data);
    {
      // The store exists and takes writes; then the disk fills.
      engine::Prefs prefs(data / "prefs.db");
      if (c.cash_before) prefs.set_int("Cash", c.cash_before);
      ASSERT_TRUE(prefs.flush());
    }
    // Turned on after the block above has closed its store, so the starting cash is surely in the
    // file.
    disk.fail(true);
    std::ostringstream out, err;
    int code = c.run(out, err);
    // Room is given back before the checks, so a failed one does not leave the next case's setup
    // without a disk.
    disk.fail(false);
    EXPECT_NE(code, 0) << out.str() << err.str();
    EXPECT_THAT(err.str(), HasSubstr(c.said)) << out.str();
    EXPECT_EQ(cash_in_file(), c.cash_before) << "the file holds what was written before";
  }

  // With room on the disk the same scenario passes.
  std::ostringstream out, err;
  // The folder is the one the soak case left, with no cash in its file, so the 500 read at the end
  // can come only from this run.
  app::scenario::ScenarioRun r;
  r.assets_dir = root / "assets";
  r.data_dir = data;
  r.log_to_stderr = false;
  EXPECT_EQ(app::scenario::run_scenario_text(script, "t.scenario", r, out, err), 0) << err.str();
  EXPECT_EQ(cash_in_file(), 500);
}

}  // namespace
