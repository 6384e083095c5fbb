// `pillion prefs`: a value that was not written is an error, never a silent success.
#include "app/prefs_tool.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>

#include "engine/core/data_folder_lock.h"

namespace {

namespace fs = std::filesystem;

class PrefsTool : public ::testing::Test {
 protected:
  // The process id and the test name make the folder unique, so tests running side by side do not
  // share a store. Leftovers under the same name are removed first.
  PrefsTool() {
    dir = fs::temp_directory_path() /
          ("pillion_prefs_tool_" + std::to_string(::getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
  }
  ~PrefsTool() override {
    // Collects the error when prefs.db was never created; without it the call would throw inside a
    // destructor.
    std::error_code ec;
    fs::permissions(dir / "prefs.db", fs::perms::owner_read | fs::perms::owner_write, ec);
    fs::remove_all(dir);
  }
  // Empties both streams first, so err holds the messages of this call alone.
  int set(const std::string& key, int value) {
    out.str("");
    err.str("");
    return app::prefs_set(dir, key, value, out, err);
  }
  // Uses streams of its own, so reading a value back leaves out and err as the last set filled
  // them.
  std::string get(const std::string& key) {
    std::ostringstream o, e;
    return app::prefs_get(dir, key, o, e) == 0 ? o.str() : "not set";
  }
  void sql(const char* statement) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((dir / "prefs.db").c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, statement, nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
  }
  fs::path dir;
  std::ostringstream out, err;
};

// A store that refuses the write (here a trigger in the file, which holds for root too).
TEST_F(PrefsTool, SetExits1WithTheReasonWhenTheValueWasNotWritten) {
  // This set creates the row. The trigger fires on UPDATE, so the second set, which changes an
  // existing row, is the one that runs into it.
  ASSERT_EQ(set("Cash", 100), 0);
  sql("CREATE TRIGGER refuse BEFORE UPDATE ON prefs BEGIN SELECT RAISE(ABORT, 'refused'); END;");
  EXPECT_EQ(set("Cash", 5), 1);
  EXPECT_NE(err.str().find("cannot write the saved progress in " + dir.string() + ": refused"),
            std::string::npos)
      << err.str();
  EXPECT_EQ(get("Cash"), "100\n");
}

TEST_F(PrefsTool, SetOnAReadOnlyStoreFileExits1) {
  ASSERT_EQ(set("Cash", 100), 0);
  if (geteuid() == 0) GTEST_SKIP() << "file permissions do not stop root";
  fs::permissions(dir / "prefs.db", fs::perms::owner_read);
  EXPECT_EQ(set("Cash", 5), 1);
  EXPECT_NE(err.str().find("prefs.db cannot be read and written"), std::string::npos) << err.str();
  EXPECT_EQ(get("Cash"), "100\n");
}

// While the game runs on the folder a set would be written over: refused. Reading goes on.
TEST_F(PrefsTool, SetIsRefusedWhileTheGameRunsAndReadingStillWorks) {
  ASSERT_EQ(set("Cash", 100), 0);
  // Holds the folder's lock until the test ends, as a running game would. The refusal has its own
  // status, 2, apart from the 1 of a failed write.
  engine::DataFolderLock game(dir);
  EXPECT_EQ(set("Cash", 5), 2);
  EXPECT_NE(err.str().find("Pillion is already running with the data folder " + dir.string()),
            std::string::npos)
      << err.str();
  EXPECT_EQ(get("Cash"), "100\n");
  std::ostringstream o, e;
  EXPECT_EQ(app::prefs_list(dir, o, e), 0);
  EXPECT_EQ(o.str(), "Cash = 100\n");
}

TEST_F(PrefsTool, ListOfAFolderThatCannotBeReadExits1) {
  if (geteuid() == 0)
    GTEST_SKIP() << "folder permissions do not stop root (see the command "
                    "line test for a file where the folder should be)";
  ASSERT_EQ(set("Cash", 100), 0);
  fs::permissions(dir, fs::perms::none);
  std::ostringstream o, e;
  EXPECT_EQ(app::prefs_list(dir, o, e), 1);
  // Given back here because the destructor restores prefs.db but not the folder, and could not
  // empty a folder it may not enter.
  fs::permissions(dir, fs::perms::owner_all);
  EXPECT_NE(e.str().find("Permission denied"), std::string::npos) << e.str();
}

}  // namespace
