/*
 * Keeps a data folder to one holder at a time through an exclusive flock on a file inside it,
 * taken without waiting in the constructor and held by the open descriptor until the destructor
 * closes it.
 */
#include "engine/core/data_folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace engine {

DataFolderBusy::DataFolderBusy(const std::filesystem::path& dir)
    : std::runtime_error("Pillion is already running with the data folder " + dir.string()) {}

DataFolderLock::DataFolderLock(const std::filesystem::path& dir) {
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
  int rc;
  do {
    rc = ::flock(fd_, LOCK_EX | LOCK_NB);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    // errno is saved before close can overwrite it. The descriptor is closed by hand because the
    // destructor does not run when the constructor throws.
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
