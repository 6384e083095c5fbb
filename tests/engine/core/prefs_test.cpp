#include "engine/core/prefs.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <fstream>
#include <functional>
#include <random>
#include <stdexcept>
#include <thread>

#include "engine/core/log.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

std::string read_bytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void write_bytes(const fs::path& p, const std::string& bytes) {
  std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

void exec_sql(const fs::path& file, const char* sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  char* err = nullptr;
  int rc = sqlite3_exec(db, sql, nullptr, nullptr, &err);
  std::string what = err ? err : "";
  sqlite3_free(err);
  sqlite3_close(db);
  ASSERT_EQ(rc, SQLITE_OK) << what;
}

class PrefsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::replace(name.begin(), name.end(), '/', '_');
    dir_ = fs::temp_directory_path() / fmt::format("prefs_test_{}_{}", getpid(), name);
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    file_ = dir_ / "prefs.db";
    log::clear_captured();
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path dir_;
  fs::path file_;
};

TEST_F(PrefsTest, ReadsWritesAndTestsPresence) {
  Prefs p(file_);
  EXPECT_EQ(p.get_int("Cash"), 0);
  EXPECT_FALSE(p.has_key("Cash"));

  const std::vector<std::pair<std::string, int32_t>> cases = {
      {"Cash", 200},
      {"FirstTime", 1},
      {"firsttime", 7},  // keys are case-sensitive
      {"Vehicle 0", 1},
      {"Negative", -5},
      {"Zero", 0},  // present although it reads like an absent key
      {"Max", INT32_MAX},
      {"Min", INT32_MIN},
      {"", 3},
      {"x'); DROP TABLE prefs; --", 9},
      {std::string("nul\0inside", 10), 11},
      {"Fahrzeug Größe", 12},
  };
  for (const auto& [key, value] : cases) p.set_int(key, value);
  p.flush();

  Prefs reopened(file_);
  for (const auto& [key, value] : cases) {
    EXPECT_EQ(p.get_int(key), value) << key;
    EXPECT_TRUE(p.has_key(key)) << key;
    EXPECT_EQ(reopened.get_int(key), value) << key;
    EXPECT_TRUE(reopened.has_key(key)) << key;
  }
  EXPECT_FALSE(reopened.has_key("cash"));
  EXPECT_EQ(reopened.entries().size(), cases.size());
  EXPECT_TRUE(reopened.quarantined().empty());
}

TEST_F(PrefsTest, OverwriteKeepsLastValue) {
  {
    Prefs p(file_);
    p.set_int("LockLevel", 1);
    p.commit_frame();
    p.set_int("LockLevel", 4);
    p.set_int("LockLevel", 5);
    p.flush();
  }
  EXPECT_EQ(Prefs(file_).get_int("LockLevel"), 5);
}

// A second store on the same file sees only what the first has committed.
TEST_F(PrefsTest, FrameCommitsTogetherAndOnlyAtFrameEnd) {
  Prefs writer(file_);
  writer.set_int("Cash", 100);
  writer.set_int("LevelLoad", 3);
  EXPECT_FALSE(Prefs(file_).has_key("Cash"));

  writer.commit_frame();
  {
    Prefs reader(file_);
    EXPECT_EQ(reader.get_int("Cash"), 100);
    EXPECT_EQ(reader.get_int("LevelLoad"), 3);
  }

  writer.set_int("Cash", 300);
  writer.set_int("Selected", 2);
  {
    Prefs reader(file_);
    EXPECT_EQ(reader.get_int("Cash"), 100);
    EXPECT_FALSE(reader.has_key("Selected"));
  }
  writer.commit_frame();
  Prefs reader(file_);
  EXPECT_EQ(reader.get_int("Cash"), 300);
  EXPECT_EQ(reader.get_int("Selected"), 2);
}

TEST_F(PrefsTest, DestructorCommitsPending) {
  {
    Prefs p(file_);
    p.set_int("Cash", 42);
  }
  EXPECT_EQ(Prefs(file_).get_int("Cash"), 42);
}

// Frames that change nothing (or write the values already stored) must not write the file.
TEST_F(PrefsTest, UnchangedFramesWriteNothing) {
  Prefs p(file_);
  p.set_int("Music", 0);
  p.set_int("Sound", 1);
  p.commit_frame();
  fs::path wal = file_;
  wal += "-wal";
  auto size = fs::file_size(wal);
  for (int i = 0; i < 50; ++i) {
    p.set_int("Music", 0);
    p.set_int("Sound", 1);
    p.commit_frame();
  }
  EXPECT_EQ(fs::file_size(wal), size);
}

TEST_F(PrefsTest, ClearEmptiesAtOnceAndEntriesAreSorted) {
  Prefs p(file_);
  for (const char* key : {"b", "a", "Vehicle 2", "Cash"}) p.set_int(key, 1);
  auto entries = p.entries();
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(entries[0].first, "Cash");
  EXPECT_EQ(entries[1].first, "Vehicle 2");
  EXPECT_EQ(entries[2].first, "a");
  EXPECT_EQ(entries[3].first, "b");
  p.flush();

  p.clear();
  EXPECT_TRUE(p.entries().empty());
  EXPECT_FALSE(p.has_key("a"));
  EXPECT_TRUE(Prefs(file_).entries().empty());

  p.set_int("a", 2);
  p.flush();
  EXPECT_EQ(Prefs(file_).entries(), (std::vector<std::pair<std::string, int32_t>>{{"a", 2}}));
}

// Without checkpoints, or with checkpoints that never catch up with the writer, the WAL grows
// by a page each commit for the whole run.
TEST_F(PrefsTest, BackgroundCheckpointsBoundTheLog) {
  constexpr int kCommits = 4000;
  fs::path wal = file_;
  wal += "-wal";
  Prefs p(file_);
  for (int i = 1; i <= kCommits; ++i) {
    p.set_int("Counter", i);
    p.commit_frame();
    if (i % 10 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_LT(fs::file_size(wal), kCommits * 4096 / 2);
  p.flush();
  EXPECT_EQ(Prefs(file_).get_int("Counter"), kCommits);
}

// A frame never waits for another process that is writing the file: its changes stay pending
// and go out with a later frame.
TEST_F(PrefsTest, FrameRetriesWhileAnotherProcessWrites) {
  Prefs p(file_);
  p.set_int("Cash", 1);
  p.flush();

  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(file_.c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  p.set_int("Cash", 2);
  p.commit_frame();
  p.commit_frame();
  EXPECT_EQ(p.get_int("Cash"), 2);
  ASSERT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(other);
  EXPECT_EQ(Prefs(file_).get_int("Cash"), 1);

  p.commit_frame();
  EXPECT_EQ(Prefs(file_).get_int("Cash"), 2);
}

TEST_F(PrefsTest, FolderThatCannotBeCreatedThrows) {
  write_bytes(dir_ / "not_a_folder", "x");
  try {
    Prefs p(dir_ / "not_a_folder" / "prefs.db");
    FAIL() << "expected an error";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("not_a_folder"), std::string::npos) << e.what();
  }
}

TEST_F(PrefsTest, ReadOnlyFolderThrows) {
  if (geteuid() == 0) GTEST_SKIP() << "folder permissions do not apply to root";
  {
    Prefs p(file_);
    p.set_int("Cash", 1);
  }
  fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec);
  EXPECT_THROW(Prefs(dir_ / "new.db"), std::runtime_error);
  EXPECT_THROW(Prefs{file_}, std::runtime_error);  // the WAL cannot be created beside it
  fs::permissions(dir_, fs::perms::owner_all);
  EXPECT_EQ(Prefs(file_).get_int("Cash"), 1);
}

// A store that cannot be used in its folder names the file and the cause, and leaves what is
// there alone (a folder, a pipe).
TEST_F(PrefsTest, UnusableStoreFilesAreNamedWithTheirCause) {
  struct Case {
    const char* label;
    std::function<void(const fs::path&)> make;
    std::string message_part;  // after the folder
  };
  const Case cases[] = {
      {"a folder for the file", [](const fs::path& f) { fs::create_directories(f); },
       "prefs.db is a folder, not a file"},
      {"a folder for the WAL",
       [](const fs::path& f) { fs::create_directories(fs::path(f.string() + "-wal")); },
       "prefs.db-wal is a folder, not a file"},
      {"a pipe for the file", [](const fs::path& f) { ASSERT_EQ(mkfifo(f.c_str(), 0644), 0); },
       "prefs.db is not a regular file"},
      {"a pipe for the shared memory",
       [](const fs::path& f) { ASSERT_EQ(mkfifo((f.string() + "-shm").c_str(), 0644), 0); },
       "prefs.db-shm is not a regular file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    c.make(file_);
    for (auto access : {Prefs::Access::ReadWrite, Prefs::Access::ReadOnly}) {
      try {
        Prefs p(file_, access);
        ADD_FAILURE() << "opened";
      } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find((dir_ / "").string() + c.message_part),
                  std::string::npos)
            << e.what();
        EXPECT_EQ(std::string(e.what()).find("must be writable"), std::string::npos);
      }
    }
  }
}

// A write the store refuses is reported by flush, and the value stays pending, not lost.
TEST_F(PrefsTest, FlushReportsAWriteThatFailed) {
  {
    Prefs p(file_);
    p.set_int("Cash", 100);
    ASSERT_TRUE(p.flush());
    EXPECT_TRUE(p.last_error().empty());
  }
  // Holds for root too, unlike a read-only file: the file itself refuses changes.
  exec_sql(file_,
           "CREATE TRIGGER refuse BEFORE UPDATE ON prefs BEGIN SELECT RAISE(ABORT, 'refused'); "
           "END;");
  Prefs p(file_);
  p.set_int("Cash", 50);
  EXPECT_FALSE(p.flush());
  EXPECT_NE(p.last_error().find("refused"), std::string::npos) << p.last_error();
  EXPECT_TRUE(p.pending());
  EXPECT_EQ(Prefs(file_, Prefs::Access::ReadOnly).get_int("Cash"), 100);
}

TEST_F(PrefsTest, ReadOnlyAccessReadsAndNeverWrites) {
  {
    Prefs p(file_);
    p.set_int("Cash", 7);
  }
  Prefs reader(file_, Prefs::Access::ReadOnly);
  EXPECT_EQ(reader.get_int("Cash"), 7);
  EXPECT_THROW(reader.set_int("Cash", 8), std::logic_error);
  EXPECT_TRUE(reader.flush());
  EXPECT_THROW(Prefs(dir_ / "absent.db", Prefs::Access::ReadOnly), std::runtime_error);
  EXPECT_FALSE(fs::exists(dir_ / "absent.db"));
  // A damaged file is reported, not moved aside: that is the game's to do.
  write_bytes(dir_ / "damaged.db", std::string(4096, 'x'));
  EXPECT_THROW(Prefs(dir_ / "damaged.db", Prefs::Access::ReadOnly), std::runtime_error);
  EXPECT_EQ(read_bytes(dir_ / "damaged.db"), std::string(4096, 'x'));
}

TEST_F(PrefsTest, ReadOnlyAccessReadsAStoreInAFolderThatCannotBeWritten) {
  if (geteuid() == 0) GTEST_SKIP() << "folder permissions do not apply to root";
  {
    Prefs p(file_);
    p.set_int("Cash", 9);
  }
  fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec);
  int32_t cash = -1;
  EXPECT_NO_THROW(cash = Prefs(file_, Prefs::Access::ReadOnly).get_int("Cash"));
  fs::permissions(dir_, fs::perms::owner_all);
  EXPECT_EQ(cash, 9);
}

// Losing the -wal file loses only what came after the last checkpoint: a checkpoint asked for
// puts every committed value into the main file.
TEST_F(PrefsTest, ACheckpointPutsCommittedValuesInTheMainFile) {
  Prefs p(file_);
  p.set_int("Cash", 1);
  p.flush();  // the first commit may be checkpointed on opening; start after it
  p.set_int("Cash", 600);
  p.set_int("Vehicle 2", 1);
  p.commit_frame();
  auto main_file_alone = [&] {
    fs::path copy = dir_ / "alone";
    fs::remove_all(copy);
    fs::create_directories(copy);
    fs::copy_file(file_, copy / "prefs.db");  // as if the -wal were lost
    return Prefs(copy / "prefs.db", Prefs::Access::ReadOnly).get_int("Cash");
  };
  EXPECT_NE(main_file_alone(), 600);  // the WAL alone holds it
  p.request_checkpoint();
  // The checkpoint runs on the store's own thread; wait for it (at most 10 s).
  int cash = 0;
  for (int i = 0; i < 1000 && cash != 600; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    try {
      cash = main_file_alone();
    } catch (const std::runtime_error&) {
      // A copy taken while the checkpoint writes the main file may be torn: look again.
    }
  }
  EXPECT_EQ(cash, 600);
}

// ---- damaged files ----

std::string random_bytes(size_t n) {
  std::mt19937 rng(7);
  std::string s(n, '\0');
  for (auto& c : s) c = static_cast<char>(rng());
  return s;
}

// A real store, closed (so fully checkpointed into the main file), big enough for several
// pages.
std::string real_store_bytes(const fs::path& scratch) {
  {
    Prefs p(scratch);
    for (int i = 0; i < 2000; ++i) p.set_int(fmt::format("Key number {}", i), i);
    p.flush();
  }
  std::string bytes = read_bytes(scratch);
  fs::remove(scratch);
  return bytes;
}

struct DamageCase {
  const char* name;
  std::function<void(const fs::path& file, const fs::path& dir)> make;
};

void PrintTo(const DamageCase& c, std::ostream* os) {
  *os << c.name;
}

class PrefsDamageTest : public PrefsTest, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(PrefsDamageTest, MovesFileAsideLogsAndStartsEmpty) {
  GetParam().make(file_, dir_);
  const std::string original = read_bytes(file_);

  {
    Prefs p(file_);
    EXPECT_TRUE(p.entries().empty());
    ASSERT_FALSE(p.quarantined().empty());
    EXPECT_EQ(p.quarantined().parent_path(), dir_);
    EXPECT_EQ(p.quarantined().filename().string().rfind("prefs.db.damaged-", 0), 0u)
        << p.quarantined();
    EXPECT_EQ(read_bytes(p.quarantined()), original);

    int lines = 0;
    for (const auto& line : log::captured())
      if (line.find(file_.string()) != std::string::npos &&
          line.find(p.quarantined().string()) != std::string::npos)
        ++lines;
    EXPECT_EQ(lines, 1);

    p.set_int("Cash", 5);
    p.flush();
  }
  // The fresh store works and the kept copy is left alone.
  Prefs again(file_);
  EXPECT_TRUE(again.quarantined().empty());
  EXPECT_EQ(again.get_int("Cash"), 5);
}

INSTANTIATE_TEST_SUITE_P(
    Files, PrefsDamageTest,
    ::testing::Values(
        DamageCase{"RandomBytes", [](auto& f, auto&) { write_bytes(f, random_bytes(40000)); }},
        DamageCase{"TextFile",
                   [](auto& f, auto&) { write_bytes(f, "LevelLoad=5\nCash=200\nLockLevel=4\n"); }},
        DamageCase{
            "HeaderOnly",
            [](auto& f, auto& d) { write_bytes(f, real_store_bytes(d / "s").substr(0, 60)); }},
        DamageCase{
            "TruncatedToFirstPage",
            [](auto& f, auto& d) { write_bytes(f, real_store_bytes(d / "s").substr(0, 4096)); }},
        DamageCase{"TruncatedInTheMiddle",
                   [](auto& f, auto& d) {
                     std::string s = real_store_bytes(d / "s");
                     write_bytes(f, s.substr(0, s.size() / 2 + 100));
                   }},
        DamageCase{"OverwrittenPages",
                   [](auto& f, auto& d) {
                     std::string s = real_store_bytes(d / "s");
                     std::string junk = random_bytes(8192);
                     s.replace(s.size() / 2, junk.size(), junk);
                     write_bytes(f, s);
                   }},
        DamageCase{"OtherSchema",
                   [](auto& f, auto&) {
                     exec_sql(f,
                              "CREATE TABLE scores(name TEXT, points REAL);"
                              "INSERT INTO scores VALUES('a', 1.5);");
                   }},
        DamageCase{"PrefsTableWithOtherColumns",
                   [](auto& f, auto&) {
                     exec_sql(f, "CREATE TABLE prefs(name TEXT PRIMARY KEY, data BLOB);");
                   }},
        DamageCase{"ValueNotAnInteger",
                   [](auto& f, auto&) {
                     exec_sql(f,
                              "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, value INTEGER "
                              "NOT NULL) WITHOUT ROWID; INSERT INTO prefs VALUES('Cash', 'lots');");
                   }},
        DamageCase{"ValueOutOfRange",
                   [](auto& f, auto&) {
                     exec_sql(f,
                              "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, value INTEGER "
                              "NOT NULL) WITHOUT ROWID; INSERT INTO prefs VALUES('Cash', "
                              "4294967296);");
                   }}),
    [](const auto& info) { return std::string(info.param.name); });

// An empty file (for example left by a crash while it was first created) is a new store.
TEST_F(PrefsTest, EmptyFileIsANewStore) {
  write_bytes(file_, "");
  Prefs p(file_);
  EXPECT_TRUE(p.quarantined().empty());
  p.set_int("Cash", 1);
  p.flush();
  EXPECT_EQ(Prefs(file_).get_int("Cash"), 1);
}

// ---- kill at any instant ----

constexpr const char* kFrameKeys[] = {"Cash", "LockLevel", "LevelLoad", "Selected", "Vehicle 3"};

// What the child has done, in memory shared with the test.
struct ChildProgress {
  std::atomic<int32_t> set{0};        // the last frame whose keys were set in memory
  std::atomic<int32_t> committed{0};  // the last frame whose commit_frame wrote everything
};

// Runs in the forked child until killed: each frame sets every key to the same counter.
[[noreturn]] void write_until_killed(const fs::path& file, int flushed_pipe,
                                     ChildProgress* progress) {
  std::atomic<int32_t>* committed = &progress->committed;
  try {
    Prefs p(file);
    int32_t v = p.get_int(kFrameKeys[0]);
    while (true) {
      ++v;
      for (const char* key : kFrameKeys) p.set_int(key, v);
      progress->set.store(v);
      p.set_int(fmt::format("Extra {}", v % 50), v);  // grows and churns the table too
      p.commit_frame();
      if (!p.pending()) committed->store(v);
      if (v % 16 == 0) {
        p.flush();
        if (write(flushed_pipe, &v, sizeof v) != sizeof v) _exit(3);
      }
    }
  } catch (...) {
    _exit(2);
  }
}

TEST_F(PrefsTest, KillAtAnyInstantLeavesWholeFrames) {
  // The child reports its progress here.
  void* shared = mmap(nullptr, sizeof(ChildProgress), PROT_READ | PROT_WRITE,
                      MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(shared, MAP_FAILED);
  auto* progress = new (shared) ChildProgress;
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE(::testing::Message() << "seed " << seed);
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> delay_us(2000, 40000);

  int32_t last = 0;
  int killed_after_writes = 0;
  for (int round = 0; round < 60; ++round) {
    SCOPED_TRACE(::testing::Message() << "round " << round);
    progress->committed.store(last);
    progress->set.store(last);
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(fds[0]);
      write_until_killed(file_, fds[1], progress);
    }
    close(fds[1]);
    std::this_thread::sleep_for(std::chrono::microseconds(delay_us(rng)));
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "child ended by itself, status " << status;

    int32_t flushed = 0, v = 0;
    while (read(fds[0], &v, sizeof v) == sizeof v) flushed = v;
    close(fds[0]);
    const int32_t done = progress->committed.load();
    const int32_t set = progress->set.load();

    Prefs p(file_);
    ASSERT_TRUE(p.quarantined().empty());
    const int32_t value = p.get_int(kFrameKeys[0]);
    for (const char* key : kFrameKeys) ASSERT_EQ(p.get_int(key), value) << key;
    // The 50 churned keys hold what the frames up to `value` left in them, none from later.
    for (int32_t k = 0; k < 50; ++k) {
      int32_t expected = value - ((value - k) % 50 + 50) % 50;  // last v <= value, v % 50 == k
      ASSERT_EQ(p.get_int(fmt::format("Extra {}", k)), expected > 0 ? expected : 0) << k;
    }
    ASSERT_GE(value, flushed);
    ASSERT_GE(value, done);      // a kill loses no committed frame
    // At most the last frame set: a commit deferred while the file was busy goes out with a
    // later frame, so one commit may carry several frames.
    ASSERT_LE(value, set);
    ASSERT_GE(value, last);
    if (value > last) ++killed_after_writes;
    last = value;
  }
  munmap(shared, sizeof(ChildProgress));
  EXPECT_GT(killed_after_writes, 20);  // the kills really landed among the writes
}

}  // namespace
}  // namespace engine
