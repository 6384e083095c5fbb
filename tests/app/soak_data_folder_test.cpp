// A soak starts from a fresh install: given a data folder, it never changes the saves in it.
#include <gmock/gmock.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/soak/soak.h"
#include "engine/core/prefs.h"
#include "game/progress/progress_keys.h"
#include "tests/support/write_faults.h"

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// Each case builds a folder, runs a soak on it and compares the store's bytes before and after.
// Exit code 2 stands for a refusal here, so the empty folder has to give something else.
TEST(SoakDataFolder, AFolderHoldingProgressIsRefusedByNameAndLeftAsItWas) {
  const fs::path root = fs::temp_directory_path() / ("pillion_soak_folder_" +
                                                    std::to_string(::getpid()));
  struct Case {
    const char* what;
    // Gets the path of the store file, not of the folder, and runs before the bytes are recorded.
    std::function<void(const fs::path& store)> make;  // what the folder holds
    int exit;
    const char* said;
  };
  const Case cases[] = {
      {"saved progress",
       [](const fs::path& store) {
         // Closed when the lambda returns, so the bytes read afterwards come from a store nobody
         // holds open.
         engine::Prefs p(store);
         p.set_int(game::keys::kCash, 99999);
         p.set_int(game::keys::vehicle_key(3), 1);
       },
       2, "holds saved progress (2 keys), which a soak would wipe"},
      {"a file that is not a store",
       [](const fs::path& store) { std::ofstream(store) << "not a store"; }, 2,
       "which a soak would replace"},
      {"an empty folder", [](const fs::path&) {}, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Without this the empty folder would still hold the previous case's prefs.db and be refused
    // too.
    fs::remove_all(root);
    fs::create_directories(root);
    const fs::path store = root / "prefs.db";
    c.make(store);
    const std::string before = test_support::file_bytes(store);
    app::soak::Options soak;
    soak.plays = 2;
    soak.warmup = 1;
    soak.data_dir = root;
    std::ostringstream out, err;
    const int code = app::soak::run(soak, out, err);
    // An accepted soak may write its own store, so the byte comparison below is skipped for it.
    if (c.exit == 0) {
      // It plays (two plays are too few for its memory verdict, which is not looked at here).
      EXPECT_NE(code, 2) << err.str();
      EXPECT_THAT(out.str(), HasSubstr("soak: 2 plays (")) << err.str();
      continue;
    }
    EXPECT_EQ(code, c.exit) << out.str() << err.str();
    EXPECT_THAT(err.str(), HasSubstr(store.string()));
    EXPECT_THAT(err.str(), HasSubstr(c.said));
    EXPECT_EQ(test_support::file_bytes(store), before) << "the saves are untouched";
  }
  {
    // And the saves read back as they were.
    fs::remove_all(root);
    fs::create_directories(root);
    // Relies on the saved progress case staying first in the table; the two values checked below
    // are the ones it writes.
    cases[0].make(root / "prefs.db");
    app::soak::Options soak;
    soak.plays = 2;
    soak.warmup = 1;
    soak.data_dir = root;
    std::ostringstream out, err;
    app::soak::run(soak, out, err);
    engine::Prefs p(root / "prefs.db", engine::Prefs::Access::ReadOnly);
    EXPECT_EQ(p.get_int(game::keys::kCash), 99999);
    EXPECT_EQ(p.get_int(game::keys::vehicle_key(3)), 1);
  }
  fs::remove_all(root);
}

}  // namespace
