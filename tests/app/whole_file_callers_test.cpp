// Every file the game writes whole, written when the disk fails at the last bytes (or a sync, a
// close, a rename fails, or a file-size limit stops it one byte short): the write reports
// failure, the file it would replace is there byte for byte, and nothing is left beside it.
// (Captures and the editor's status line have their own cases in the render and editor tests.)
#include <gmock/gmock.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "app/replay/recording.h"
#include "app/window_settings.h"
#include "engine/core/runtime.h"
#include "engine/nav/nav_build.h"
#include "engine/scene/scene_system.h"
#include "tests/support/write_faults.h"

namespace {

namespace fs = std::filesystem;
using test_support::file_bytes;
using test_support::files_in;
using test_support::WriteFault;
using ::testing::HasSubstr;

// Writes the caller's file; the reason when it failed (empty if the caller only says false).
using WriteFile = std::function<std::optional<std::string>(const fs::path& file)>;

struct Caller {
  const char* what;
  const char* file_name;
  WriteFile write;
};

std::vector<Caller> callers() {
  return {
      {"the editor's scene save", "s.json",
       [](const fs::path& file) -> std::optional<std::string> {
         engine::Runtime rt;
         engine::SceneSystem scenes(rt, {});
         for (int i = 0; i < 40; ++i) rt.create_object("Object " + std::to_string(i));
         try {
           scenes.save_file(file, rt.roots());
         } catch (const engine::SceneError& e) {
           return e.what();
         }
         return std::nullopt;
       }},
      {"the window settings", "settings.json",
       [](const fs::path& file) -> std::optional<std::string> {
         if (app::save_window_settings(file, {1600, 900, true})) return std::nullopt;
         return "";
       }},
      {"the navigation cache", "navmesh.bin",
       [](const fs::path& file) -> std::optional<std::string> {
         std::vector<unsigned char> mesh(20000, 7);
         engine::NavData data;
         data.data = mesh.data();
         data.size = static_cast<int>(mesh.size());
         std::string error;
         if (engine::write_nav_cache(file, 42, data, error)) return std::nullopt;
         return error;
       }},
      {"a recording", "run.rec",
       [](const fs::path& file) -> std::optional<std::string> {
         try {
           app::replay::Writer w(file, app::replay::Header{});
           app::replay::Frame f;
           for (int i = 0; i < 2000; ++i) {
             f.dt = 0.001 * (i % 7);  // a frame length that changes, so every frame is written
             w.frame(f);
           }
           w.finish(app::replay::Ending{});
         } catch (const app::replay::RecordingError& e) {
           return e.what();
         }
         return std::nullopt;
       }},
  };
}

class WholeFileCallers : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() /
          ("pillion_whole_file_callers_" + std::to_string(::getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  fs::path put_original(const Caller& c) {
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path file = dir / c.file_name;
    std::ofstream(file, std::ios::binary) << original;
    return file;
  }
  fs::path dir;
  const std::string original = "the file as it was before\n";
};

TEST_F(WholeFileCallers, AFailingStepKeepsTheOldFileAndLeavesNothingBeside) {
  for (const Caller& c : callers()) {
    for (WriteFault fault : test_support::all_write_faults()) {
      SCOPED_TRACE(std::string(c.what) + ", " + test_support::fault_name(fault));
      const fs::path file = put_original(c);
      std::optional<std::string> error;
      {
        test_support::InjectedWriteFault inject(fault);
        error = c.write(file);
      }
      ASSERT_TRUE(error) << "reported as written";
      if (!error->empty()) {
        EXPECT_THAT(*error, HasSubstr(test_support::fault_reason(fault)));
      }
      EXPECT_EQ(file_bytes(file), original);
      EXPECT_EQ(files_in(dir), std::vector<std::string>{c.file_name});
    }
  }
}

TEST_F(WholeFileCallers, AFileSizeLimitOneByteShortFailsTheWriteWithoutKillingTheGame) {
  for (const Caller& c : callers()) {
    SCOPED_TRACE(c.what);
    // How long the file is when it can be written.
    const fs::path scratch = dir / ("whole-" + std::string(c.file_name));
    ASSERT_FALSE(c.write(scratch));
    const auto size = fs::file_size(scratch);
    const std::string whole = file_bytes(scratch);

    const fs::path file = put_original(c);
    std::optional<std::string> error;
    test_support::with_file_size_limit(size - 1, [&] { error = c.write(file); });
    ASSERT_TRUE(error) << "reported as written";
    if (!error->empty()) {
      EXPECT_THAT(*error, HasSubstr("File too large"));
    }
    EXPECT_EQ(file_bytes(file), original);
    EXPECT_EQ(files_in(dir), std::vector<std::string>{c.file_name});

    // With room for it, the same write replaces the file whole.
    test_support::with_file_size_limit(size, [&] { error = c.write(file); });
    EXPECT_FALSE(error) << *error;
    EXPECT_EQ(file_bytes(file), whole);
    EXPECT_EQ(files_in(dir), std::vector<std::string>{c.file_name});
  }
}

}  // namespace
