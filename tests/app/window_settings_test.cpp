// The window's remembered size and full-screen choice, and the frame-rate line of the log.
#include "app/window_settings.h"

#include <gmock/gmock.h>
#include <unistd.h>

#include <fstream>

#include "app/frame_rate_log.h"
#include "engine/core/log.h"

namespace app {
namespace {

namespace fs = std::filesystem;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// The folder name holds just the process id, so tests in one process use the same path; it is
// emptied before and removed after each of them.
class WindowSettingsFile : public ::testing::Test {
 protected:
  WindowSettingsFile() {
    dir = fs::temp_directory_path() / ("pillion_settings_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    file = dir / "settings.json";
    // The captured log is shared by the whole process, and the first test expects it to be empty.
    engine::log::clear_captured();
  }
  ~WindowSettingsFile() override { fs::remove_all(dir); }
  void write(const std::string& text) { std::ofstream(file, std::ios::binary) << text; }
  std::string log_text() {
    std::string all;
    for (const auto& line : engine::log::captured()) all += line + "\n";
    return all;
  }
  fs::path dir, file;
};

TEST_F(WindowSettingsFile, MissingGivesTheDefaultsQuietlyAndASavedChoiceReadsBack) {
  EXPECT_EQ(load_window_settings(file), WindowSettings{});
  EXPECT_THAT(engine::log::captured(), IsEmpty());
  // Differs from the defaults (1280 by 720, not full screen) in every field, so a field that was
  // not saved would show.
  const WindowSettings mine{1600, 900, true};
  ASSERT_TRUE(save_window_settings(file, mine));
  EXPECT_EQ(load_window_settings(file), mine);
  // Nothing but the file itself is left in the folder.
  std::vector<fs::path> left;
  // A temporary file left behind by the save would appear in this list.
  for (const auto& e : fs::directory_iterator(dir)) left.push_back(e.path().filename());
  EXPECT_EQ(left, std::vector<fs::path>{"settings.json"});
}

// Two kinds of damage. A file whose structure cannot be used gives all defaults and is moved to
// settings.json.damaged. A single bad value gets its own default while the rest is kept and the
// file stays: width 20 with height 800 loads as 1280 by 800.
TEST_F(WindowSettingsFile, DamagedFilesAreNamedInTheLogAndFallBackToDefaults) {
  struct Case {
    const char* what;
    std::string text;
    WindowSettings expected;
    const char* logged;  // part of the log line
    bool moved_aside;
  };
  const Case cases[] = {
      {"not JSON", "{\"window\": {\"width\": 12", {}, "damaged", true},
      {"not an object", "[1, 2]", {}, "damaged", true},
      {"window of the wrong kind", "{\"window\": 5}", {}, "damaged", true},
      {"a width too small, the rest kept",
       R"({"window": {"width": 20, "height": 800, "fullscreen": true}})", {1280, 800, true},
       "window.width: 20 is not a whole number from 640", false},
      {"a height as text", R"({"window": {"width": 1024, "height": "tall"}})", {1024, 720, false},
       "window.height: \"tall\"", false},
      {"fullscreen not a bool", R"({"window": {"fullscreen": 1}})", {}, "window.fullscreen: 1",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The copy moved aside by an earlier case would otherwise count as one made by this case.
    fs::remove(dir / "settings.json.damaged");
    engine::log::clear_captured();
    write(c.text);
    EXPECT_EQ(load_window_settings(file), c.expected);
    EXPECT_THAT(log_text(), HasSubstr(file.string()));
    EXPECT_THAT(log_text(), HasSubstr(c.logged));
    EXPECT_EQ(fs::exists(dir / "settings.json.damaged"), c.moved_aside);
    EXPECT_EQ(fs::exists(file), !c.moved_aside);
  }
  // Nothing else in the folder is touched: the progress store lives beside it.
  std::ofstream(dir / "prefs.db") << "progress";
  write("garbage");
  load_window_settings(file);
  EXPECT_TRUE(fs::exists(dir / "prefs.db"));
}

TEST_F(WindowSettingsFile, AFolderThatCannotBeWrittenIsReportedNotThrown) {
  // The parent folders do not exist, and saving reports failure instead of creating them.
  const fs::path missing = dir / "no" / "such" / "settings.json";
  EXPECT_FALSE(save_window_settings(missing, {}));
  EXPECT_THAT(log_text(), HasSubstr("cannot be written"));
}

TEST(FrameRate, OneLinePerPeriodWithTheRateAndTheFrameTimes) {
  engine::log::clear_captured();
  FrameRateLog log(5.0);
  double t = 100.0;
  // The first call only starts the clock; frames are counted from the second one on.
  log.frame(t);
  // 299 frames of 1/60 s make 4.98 s, just short of the 5 s period.
  for (int i = 0; i < 299; ++i) log.frame(t += 1.0 / 60.0);
  EXPECT_EQ(log.lines_written(), 0) << "not before the period is over";
  // Brings the period to 300 frames in 5.017 s, which is 59.8 fps; the shortest frame is 16.7 ms
  // and this one, the longest, 33.3 ms.
  log.frame(t += 1.0 / 30.0);  // one slow frame ends the period
  ASSERT_EQ(log.lines_written(), 1);
  EXPECT_THAT(engine::log::captured(),
              Contains(HasSubstr("Frame rate: 59.8 fps (frames 16.7 to 33.3 ms)")));
  // 310 frames last 5.17 s: past one period even with rounding in the sums, and well short of a
  // second, so exactly one line is added.
  for (int i = 0; i < 310; ++i) log.frame(t += 1.0 / 60.0);  // a little over 5 s
  EXPECT_EQ(log.lines_written(), 2);
}

}  // namespace
}  // namespace app
