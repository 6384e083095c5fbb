// A run's recording never kills or stops the run. An automatic one (kept only when a run fails)
// that cannot be written is left out with one log line; an asked-for one that cannot be written
// whole is an error at the end; neither leaves a partial or empty file. Stale automatic
// recordings of killed runs are removed after a day.
#include <gmock/gmock.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <sstream>

#include "app/autopilot/autopilot.h"
#include "app/replay/kept_recording.h"
#include "tests/support/write_faults.h"

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using test_support::files_in;

class RunRecording : public ::testing::Test {
 public:
  void SetUp() override {
    root = fs::temp_directory_path() /
           ("pillion_run_recording_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root);
    fs::create_directories(root / "tmp");
    fs::create_directories(root / "data");
    const char* was = std::getenv("TMPDIR");
    saved_tmpdir = was ? std::optional<std::string>(was) : std::nullopt;
    setenv("TMPDIR", (root / "tmp").c_str(), 1);  // where automatic recordings go
  }
  void TearDown() override {
    if (saved_tmpdir)
      setenv("TMPDIR", saved_tmpdir->c_str(), 1);
    else
      unsetenv("TMPDIR");
    fs::remove_all(root);
  }
  int autopilot(std::optional<fs::path> record = std::nullopt) {
    app::autopilot::Run run;
    run.level = 1;
    run.data_dir = (root / "data").string();
    run.record = record;
    out.str("");
    err.str("");
    fs::remove(root / "data" / "pillion.log");
    return app::autopilot::run_headless(run, out, err);
  }
  // In the run's log file.
  int log_lines_with(const std::string& text) {
    std::istringstream log(test_support::file_bytes(root / "data" / "pillion.log"));
    int n = 0;
    for (std::string line; std::getline(log, line);) n += line.find(text) != std::string::npos;
    return n;
  }
  fs::path root;
  std::optional<std::string> saved_tmpdir;
  std::ostringstream out, err;
};

TEST_F(RunRecording, AnAutomaticRecordingThatCannotBeWrittenIsLeftOutAndTheRunGoesOn) {
  struct Case {
    const char* what;
    std::function<int(RunRecording&)> run;
  };
  const Case cases[] = {
      {"a file-size limit under the recording's size",
       [](RunRecording& t) {
         int code = -1;
         test_support::with_file_size_limit(200 * 1024, [&] { code = t.autopilot(); });
         return code;
       }},
      {"the disk full at the last byte",
       [](RunRecording& t) {
         test_support::InjectedWriteFault full(test_support::WriteFault::FullAtLastByte);
         return t.autopilot();
       }},
      {"a sync that reports an I/O error",
       [](RunRecording& t) {
         test_support::InjectedWriteFault full(test_support::WriteFault::SyncFails);
         return t.autopilot();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.run(*this), 0) << out.str() << err.str();
    EXPECT_THAT(out.str(), HasSubstr("level 1 completed"));
    EXPECT_EQ(log_lines_with("automatic recording is left out"), 1);
    EXPECT_THAT(files_in(root / "tmp"), ::testing::IsEmpty()) << "no partial recording";
  }
}

TEST_F(RunRecording, NoTemporaryFolderDoesNotStopARun) {
  setenv("TMPDIR", "/nonexistent", 1);
  EXPECT_EQ(autopilot(), 0) << err.str();
  EXPECT_THAT(out.str(), HasSubstr("level 1 completed"));
  // Without --data-dir the run's own data folder is made in /tmp instead.
  app::autopilot::Run run;
  run.level = 1;
  std::ostringstream o, e;
  EXPECT_EQ(app::autopilot::run_headless(run, o, e), 0) << e.str();
}

TEST_F(RunRecording, AnAskedForRecordingMustBeWrittenWholeOrTheRunFails) {
  const fs::path asked = root / "asked" / "run.rec";
  fs::create_directories(asked.parent_path());

  // Written whole: the run passes and the file reads back.
  ASSERT_EQ(autopilot(asked), 0) << err.str();
  EXPECT_GT(fs::file_size(asked), 0u);
  const std::string good = test_support::file_bytes(asked);

  struct Case {
    const char* what;
    std::function<int(RunRecording&, const fs::path&)> run;
  };
  const Case cases[] = {
      {"a file-size limit",
       [](RunRecording& t, const fs::path& file) {
         int code = -1;
         test_support::with_file_size_limit(200 * 1024, [&] { code = t.autopilot(file); });
         return code;
       }},
      {"the disk full at the last byte",
       [](RunRecording& t, const fs::path& file) {
         test_support::InjectedWriteFault full(test_support::WriteFault::FullAtLastByte);
         return t.autopilot(file);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Over an earlier recording: it stays as it was.
    EXPECT_EQ(c.run(*this, asked), 1) << out.str();
    EXPECT_THAT(err.str(), HasSubstr("the recording could not be written whole"));
    EXPECT_EQ(test_support::file_bytes(asked), good);
    EXPECT_EQ(files_in(asked.parent_path()), std::vector<std::string>{"run.rec"});
    // To a new file: none is left, not even an empty one.
    const fs::path fresh = asked.parent_path() / "new.rec";
    EXPECT_EQ(c.run(*this, fresh), 1);
    EXPECT_FALSE(fs::exists(fresh));
    EXPECT_EQ(files_in(asked.parent_path()), std::vector<std::string>{"run.rec"});
  }
}

TEST_F(RunRecording, StaleAutomaticRecordingsAreRemovedAfterADay) {
  const fs::path tmp = root / "tmp";
  auto make = [&](const std::string& name, std::chrono::hours age) {
    std::ofstream(tmp / name) << "x";
    fs::last_write_time(tmp / name, fs::file_time_type::clock::now() - age);
  };
  make("pillion-autopilot-level2-auto-123-0badf00d.rec", std::chrono::hours(30));
  make("pillion-soak-auto-123-0badf00d.rec.tmp-123-4", std::chrono::hours(30));
  make("pillion-autopilot-level2-Ab3dEf.rec", std::chrono::hours(30));  // named as before
  make("pillion-soak-auto-9-00000001.rec", std::chrono::hours(2));       // recent: kept
  make("pillion-mine.rec", std::chrono::hours(300));                     // not automatic
  make("notes.txt", std::chrono::hours(300));
  EXPECT_EQ(app::replay::remove_stale_recordings(tmp), 3);
  EXPECT_EQ(files_in(tmp), (std::vector<std::string>{"notes.txt", "pillion-mine.rec",
                                                     "pillion-soak-auto-9-00000001.rec"}));
  // A run that makes an automatic recording cleans up first; its own is gone when it passes.
  make("pillion-autopilot-level1-auto-77-deadbeef.rec", std::chrono::hours(25));
  EXPECT_EQ(autopilot(), 0);
  EXPECT_EQ(files_in(tmp), (std::vector<std::string>{"notes.txt", "pillion-mine.rec",
                                                     "pillion-soak-auto-9-00000001.rec"}));
}

}  // namespace
