#include "engine/core/whole_file.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace engine {
namespace {

namespace fs = std::filesystem;

// Appends are gathered up to this size before they go to the file.
constexpr size_t kBufferBytes = 64 * 1024;

FileCalls& calls() {
  static FileCalls c = system_file_calls();
  return c;
}

// A name beside the target that no other writer (thread or process) uses at the same time.
fs::path temporary_beside(const fs::path& target, unsigned attempt) {
  static std::atomic<unsigned> counter{0};
  fs::path p = target;
  p += fmt::format(".tmp-{}-{}", ::getpid(), counter.fetch_add(1) + attempt);
  return p;
}

}  // namespace

FileCalls system_file_calls() {
  return {[](int fd, const void* data, size_t size) { return ::write(fd, data, size); },
          [](int fd) { return ::fsync(fd); }, [](int fd) { return ::close(fd); },
          [](const char* from, const char* to) { return std::rename(from, to); }};
}

ScopedFileCalls::ScopedFileCalls(FileCalls replacement) : saved_(calls()) {
  FileCalls& c = calls();
  if (replacement.write) c.write = std::move(replacement.write);
  if (replacement.fsync) c.fsync = std::move(replacement.fsync);
  if (replacement.close) c.close = std::move(replacement.close);
  if (replacement.rename) c.rename = std::move(replacement.rename);
}

ScopedFileCalls::~ScopedFileCalls() {
  calls() = std::move(saved_);
}

WholeFileWriter::WholeFileWriter(fs::path target) : target_(std::move(target)) {
  // New files get the usual mode (0666 less the umask); a replaced one keeps its own.
  struct stat st {};
  const bool replacing = ::stat(target_.c_str(), &st) == 0 && S_ISREG(st.st_mode);
  for (unsigned attempt = 0; fd_ < 0; ++attempt) {
    temp_ = temporary_beside(target_, attempt);
    fd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ < 0 && (errno != EEXIST || attempt >= 16)) {
      int err = errno;
      temp_.clear();
      fail("cannot create a file beside it", err);
      return;
    }
  }
  if (replacing && ::fchmod(fd_, st.st_mode & 07777) != 0) fail("cannot set its permissions", errno);
}

WholeFileWriter::~WholeFileWriter() {
  abandon();
}

void WholeFileWriter::abandon() {
  if (fd_ >= 0) calls().close(fd_);
  fd_ = -1;
  if (!done_ && !temp_.empty()) ::unlink(temp_.c_str());
  temp_.clear();
  buffer_.clear();
}

void WholeFileWriter::fail(std::string_view step, int err) {
  if (!error_.empty()) return;
  error_ = fmt::format("{}: {}: {}", target_.string(), step, std::strerror(err));
  abandon();
}

bool WholeFileWriter::write_out(const char* data, size_t size) {
  while (size > 0) {
    ssize_t n = calls().write(fd_, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write that takes nothing (a full disk, a file-size limit) is a failure too.
      fail("cannot write", n < 0 ? errno : ENOSPC);
      return false;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

bool WholeFileWriter::append(std::string_view bytes) {
  if (failed() || done_) return false;
  if (buffer_.size() + bytes.size() <= kBufferBytes) {
    buffer_.append(bytes);
    return true;
  }
  if (!buffer_.empty() && !write_out(buffer_.data(), buffer_.size())) return false;
  buffer_.clear();
  if (bytes.size() >= kBufferBytes) return write_out(bytes.data(), bytes.size());
  buffer_.append(bytes);
  return true;
}

WriteResult WholeFileWriter::commit() {
  if (done_) return {fmt::format("{}: already written", target_.string())};
  if (!failed() && !buffer_.empty()) write_out(buffer_.data(), buffer_.size());
  buffer_.clear();
  if (!failed() && calls().fsync(fd_) != 0) fail("cannot sync", errno);
  if (!failed()) {
    int rc = calls().close(fd_);
    fd_ = -1;
    if (rc != 0) fail("cannot close", errno);
  }
  if (!failed() && calls().rename(temp_.c_str(), target_.c_str()) != 0)
    fail("cannot put it in place", errno);
  if (failed()) return {error_};
  done_ = true;
  // The rename is durable only once the folder is synced. The new content is in place by now,
  // so a folder that cannot be synced (some file systems refuse) does not undo the write.
  fs::path dir = target_.parent_path().empty() ? fs::path(".") : target_.parent_path();
  int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  temp_.clear();
  return {};
}

WriteResult write_whole_file(const fs::path& target, std::string_view bytes) {
  WholeFileWriter w(target);
  w.append(bytes);
  return w.commit();
}

}  // namespace engine
