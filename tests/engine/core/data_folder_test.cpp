// The data folder shared by the game's processes: one copy of the game at a time, and a store
// whose main file is brought up to date often enough that a lost -wal costs little.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "engine/core/data_folder_lock.h"
#include "engine/core/prefs.h"
#include "engine/core/runtime.h"
#include "engine/scene/scene_system.h"

namespace {

namespace fs = std::filesystem;

class DataFolder : public ::testing::Test {
 protected:
  DataFolder() {
    dir = fs::temp_directory_path() /
          ("pillion_data_folder_" + std::to_string(::getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
  }
  ~DataFolder() override { fs::remove_all(dir); }
  fs::path dir;
};

TEST_F(DataFolder, ASecondCopyIsRefusedUntilTheFirstEnds) {
  {
    engine::DataFolderLock first(dir);
    try {
      engine::DataFolderLock second(dir);
      ADD_FAILURE() << "two locks on one folder";
    } catch (const engine::DataFolderBusy& e) {
      EXPECT_EQ(std::string(e.what()),
                "Pillion is already running with the data folder " + dir.string());
    }
  }
  EXPECT_NO_THROW(engine::DataFolderLock again(dir));
}

// Another process holds the folder; when it is killed (no clean exit) the lock goes with it.
TEST_F(DataFolder, TheLockOfAKilledCopyIsFreed) {
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(ready[0]);
    try {
      engine::DataFolderLock held(dir);
      char c = 1;
      if (write(ready[1], &c, 1) != 1) _exit(3);
      while (true) pause();
    } catch (...) {
      _exit(2);
    }
  }
  close(ready[1]);
  char c = 0;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  close(ready[0]);
  EXPECT_THROW(engine::DataFolderLock busy(dir), engine::DataFolderBusy);
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  EXPECT_NO_THROW(engine::DataFolderLock free(dir));
}

TEST_F(DataFolder, AFileWhereTheFolderShouldBeIsAnError) {
  fs::create_directories(dir);
  std::ofstream(dir / "file") << "x";
  EXPECT_THROW(engine::DataFolderLock bad(dir / "file"), std::runtime_error);
}

// "Cash" in the main store file alone, as if the -wal were lost.
int32_t main_file_cash(const fs::path& store, const fs::path& scratch) {
  fs::remove_all(scratch);
  fs::create_directories(scratch);
  fs::copy_file(store, scratch / "prefs.db");
  return engine::Prefs(scratch / "prefs.db", engine::Prefs::Access::ReadOnly).get_int("Cash");
}
// The checkpoint runs on the store's own thread: wait for it, at most 10 s. A copy taken while
// it writes the main file may be torn; that one does not count.
bool main_file_gets(const fs::path& store, const fs::path& scratch, int32_t want) {
  for (int i = 0; i < 1000; ++i) {
    int32_t cash = -1;
    try {
      cash = main_file_cash(store, scratch);
    } catch (const std::runtime_error&) {
    }
    if (cash == want) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

TEST_F(DataFolder, PlayCheckpointsTheStoreAtEverySceneChange) {
  fs::create_directories(dir / "scenes");
  std::ofstream(dir / "scenes" / "a.json") << R"({"objects": [{"name": "A"}]})";
  engine::Prefs prefs(dir / "prefs.db");
  engine::RuntimeOptions options;
  options.prefs = &prefs;
  engine::Runtime rt(options);
  engine::SceneSystem scenes(rt, {dir / "scenes" / "a.json"});
  rt.load_scene_now(0);
  rt.frame();
  prefs.set_int("Cash", 400);
  rt.load_scene(0);
  rt.frame();
  EXPECT_TRUE(main_file_gets(dir / "prefs.db", dir / "copy", 400));
}

// No scene change here, so nothing else asks for a checkpoint.
TEST_F(DataFolder, PlayCheckpointsTheStoreAtLeastEvery30Seconds) {
  fs::create_directories(dir);
  engine::Prefs prefs(dir / "prefs.db");
  engine::RuntimeOptions options;
  options.prefs = &prefs;
  engine::Runtime rt(options);
  prefs.set_int("Cash", 600);
  for (int i = 0; i < 29 * 60; ++i) rt.frame();
  EXPECT_EQ(main_file_cash(dir / "prefs.db", dir / "copy"), 0);  // only the -wal has it
  for (int i = 0; i < 2 * 60; ++i) rt.frame();
  EXPECT_TRUE(main_file_gets(dir / "prefs.db", dir / "copy", 600));
}

}  // namespace
