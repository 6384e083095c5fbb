#pragma once
// Failures of a whole-file write, for the tests of everything that writes files whole: a disk
// that fills at the last bytes, a sync or close that reports an I/O error, a rename refused,
// and a real file-size limit (setrlimit) that stops the write one byte before its end.
#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/whole_file.h"

namespace test_support {

enum class WriteFault { FullAtLastByte, WriteTakesNothing, SyncFails, CloseFails, RenameFails };

inline const char* fault_name(WriteFault f) {
  switch (f) {
    case WriteFault::FullAtLastByte: return "the disk fills at the last byte";
    case WriteFault::WriteTakesNothing: return "a write takes nothing";
    case WriteFault::SyncFails: return "the sync reports an I/O error";
    case WriteFault::CloseFails: return "the close reports an I/O error";
    case WriteFault::RenameFails: return "the rename is refused";
  }
  return "";
}

inline const std::vector<WriteFault>& all_write_faults() {
  static const std::vector<WriteFault> all = {WriteFault::FullAtLastByte,
                                              WriteFault::WriteTakesNothing, WriteFault::SyncFails,
                                              WriteFault::CloseFails, WriteFault::RenameFails};
  return all;
}

// The reason the writer reports for each fault.
inline const char* fault_reason(WriteFault f) {
  switch (f) {
    case WriteFault::FullAtLastByte:
    case WriteFault::WriteTakesNothing: return "No space left on device";
    case WriteFault::SyncFails:
    case WriteFault::CloseFails: return "Input/output error";
    case WriteFault::RenameFails: return "Invalid cross-device link";
  }
  return "";
}

// Makes every whole-file write fail in the given way while it lives. The first write is cut
// one byte short (its bytes reach the temporary file) and the next one finds the disk full.
class InjectedWriteFault {
 public:
  explicit InjectedWriteFault(WriteFault fault) : calls_(make(fault)) {}

 private:
  static engine::FileCalls make(WriteFault fault) {
    engine::FileCalls c;
    engine::FileCalls real = engine::system_file_calls();
    switch (fault) {
      case WriteFault::FullAtLastByte: {
        auto writes = std::make_shared<int>(0);
        c.write = [real, writes](int fd, const void* data, size_t size) -> ssize_t {
          if ((*writes)++ == 0 && size > 1) return real.write(fd, data, size - 1);
          errno = ENOSPC;
          return -1;
        };
        break;
      }
      case WriteFault::WriteTakesNothing:
        c.write = [](int, const void*, size_t) -> ssize_t { return 0; };
        break;
      case WriteFault::SyncFails:
        c.fsync = [](int) {
          errno = EIO;
          return -1;
        };
        break;
      case WriteFault::CloseFails:
        // The descriptor is closed all the same, as close(2) does on Linux.
        c.close = [real](int fd) {
          real.close(fd);
          errno = EIO;
          return -1;
        };
        break;
      case WriteFault::RenameFails:
        c.rename = [](const char*, const char*) {
          errno = EXDEV;
          return -1;
        };
        break;
    }
    return c;
  }
  engine::ScopedFileCalls calls_;
};

// Runs `write` with the process's file-size limit at `limit` bytes and SIGXFSZ ignored (so a
// write past the limit fails with EFBIG instead of killing the process); both are restored.
inline void with_file_size_limit(rlim_t limit, const std::function<void()>& write) {
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  struct sigaction ignore {}, old {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGXFSZ, &ignore, &old);
  rlimit lowered = saved;
  lowered.rlim_cur = limit;
  setrlimit(RLIMIT_FSIZE, &lowered);
  write();
  setrlimit(RLIMIT_FSIZE, &saved);
  sigaction(SIGXFSZ, &old, nullptr);
}

inline std::string file_bytes(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Names of the files in `dir`, sorted: a failed write must leave nothing beside its target.
inline std::vector<std::string> files_in(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace test_support
