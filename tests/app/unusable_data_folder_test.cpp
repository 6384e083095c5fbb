// Data folders that cannot hold the saved progress (one that cannot be created, a read-only
// one, a full disk): the played game goes on with its progress in memory, says so once, and
// leaves what the folder already holds as it was. The faults are real (a file in the way, a
// read-only mount, a file size limit on the process), so they hold for root too.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

#include "app/engine_host.h"
#include "engine/core/log.h"

namespace {

namespace fs = std::filesystem;

struct Session {
  bool saves = true;
  int told = 0;           // lines saying progress cannot be saved
  int32_t in_memory = 0;  // the key set during play, read back during play
  bool played = false;    // the menu loaded and frames ran
};

// The played game on `dir` for a few frames: a key changes as a purchase would change it.
// `during_play` runs after the first frames, before the change.
Session play_briefly(const fs::path& dir, const std::function<void()>& during_play = {}) {
  engine::log::clear_captured();
  Session s;
  {
    app::HostOptions options;
    options.data_dir = dir;
    options.log_to_stderr = false;
    options.play_without_saving = true;
    options.keep_log_lines = true;
    app::EngineHost host(options);
    host.launch(0);
    for (int i = 0; i < 10; ++i) host.runtime().frame();
    if (during_play) during_play();
    host.prefs().set_int("Cash", 99);
    for (int i = 0; i < 30; ++i) host.runtime().frame();
    s.saves = host.prefs().saves();
    s.in_memory = host.prefs().get_int("Cash");
    s.played = host.runtime().find("Menumanager") != nullptr;
  }
  for (const std::string& line : engine::log::captured())
    if (line.find("Progress cannot be saved") != std::string::npos ||
        line.find("Cannot save progress") != std::string::npos)
      ++s.told;
  return s;
}

// Saved progress as the player left it last time.
void save_cash(const fs::path& dir, int32_t cash) {
  fs::create_directories(dir);
  engine::Prefs prefs(dir / "prefs.db");
  prefs.set_int("Cash", cash);
  ASSERT_TRUE(prefs.flush());
}

int32_t saved_cash(const fs::path& dir) {
  engine::Prefs prefs(dir / "prefs.db", engine::Prefs::Access::ReadOnly);
  return prefs.get_int("Cash");
}

class UnusableDataFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() /
            ("pillion-unusable-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_);
  }
  void TearDown() override {
    if (mounted_) ::umount2(mounted_->c_str(), MNT_DETACH);
    std::error_code ec;
    fs::permissions(root_ / "data", fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(root_, ec);
  }
  // A read-only folder holding a saved store: a read-only mount for root (chmod does not stop
  // root), the folder's permissions for anyone else. Empty when it cannot be built here.
  std::string make_read_only_store(const fs::path& dir, int32_t cash) {
    if (::geteuid() != 0) {
      save_cash(dir, cash);
      fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
      return {};
    }
    fs::create_directories(dir);
    if (::mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=1m") != 0)
      return std::string("cannot mount a tmpfs here: ") + std::strerror(errno);
    mounted_ = dir;
    save_cash(dir, cash);
    if (::mount(nullptr, dir.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0)
      return std::string("cannot remount the tmpfs read-only: ") + std::strerror(errno);
    return {};
  }

  fs::path root_;
  std::optional<fs::path> mounted_;
};

TEST_F(UnusableDataFolder, AFolderThatCannotBeCreatedPlaysWithoutSaving) {
  std::ofstream(root_ / "file") << "in the way";
  Session s = play_briefly(root_ / "file" / "pillion");
  EXPECT_TRUE(s.played);
  EXPECT_FALSE(s.saves);
  EXPECT_EQ(s.told, 1);
  EXPECT_EQ(s.in_memory, 99);
}

TEST_F(UnusableDataFolder, AReadOnlyFolderPlaysWithoutSavingAndKeepsTheSavedProgress) {
  const fs::path dir = root_ / "data";
  if (std::string why = make_read_only_store(dir, 5); !why.empty()) GTEST_SKIP() << why;
  Session s = play_briefly(dir);
  EXPECT_TRUE(s.played);
  EXPECT_FALSE(s.saves);
  EXPECT_EQ(s.told, 1);
  EXPECT_EQ(s.in_memory, 99);
  EXPECT_EQ(saved_cash(dir), 5);
}

// A full disk, made by a file size limit of 0 on a child process: no file may grow, as on a
// disk with no room left. Full before the game starts, the game plays without saving; filling
// up during play, each frame's commit fails and the changes wait in memory. Either way the
// player is told once and the progress saved before stays whole.
void no_file_may_grow() {
  std::signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails instead of killing
  rlimit none{0, 0};
  if (::setrlimit(RLIMIT_FSIZE, &none) != 0) _exit(3);
}

TEST_F(UnusableDataFolder, AFullDiskKeepsTheSavedProgress) {
  struct Case {
    const char* label;
    bool fills_during_play;
  };
  for (const Case& c : {Case{"full before the game starts", false},
                        Case{"filling up during play", true}}) {
    SCOPED_TRACE(c.label);
    const fs::path dir = root_ / c.label;
    save_cash(dir, 5);
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(fds[0]);
      if (!c.fills_during_play) no_file_may_grow();
      Session s = play_briefly(dir, c.fills_during_play ? no_file_may_grow : std::function<void()>{});
      _exit(::write(fds[1], &s, sizeof s) == sizeof s ? 0 : 4);
    }
    ::close(fds[1]);
    Session s;
    ASSERT_EQ(::read(fds[0], &s, sizeof s), static_cast<ssize_t>(sizeof s));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    EXPECT_TRUE(s.played);
    EXPECT_EQ(s.saves, c.fills_during_play);
    EXPECT_EQ(s.told, 1);
    EXPECT_EQ(s.in_memory, 99);
    EXPECT_EQ(saved_cash(dir), 5);
    for (const auto& entry : fs::directory_iterator(dir))
      EXPECT_EQ(entry.path().filename().string().find(".damaged"), std::string::npos)
          << entry.path();
  }
}

}  // namespace
