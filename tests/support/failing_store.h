/*
 * Registers a copy of SQLite's default VFS as the new default, with its own open routine, and puts
 * the former one back on destruction. Each opened file is a small wrapper in front of the real
 * file's handle, and its method table forwards calls to the real methods. Only the write method
 * asks first whether writes are being refused. That switch and the count of refusals are static,
 * shared by the whole process, so they carry over from one object to the next.
 */
#pragma once
// A disk that fills up under the saved progress store: while a FailingStoreWrites lives, every
// SQLite connection opened in the process goes through a file layer whose writes (to the store,
// its WAL and its shared memory file) can be made to fail as a full disk does (SQLITE_FULL),
// from the moment fail(true) is called until fail(false). Reads and everything else pass
// through to the system's layer.
#include <sqlite3.h>

#include <array>
#include <atomic>
#include <cstring>
#include <stdexcept>

namespace test_support {

// SQLite keeps the address of vfs_ and pAppData points back here, so the object can't be copied
// and must outlive the connections opened through it.
class FailingStoreWrites {
 public:
  FailingStoreWrites() {
    real_ = sqlite3_vfs_find(nullptr);
    if (!real_) throw std::runtime_error("no SQLite file layer");
    vfs_ = *real_;
    vfs_.zName = "failing-writes";
    // SQLite allocates this many bytes for each open file: the wrapper first, then room for the
    // real layer's handle. With a 16-byte wrapper and a 120-byte real handle it would be 136.
    vfs_.szOsFile = static_cast<int>(sizeof(File)) + real_->szOsFile;
    vfs_.pAppData = this;
    vfs_.xOpen = &open;
    vfs_.pNext = nullptr;
    // The 1 makes it the default, which connections that name no VFS pick up when they open.
    sqlite3_vfs_register(&vfs_, 1);
  }
  ~FailingStoreWrites() {
    sqlite3_vfs_unregister(&vfs_);
    sqlite3_vfs_register(real_, 1);
  }
  FailingStoreWrites(const FailingStoreWrites&) = delete;
  FailingStoreWrites& operator=(const FailingStoreWrites&) = delete;

  void fail(bool on) { failing().store(on); }
  int refused() const { return refused_count().load(); }

 private:
  struct File {
    sqlite3_file base;
    sqlite3_file* real;  // follows this struct in the same allocation
  };
  static std::atomic<bool>& failing() {
    static std::atomic<bool> f{false};
    return f;
  }
  static std::atomic<int>& refused_count() {
    static std::atomic<int> n{0};
    return n;
  }
  static sqlite3_file* real(sqlite3_file* f) { return reinterpret_cast<File*>(f)->real; }
  // Counts only writes turned away while the switch is on; a write let through leaves the count
  // alone.
  static bool refuse() {
    if (!failing().load()) return false;
    ++refused_count();
    return true;
  }

  static int open(sqlite3_vfs* vfs, sqlite3_filename name, sqlite3_file* file, int flags,
                  int* out_flags) {
    auto* self = static_cast<FailingStoreWrites*>(vfs->pAppData);
    File* f = reinterpret_cast<File*>(file);
    f->real = reinterpret_cast<sqlite3_file*>(f + 1);
    // Zeroed so that pMethods reads as null if the real open fails before setting it.
    std::memset(f->real, 0, self->real_->szOsFile);
    // Passes real_, not vfs, so the real layer sees its own pAppData.
    int rc = self->real_->xOpen(self->real_, name, f->real, flags, out_flags);
    // SQLite calls xClose even after a failed open if pMethods is set, so it stays null whenever
    // the real one is.
    f->base.pMethods = f->real->pMethods ? &methods(f->real->pMethods->iVersion) : nullptr;
    return rc;
  }

  static const sqlite3_io_methods& methods(int version) {
    // Indexed directly by iVersion, 1 to 3, so entry 0 stays empty. Built once, as SQLite holds on
    // to the pointer.
    static const std::array<sqlite3_io_methods, 4> table = [] {
      std::array<sqlite3_io_methods, 4> m{};
      for (int v = 1; v <= 3; ++v) fill(m[v], v);
      return m;
    }();
    return table[version];
  }

  // The version matches the real file's, so SQLite never calls a shared memory or mapping method
  // that the real table lacks.
  static void fill(sqlite3_io_methods& io, int version) {
    io.iVersion = version;
    io.xClose = [](sqlite3_file* f) { return real(f)->pMethods->xClose(real(f)); };
    io.xRead = [](sqlite3_file* f, void* p, int n, sqlite3_int64 at) {
      return real(f)->pMethods->xRead(real(f), p, n, at);
    };
    io.xWrite = [](sqlite3_file* f, const void* p, int n, sqlite3_int64 at) {
      if (refuse()) return SQLITE_FULL;
      return real(f)->pMethods->xWrite(real(f), p, n, at);
    };
    io.xTruncate = [](sqlite3_file* f, sqlite3_int64 size) {
      return real(f)->pMethods->xTruncate(real(f), size);
    };
    io.xSync = [](sqlite3_file* f, int flags) { return real(f)->pMethods->xSync(real(f), flags); };
    io.xFileSize = [](sqlite3_file* f, sqlite3_int64* size) {
      return real(f)->pMethods->xFileSize(real(f), size);
    };
    io.xLock = [](sqlite3_file* f, int l) { return real(f)->pMethods->xLock(real(f), l); };
    io.xUnlock = [](sqlite3_file* f, int l) { return real(f)->pMethods->xUnlock(real(f), l); };
    io.xCheckReservedLock = [](sqlite3_file* f, int* out) {
      return real(f)->pMethods->xCheckReservedLock(real(f), out);
    };
    io.xFileControl = [](sqlite3_file* f, int op, void* arg) {
      return real(f)->pMethods->xFileControl(real(f), op, arg);
    };
    io.xSectorSize = [](sqlite3_file* f) { return real(f)->pMethods->xSectorSize(real(f)); };
    io.xDeviceCharacteristics = [](sqlite3_file* f) {
      return real(f)->pMethods->xDeviceCharacteristics(real(f));
    };
    if (version >= 2) {
      io.xShmMap = [](sqlite3_file* f, int region, int size, int extend, void volatile** p) {
        return real(f)->pMethods->xShmMap(real(f), region, size, extend, p);
      };
      io.xShmLock = [](sqlite3_file* f, int offset, int n, int flags) {
        return real(f)->pMethods->xShmLock(real(f), offset, n, flags);
      };
      io.xShmBarrier = [](sqlite3_file* f) { real(f)->pMethods->xShmBarrier(real(f)); };
      io.xShmUnmap = [](sqlite3_file* f, int del) {
        return real(f)->pMethods->xShmUnmap(real(f), del);
      };
    }
    if (version >= 3) {
      // Memory-mapped reads only; SQLite writes through xWrite.
      io.xFetch = [](sqlite3_file* f, sqlite3_int64 at, int n, void** p) {
        return real(f)->pMethods->xFetch(real(f), at, n, p);
      };
      io.xUnfetch = [](sqlite3_file* f, sqlite3_int64 at, void* p) {
        return real(f)->pMethods->xUnfetch(real(f), at, p);
      };
    }
  }

  sqlite3_vfs* real_ = nullptr;
  sqlite3_vfs vfs_{};
};

}  // namespace test_support
