#include "engine/core/prefs.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <ctime>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "engine/core/log.h"
#include "engine/core/platform.h"

// Durability and checkpoints:
// - Frame commits run at synchronous=NORMAL: the WAL is written but not synced, so a commit
//   costs no fsync and survives a kill of the process (the data is in the OS page cache); an
//   interrupted transaction is rolled back by SQLite's WAL recovery at the next open.
// - flush() commits and then syncs the WAL file through SQLite's own file object; after it
//   returns, every committed value survives a power cut too.
// - SQLite's automatic checkpoint is off. A background thread with its own connection
//   checkpoints when the main connection reports the WAL has grown past kCheckpointFrames.
//   Normally the checkpoint is PASSIVE: it takes no lock a frame commit needs. A writer that
//   commits every frame on a slow disk can outrun passive checkpoints (the WAL only restarts
//   once a checkpoint catches up), so past kForceCheckpointFrames the checkpoint is RESTART:
//   it holds the write lock while it runs, and a frame commit that finds the lock taken does
//   not wait; its changes go out with a later frame. Either way no frame waits for a
//   checkpoint. Closing the store runs SQLite's final checkpoint.
// - Until a checkpoint, the newest commits live only in the -wal file, so losing it loses
//   them. The runtime asks for a passive checkpoint at every scene change and every 30 s of
//   play (request_checkpoint), which bounds what a lost -wal can take.

namespace engine {
namespace {

namespace fs = std::filesystem;

// A small store writes one or two pages a commit; this keeps the WAL near 1 MB.
constexpr int kCheckpointFrames = 256;
constexpr int kForceCheckpointFrames = 4 * kCheckpointFrames;
// Opening and flush wait this long for a checkpoint or another process writing the store; a
// frame commit does not wait at all and retries at the next frame.
constexpr int kBusyTimeoutMs = 2000;
// A checkpoint waits this long for the write lock and for readers of other processes; it
// keeps the write lock meanwhile, so this is also how long it can defer frame commits.
constexpr int kCheckpointBusyMs = 100;

// Raised while opening when the file is not a usable store; handled by moving the file aside.
struct Damaged : std::runtime_error {
  using std::runtime_error::runtime_error;
};

bool is_damage(int rc) {
  int primary = rc & 0xff;
  return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB || primary == SQLITE_FORMAT;
}

std::string describe(sqlite3* db, int rc) {
  const char* msg = db ? sqlite3_errmsg(db) : nullptr;
  return msg && *msg ? msg : sqlite3_errstr(rc);
}

class Statement {
 public:
  Statement() = default;
  Statement(sqlite3* db, const char* sql) {
    int rc = sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr);
    if (rc != SQLITE_OK) {
      std::string what = describe(db, rc);
      if (is_damage(rc)) throw Damaged(what);
      throw std::runtime_error(what);
    }
  }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(Statement&& o) noexcept : stmt_(std::exchange(o.stmt_, nullptr)) {}
  Statement& operator=(Statement&& o) noexcept {
    std::swap(stmt_, o.stmt_);
    return *this;
  }
  sqlite3_stmt* get() const { return stmt_; }
  // Runs a statement that returns no rows; returns SQLite's result code.
  int run() {
    int rc = sqlite3_step(stmt_);
    sqlite3_reset(stmt_);
    return rc == SQLITE_ROW ? SQLITE_DONE : rc;
  }

 private:
  sqlite3_stmt* stmt_ = nullptr;
};

sqlite3* open_connection(const std::string& file, int flags) {
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(file.c_str(), &db, flags, nullptr);
  if (rc != SQLITE_OK) {
    std::string what = describe(db, rc);
    sqlite3_close_v2(db);
    throw std::runtime_error(what);
  }
  sqlite3_extended_result_codes(db, 1);
  sqlite3_busy_timeout(db, kBusyTimeoutMs);
  return db;
}

// Runs a statement that must succeed during open; damage becomes Damaged.
void exec_checked(sqlite3* db, const char* sql) {
  char* err = nullptr;
  int rc = sqlite3_exec(db, sql, nullptr, nullptr, &err);
  if (rc == SQLITE_OK) return;
  std::string what = err ? err : sqlite3_errstr(rc);
  sqlite3_free(err);
  if (is_damage(rc)) throw Damaged(what);
  throw std::runtime_error(what);
}

void sync_folder(const fs::path& dir) {
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

fs::path with_suffix(const fs::path& p, std::string_view suffix) {
  fs::path r = p;
  r += std::string(suffix);
  return r;
}

// A connection learns that the file is in WAL mode only when it first reads it; until then a
// checkpoint call does nothing.
sqlite3* open_checkpoint_connection(const fs::path& file) {
  sqlite3* db = open_connection(file, SQLITE_OPEN_READWRITE);
  sqlite3_busy_timeout(db, kCheckpointBusyMs);
  try {
    exec_checked(db, "SELECT count(*) FROM sqlite_schema");
  } catch (...) {
    sqlite3_close_v2(db);
    throw;
  }
  return db;
}

// Runs passive checkpoints on its own connection when the main connection asks for one.
class Checkpointer {
 public:
  explicit Checkpointer(const fs::path& file)
      : db_(open_checkpoint_connection(file)), thread_([this] { loop(); }) {}
  ~Checkpointer() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    wake_.notify_one();
    thread_.join();
    sqlite3_close_v2(db_);
  }
  // Called on the main thread after a commit with the WAL's size in frames; never waits for
  // a running checkpoint. A request made while one runs gets another one after it, as the
  // running one may have started before the commits the request is about.
  void request(int frames) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      requested_frames_ = std::max(requested_frames_, frames);
    }
    wake_.notify_one();
  }

 private:
  void loop() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (true) {
      wake_.wait(lock, [this] { return requested_frames_ > 0 || stop_; });
      if (stop_) return;
      int mode = requested_frames_ >= kForceCheckpointFrames ? SQLITE_CHECKPOINT_RESTART
                                                             : SQLITE_CHECKPOINT_PASSIVE;
      requested_frames_ = 0;
      lock.unlock();
      int rc = sqlite3_wal_checkpoint_v2(db_, "main", mode, nullptr, nullptr);
      if (rc != SQLITE_OK && (rc & 0xff) != SQLITE_BUSY && !reported_) {
        reported_ = true;
        log::infof("Saved progress checkpoint failed: {}", describe(db_, rc));
      }
      lock.lock();
    }
  }

  sqlite3* db_;
  std::mutex mutex_;
  std::condition_variable wake_;
  int requested_frames_ = 0;
  bool stop_ = false;
  bool reported_ = false;
  std::thread thread_;
};

// Names what keeps the store from being used in this folder (SQLite itself says only "unable
// to open database file"); empty when nothing is seen to be wrong.
std::string diagnose(const fs::path& file, bool writing) {
  for (const char* part : {"", "-wal", "-shm"}) {
    fs::path p = with_suffix(file, part);
    struct stat st {};
    if (::stat(p.c_str(), &st) != 0) {
      if (errno == ENOENT) continue;
      return fmt::format("{}: {}", p.string(), std::strerror(errno));
    }
    if (S_ISDIR(st.st_mode)) return fmt::format("{} is a folder, not a file", p.string());
    if (!S_ISREG(st.st_mode))
      return fmt::format("{} is not a regular file (a pipe, socket or device)", p.string());
    if (::access(p.c_str(), writing ? R_OK | W_OK : R_OK) != 0)
      return fmt::format("{} cannot be {}: {}", p.string(), writing ? "read and written" : "read",
                         std::strerror(errno));
  }
  fs::path dir = file.parent_path().empty() ? fs::path(".") : file.parent_path();
  if (writing && ::access(dir.c_str(), W_OK | X_OK) != 0)
    return fmt::format("its folder {} cannot be written: {}", dir.string(), std::strerror(errno));
  return {};
}

// A file: URI for SQLite, every byte outside the plain path characters percent-encoded.
std::string file_uri(const fs::path& file, const char* query) {
  std::string uri = "file:";
  for (unsigned char c : fs::absolute(file).string()) {
    if (std::isalnum(c) || std::strchr("/-._~", c))
      uri += static_cast<char>(c);
    else
      uri += fmt::format("%{:02X}", c);
  }
  return uri + query;
}

// Reading needs the -shm file, which SQLite creates beside the store. In a folder that cannot
// be written and with no -shm there, no copy of the game is running and the last one ended
// cleanly (the whole store is in the main file), so the file is read as it stands.
sqlite3* open_read_only_connection(const fs::path& file) {
  fs::path dir = file.parent_path().empty() ? fs::path(".") : file.parent_path();
  std::error_code ec;
  if (::access(dir.c_str(), W_OK) == 0 || fs::exists(with_suffix(file, "-shm"), ec))
    return open_connection(file, SQLITE_OPEN_READONLY);
  if (fs::exists(with_suffix(file, "-wal"), ec) && fs::file_size(with_suffix(file, "-wal"), ec) > 0)
    throw std::runtime_error(fmt::format(
        "its newest changes are in {}-wal, which cannot be read without a {}-shm file beside "
        "it, and the folder cannot be written",
        file.string(), file.string()));
  return open_connection(file_uri(file, "?immutable=1"), SQLITE_OPEN_READONLY | SQLITE_OPEN_URI);
}

int on_wal_commit(void* checkpointer, sqlite3*, const char*, int frames) {
  // Where the folder lives in memory (the browser), the commit is copied out to keep it.
  persist_data_folder();
  if (frames >= kCheckpointFrames) static_cast<Checkpointer*>(checkpointer)->request(frames);
  return SQLITE_OK;
}

std::string timestamp() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
  return buf;
}

// Moves a damaged store aside, keeping its bytes for inspection. The WAL and shared-memory
// files go first, so a kill in between still leaves the damaged main file to be found at the
// next start. Returns the new path of the main file.
fs::path move_aside(const fs::path& file) {
  fs::path aside = with_suffix(file, ".damaged-" + timestamp());
  for (int n = 2; fs::exists(aside); ++n)
    aside = with_suffix(file, fmt::format(".damaged-{}-{}", timestamp(), n));
  std::error_code ec;
  for (const char* part : {"-wal", "-shm"}) {
    fs::path from = with_suffix(file, part);
    if (fs::exists(from, ec)) fs::rename(from, with_suffix(aside, part), ec);
    if (ec) break;
  }
  if (!ec) fs::rename(file, aside, ec);
  if (ec)
    throw std::runtime_error(fmt::format("Cannot move the damaged saved progress file {} aside: {}",
                                         file.string(), ec.message()));
  return aside;
}

}  // namespace

struct Prefs::Db {
  sqlite3* conn = nullptr;
  Statement begin, commit, rollback, upsert, remove_all;
  std::unique_ptr<Checkpointer> checkpointer;
  bool unsynced = false;  // commits since the last sync
  bool failing = false;   // the last write failed and was logged

  ~Db() {
    if (conn) sqlite3_wal_hook(conn, nullptr, nullptr);
    checkpointer.reset();
    for (Statement* s : {&begin, &commit, &rollback, &upsert, &remove_all}) *s = Statement();
    // The last connection to close checkpoints the WAL into the main file and removes it.
    sqlite3_close_v2(conn);
  }

  // Writes the changes in one transaction; returns SQLite's result code and error text.
  std::pair<int, std::string> write(const std::map<std::string, int32_t, std::less<>>& changes,
                                    bool clear, bool wait) {
    sqlite3_busy_timeout(conn, wait ? kBusyTimeoutMs : 0);
    int rc = begin.run();
    if (rc != SQLITE_DONE) return {rc, describe(conn, rc)};
    if (clear) rc = remove_all.run();
    for (auto it = changes.begin(); rc == SQLITE_DONE && it != changes.end(); ++it) {
      sqlite3_bind_text(upsert.get(), 1, it->first.data(), static_cast<int>(it->first.size()),
                        SQLITE_STATIC);
      sqlite3_bind_int(upsert.get(), 2, it->second);
      rc = upsert.run();
      sqlite3_clear_bindings(upsert.get());
    }
    if (rc == SQLITE_DONE) rc = commit.run();
    if (rc != SQLITE_DONE) {
      std::string what = describe(conn, rc);
      if (!sqlite3_get_autocommit(conn)) rollback.run();
      return {rc, what};
    }
    unsynced = true;
    return {SQLITE_OK, {}};
  }

  // Syncs the WAL file, which holds every commit not yet checkpointed.
  std::string sync() {
    sqlite3_file* wal = nullptr;
    int rc = sqlite3_file_control(conn, "main", SQLITE_FCNTL_JOURNAL_POINTER, &wal);
    if (rc == SQLITE_OK && wal && wal->pMethods) rc = wal->pMethods->xSync(wal, SQLITE_SYNC_FULL);
    if (rc != SQLITE_OK) return sqlite3_errstr(rc);
    unsynced = false;
    return {};
  }
};

Prefs::Prefs(std::filesystem::path file, Access access) : access_(access), file_(std::move(file)) {
  if (access_ == Access::ReadOnly)
    open_read_only();
  else
    open_or_recover();
}

Prefs::Prefs(std::filesystem::path file, std::string reason, Unsaved)
    : access_(Access::ReadWrite), last_error_(std::move(reason)), file_(std::move(file)) {}

std::unique_ptr<Prefs> Prefs::unsaved(std::filesystem::path file, std::string reason) {
  return std::unique_ptr<Prefs>(new Prefs(std::move(file), std::move(reason), Unsaved{}));
}

void Prefs::open_read_only() {
  if (std::string why = diagnose(file_, false); !why.empty())
    throw std::runtime_error(
        fmt::format("Cannot read the saved progress file {}: {}", file_.string(), why));
  try {
    db_ = std::make_unique<Db>();
    db_->conn = open_read_only_connection(file_);
    load_all();
  } catch (const std::runtime_error& e) {
    // Damaged or not, a reader leaves the file as it is: the game moves a damaged one aside.
    throw std::runtime_error(
        fmt::format("Cannot read the saved progress file {}: {}", file_.string(), e.what()));
  }
}

Prefs::~Prefs() {
  try {
    flush();
  } catch (...) {
    // A destructor must not throw; flush has already logged any failure.
  }
}

void Prefs::open_or_recover() {
  fs::path dir = file_.parent_path().empty() ? fs::path(".") : file_.parent_path();
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec)
    throw std::runtime_error(
        fmt::format("Cannot create the save folder {}: {}", dir.string(), ec.message()));
  if (std::string why = diagnose(file_, true); !why.empty())
    throw std::runtime_error(
        fmt::format("Cannot open the saved progress file {}: {}", file_.string(), why));
  for (int attempt = 0;; ++attempt) {
    try {
      bool fresh = !fs::exists(file_);
      db_ = std::make_unique<Db>();
      db_->conn = open_connection(file_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
      load_all();
      if (fresh) sync_folder(dir);
      return;
    } catch (const Damaged& e) {
      db_.reset();
      values_.clear();
      if (attempt > 0)
        throw std::runtime_error(fmt::format("The new saved progress file {} cannot be used: {}",
                                             file_.string(), e.what()));
      quarantined_ = move_aside(file_);
      sync_folder(dir);
      log::infof(
          "Saved progress file {} is damaged ({}); moved it to {} and started with "
          "empty progress",
          file_.string(), e.what(), quarantined_.string());
    } catch (const std::runtime_error& e) {
      // SQLite's errors name no file; look again for the cause it met.
      db_.reset();
      std::string why = diagnose(file_, true);
      throw std::runtime_error(fmt::format("Cannot open the saved progress file {}: {}",
                                           file_.string(), why.empty() ? e.what() : why));
    }
  }
}

// Checks the file and reads every entry; only then switches it to WAL and makes it writable,
// so a damaged or foreign file is moved aside with its bytes untouched.
void Prefs::load_all() {
  sqlite3* db = db_->conn;
  {
    Statement check(db, "PRAGMA quick_check");
    int rc = sqlite3_step(check.get());
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
      if (is_damage(rc)) throw Damaged(describe(db, rc));
      throw std::runtime_error(describe(db, rc));
    }
    auto first = reinterpret_cast<const char*>(sqlite3_column_text(check.get(), 0));
    std::string_view result = first ? first : "";
    if (rc == SQLITE_ROW && result != "ok") {
      // The report is many lines; the log gets the first problem only.
      if (result.rfind("***", 0) == 0 && result.find('\n') != result.npos)
        result.remove_prefix(result.find('\n') + 1);
      throw Damaged(fmt::format("integrity check: {}", result.substr(0, result.find('\n'))));
    }
  }
  bool empty_file;
  {
    Statement objects(db, "SELECT count(*) FROM sqlite_schema");
    if (sqlite3_step(objects.get()) != SQLITE_ROW) throw Damaged(describe(db, SQLITE_CORRUPT));
    empty_file = sqlite3_column_int(objects.get(), 0) == 0;
  }
  if (!empty_file) {
    Statement columns(db, "SELECT name, type, pk FROM pragma_table_info('prefs') ORDER BY cid");
    std::vector<std::string> found;
    while (sqlite3_step(columns.get()) == SQLITE_ROW) {
      auto text = [&](int i) {
        auto t = reinterpret_cast<const char*>(sqlite3_column_text(columns.get(), i));
        return std::string(t ? t : "");
      };
      found.push_back(
          fmt::format("{} {} {}", text(0), text(1), sqlite3_column_int(columns.get(), 2)));
    }
    if (found != std::vector<std::string>{"key TEXT 1", "value INTEGER 0"})
      throw Damaged("not a saved progress store: no table prefs(key, value)");
    Statement rows(db, "SELECT key, value FROM prefs");
    int rc;
    while ((rc = sqlite3_step(rows.get())) == SQLITE_ROW) {
      sqlite3_stmt* s = rows.get();
      sqlite3_int64 v = sqlite3_column_int64(s, 1);
      if (sqlite3_column_type(s, 0) != SQLITE_TEXT || sqlite3_column_type(s, 1) != SQLITE_INTEGER ||
          v < INT32_MIN || v > INT32_MAX)
        throw Damaged("an entry is not a text key with a 32-bit integer value");
      auto key = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
      values_.insert_or_assign(std::string(key, sqlite3_column_bytes(s, 0)),
                               static_cast<int32_t>(v));
    }
    if (rc != SQLITE_DONE) {
      if (is_damage(rc)) throw Damaged(describe(db, rc));
      throw std::runtime_error(describe(db, rc));
    }
  }

  if (access_ == Access::ReadOnly) return;
  // The file is a store (or empty): make it ours.
  exec_checked(db,
               "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA wal_autocheckpoint=0");
  {
    Statement mode(db, "PRAGMA journal_mode");
    auto m = sqlite3_step(mode.get()) == SQLITE_ROW
                 ? reinterpret_cast<const char*>(sqlite3_column_text(mode.get(), 0))
                 : nullptr;
    if (!m || std::string_view(m) != "wal")
      throw std::runtime_error("the folder does not support WAL mode");
  }
  if (empty_file)
    exec_checked(db,
                 "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY NOT NULL, "
                 "value INTEGER NOT NULL) WITHOUT ROWID");
  Db& d = *db_;
  d.begin = Statement(db, "BEGIN IMMEDIATE");
  d.commit = Statement(db, "COMMIT");
  d.rollback = Statement(db, "ROLLBACK");
  d.upsert = Statement(db,
                       "INSERT INTO prefs(key, value) VALUES(?1, ?2) "
                       "ON CONFLICT(key) DO UPDATE SET value = excluded.value");
  d.remove_all = Statement(db, "DELETE FROM prefs");
  d.checkpointer = std::make_unique<Checkpointer>(file_);
  sqlite3_wal_hook(db, on_wal_commit, d.checkpointer.get());
}

int32_t Prefs::get_int(std::string_view key) const {
  auto it = values_.find(key);
  return it == values_.end() ? 0 : it->second;
}

bool Prefs::written(std::string_view key) const {
  return db_ && !clear_pending_ && pending_.find(key) == pending_.end();
}

bool Prefs::failing() const {
  return pending() && (!db_ || db_->failing);
}

bool Prefs::has_key(std::string_view key) const {
  return values_.find(key) != values_.end();
}

void Prefs::set_int(std::string_view key, int32_t value) {
  if (access_ == Access::ReadOnly)
    throw std::logic_error("the saved progress was opened for reading only");
  auto it = values_.find(key);
  if (it != values_.end() && it->second == value) return;  // unchanged: nothing to commit
  if (it == values_.end())
    values_.emplace(std::string(key), value);
  else
    it->second = value;
  auto p = pending_.find(key);
  if (p == pending_.end())
    pending_.emplace(std::string(key), value);
  else
    p->second = value;
}

void Prefs::commit_frame() {
  commit_pending(false);
}

void Prefs::commit_pending(bool wait) {
  if (pending_.empty() && !clear_pending_) return;
  if (!db_) return;  // unsaved: the values live in memory only, and stay pending
  auto [rc, error] = db_->write(pending_, clear_pending_, wait);
  if (rc == SQLITE_OK) {
    pending_.clear();
    clear_pending_ = false;
    db_->failing = false;
    last_error_.clear();
    return;
  }
  last_error_ = error;
  if (!db_->failing && (wait || (rc & 0xff) != SQLITE_BUSY)) {
    // The changes stay pending and the next frame retries. A frame that finds a checkpoint
    // or another process writing just tries again; anything else gets one line per failing
    // stretch.
    db_->failing = true;
    log::infof("Cannot save progress to {}: {}; keeping the changes and retrying", file_.string(),
               error);
  }
}

bool Prefs::flush() {
  if (!db_) return false;  // unsaved; last_error() holds the reason
  commit_pending(true);
  if (pending()) return false;
  if (!db_->unsynced) return true;
  std::string error = db_->sync();
  if (error.empty()) return true;
  last_error_ = error;
  log::infof("Cannot sync the saved progress file {}: {}", file_.string(), error);
  return false;
}

void Prefs::request_checkpoint() {
  if (db_ && db_->checkpointer) db_->checkpointer->request(1);
}

void Prefs::clear() {
  if (access_ == Access::ReadOnly)
    throw std::logic_error("the saved progress was opened for reading only");
  values_.clear();
  pending_.clear();
  clear_pending_ = true;
  flush();
}

std::vector<std::pair<std::string, int32_t>> Prefs::entries() const {
  return {values_.begin(), values_.end()};
}

}  // namespace engine
