#include "engine/core/data_folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

namespace engine {

DataFolderBusy::DataFolderBusy(const std::filesystem::path& dir)
    : std::runtime_error("Pillion is already running with the data folder " + dir.string()) {}

DataFolderLock::DataFolderLock(const std::filesystem::path& dir)
    : DataFolderLock(dir, std::chrono::milliseconds(0)) {}

DataFolderLock::DataFolderLock(const std::filesystem::path& dir, std::chrono::milliseconds wait) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec)
    throw std::runtime_error("Cannot create the data folder " + dir.string() + ": " + ec.message());
  const std::filesystem::path file = lock_file(dir);
  // Close-on-exec: a launched browser must not keep the folder locked after the game ends.
  fd_ = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd_ < 0)
    throw std::runtime_error("Cannot open the lock file " + file.string() + ": " +
                             std::strerror(errno));
  // A short tool (prefs set) waits for another short one to finish: it polls, so it never
  // waits past the deadline for a copy that keeps the folder.
  const auto deadline = std::chrono::steady_clock::now() + wait;
  int rc;
  while (true) {
    rc = ::flock(fd_, LOCK_EX | LOCK_NB);
    if (rc == 0 || errno == EINTR) {
      if (rc == 0) break;
      continue;
    }
    if (errno != EWOULDBLOCK || std::chrono::steady_clock::now() >= deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (rc != 0) {
    int err = errno;
    ::close(fd_);
    if (err == EWOULDBLOCK) throw DataFolderBusy(dir);
    throw std::runtime_error("Cannot lock " + file.string() + ": " + std::strerror(err));
  }
}

DataFolderLock::~DataFolderLock() {
  if (fd_ >= 0) ::close(fd_);  // closing releases the lock
}

}  // namespace engine
