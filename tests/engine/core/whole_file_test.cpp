// Whole-file writes: the new content is in place only when every step worked; otherwise the
// old file is there byte for byte, nothing is left beside it, and the reason is given.
#include "engine/core/whole_file.h"

#include <gmock/gmock.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/write_faults.h"

namespace engine {
namespace {

namespace fs = std::filesystem;
using test_support::files_in;
using test_support::file_bytes;
using test_support::WriteFault;
using ::testing::HasSubstr;

class WholeFile : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() /
          ("pillion_whole_file_" + std::to_string(::getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    target = dir / "scene.json";
  }
  void TearDown() override { fs::remove_all(dir); }
  void write_original() { std::ofstream(target, std::ios::binary) << original; }
  fs::path dir, target;
  const std::string original = "{\"objects\": [\"the old scene\"]}\n";
  const std::string replacement = std::string(3000, 'n') + "\n";
};

TEST_F(WholeFile, ReplacesTheFileKeepingItsPermissionsAndLeavesNothingBeside) {
  write_original();
  ::chmod(target.c_str(), 0640);
  WriteResult r = write_whole_file(target, replacement);
  ASSERT_TRUE(r) << r.error;
  EXPECT_EQ(file_bytes(target), replacement);
  struct stat st {};
  ::stat(target.c_str(), &st);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(files_in(dir), std::vector<std::string>{"scene.json"});

  // A new file gets the usual mode, not a temporary file's 0600.
  const mode_t mask = ::umask(022);
  ASSERT_TRUE(write_whole_file(dir / "new.json", "{}"));
  ::umask(mask);
  ::stat((dir / "new.json").c_str(), &st);
  EXPECT_EQ(st.st_mode & 07777, 0644u);
}

TEST_F(WholeFile, AnyFailingStepKeepsTheOriginalAndRemovesTheTemporaryFile) {
  for (WriteFault fault : test_support::all_write_faults()) {
    SCOPED_TRACE(test_support::fault_name(fault));
    write_original();
    WriteResult r;
    {
      test_support::InjectedWriteFault inject(fault);
      r = write_whole_file(target, replacement);
    }
    EXPECT_FALSE(r);
    EXPECT_THAT(r.error, HasSubstr(target.string()));
    EXPECT_THAT(r.error, HasSubstr(test_support::fault_reason(fault)));
    EXPECT_EQ(file_bytes(target), original);
    EXPECT_EQ(files_in(dir), std::vector<std::string>{"scene.json"});
  }
}

TEST_F(WholeFile, AFileSizeLimitOneByteShortOfTheContentIsAFailureNotAKill) {
  write_original();
  WriteResult r;
  test_support::with_file_size_limit(replacement.size() - 1,
                                     [&] { r = write_whole_file(target, replacement); });
  EXPECT_FALSE(r);
  EXPECT_THAT(r.error, HasSubstr("File too large"));
  EXPECT_EQ(file_bytes(target), original);
  EXPECT_EQ(files_in(dir), std::vector<std::string>{"scene.json"});
}

TEST_F(WholeFile, StreamedContentIsPutInPlaceOnlyByTheCommit) {
  write_original();
  std::string expected;
  {
    WholeFileWriter w(target);
    for (int i = 0; i < 20000; ++i) {  // well past the writer's buffer
      std::string line = "line " + std::to_string(i) + "\n";
      ASSERT_TRUE(w.append(line));
      expected += line;
    }
    EXPECT_EQ(file_bytes(target), original) << "not before the commit";
    ASSERT_TRUE(w.commit());
  }
  EXPECT_EQ(file_bytes(target), expected);

  // Dropped without a commit (a run that stopped), it leaves the target and no temporary file.
  {
    WholeFileWriter w(target);
    w.append(std::string(200000, 'x'));
  }
  EXPECT_EQ(file_bytes(target), expected);
  EXPECT_EQ(files_in(dir), std::vector<std::string>{"scene.json"});

  // After a failed append, later appends and the commit fail with the first reason.
  {
    test_support::InjectedWriteFault inject(WriteFault::FullAtLastByte);
    WholeFileWriter w(target);
    EXPECT_FALSE(w.append(std::string(100000, 'y')));
    EXPECT_FALSE(w.append("more"));
    WriteResult r = w.commit();
    EXPECT_THAT(r.error, HasSubstr("No space left on device"));
  }
  EXPECT_EQ(file_bytes(target), expected);
  EXPECT_EQ(files_in(dir), std::vector<std::string>{"scene.json"});
}

TEST_F(WholeFile, AFolderThatCannotTakeTheFileIsNamed) {
  WriteResult r = write_whole_file(dir / "missing" / "a.json", "{}");
  EXPECT_FALSE(r);
  EXPECT_THAT(r.error, HasSubstr("missing/a.json"));
  EXPECT_THAT(r.error, HasSubstr("No such file or directory"));
}

}  // namespace
}  // namespace engine
