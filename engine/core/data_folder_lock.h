#pragma once
// One copy of the game per data folder. Two copies on one store would each keep their own
// view of the saved progress in memory and write it back over the other's (a purchase paid
// from a stale balance). The game, the editor's play and scenario runs hold an exclusive lock
// on DIR/pillion.lock for as long as they run; the lock goes with the process, however it ends.
#include <chrono>
#include <filesystem>
#include <stdexcept>

namespace engine {

// Another copy of the game holds the data folder.
struct DataFolderBusy : std::runtime_error {
  explicit DataFolderBusy(const std::filesystem::path& dir);
};

class DataFolderLock {
 public:
  // Takes the lock at once or throws: DataFolderBusy when another copy holds it,
  // std::runtime_error when the lock file cannot be made. Creates the folder if needed.
  explicit DataFolderLock(const std::filesystem::path& dir);
  // The same, waiting up to `wait` for another copy to let the folder go.
  DataFolderLock(const std::filesystem::path& dir, std::chrono::milliseconds wait);
  ~DataFolderLock();
  DataFolderLock(const DataFolderLock&) = delete;
  DataFolderLock& operator=(const DataFolderLock&) = delete;

  static std::filesystem::path lock_file(const std::filesystem::path& dir) {
    return dir / "pillion.lock";
  }

 private:
  int fd_ = -1;
};

}  // namespace engine
