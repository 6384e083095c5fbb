#pragma once
// Writing a file whole. The bytes go to a temporary file beside the target; it is written,
// synced and closed, each step checked, then renamed over the target and the folder synced.
// On any failure the temporary file is removed, the target stays as it was byte for byte, and
// the reason is returned. A replaced target keeps its permissions.
//
// Every file the game writes in one piece (scenes, settings, recordings, screenshots, the
// navigation cache) goes through here; the saved progress store has its own (SQLite's) way.
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace engine {

struct WriteResult {
  std::string error;  // why the file was not written; empty when it was
  bool ok() const { return error.empty(); }
  explicit operator bool() const { return ok(); }
};

// Puts `bytes` in place as the whole content of `target`.
WriteResult write_whole_file(const std::filesystem::path& target, std::string_view bytes);

// The same for content that comes in pieces (a recording written as a run goes): append as it
// comes, commit at the end. Dropped without a commit (or after a failure), it removes its
// temporary file and leaves the target alone. Appends are buffered; after the first failure
// every append and the commit fail with that reason.
class WholeFileWriter {
 public:
  explicit WholeFileWriter(std::filesystem::path target);
  ~WholeFileWriter();
  WholeFileWriter(const WholeFileWriter&) = delete;
  WholeFileWriter& operator=(const WholeFileWriter&) = delete;

  bool append(std::string_view bytes);
  WriteResult commit();
  // Removes the temporary file now; the target is left as it was.
  void abandon();

  bool failed() const { return !error_.empty(); }
  const std::string& error() const { return error_; }
  const std::filesystem::path& target() const { return target_; }
  const std::filesystem::path& temporary() const { return temp_; }

 private:
  bool write_out(const char* data, size_t size);
  void fail(std::string_view step, int err);
  std::filesystem::path target_;
  std::filesystem::path temp_;
  int fd_ = -1;
  std::string buffer_;
  std::string error_;
  bool done_ = false;
};

// The system calls the writer makes, replaceable by a test to fail at any step (a disk that
// fills at the last bytes, a sync that reports an I/O error). Process-wide; a test sets them
// before the writes it looks at and restores them after (ScopedFileCalls).
struct FileCalls {
  std::function<ssize_t(int fd, const void* data, size_t size)> write;
  std::function<int(int fd)> fsync;
  std::function<int(int fd)> close;
  std::function<int(const char* from, const char* to)> rename;
};
FileCalls system_file_calls();

class ScopedFileCalls {
 public:
  explicit ScopedFileCalls(FileCalls calls);
  ~ScopedFileCalls();
  ScopedFileCalls(const ScopedFileCalls&) = delete;
  ScopedFileCalls& operator=(const ScopedFileCalls&) = delete;

 private:
  FileCalls saved_;
};

}  // namespace engine
