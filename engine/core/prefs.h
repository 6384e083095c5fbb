#pragma once
// The saved progress store: text keys to signed 32-bit integers, on SQLite in WAL mode.
// Reads come from memory. Keys changed during a frame are committed together in one
// transaction at the end of that frame (commit_frame); flush commits and syncs at once. A kill
// at any instant leaves every key at its old or new value. A damaged file (or one that is not a
// store at all) is moved aside with a logged message and the game starts with an empty store.
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

class Prefs {
 public:
  enum class Access {
    ReadWrite,  // the game: creates the file, moves a damaged one aside
    ReadOnly,   // looking only (the prefs tool): never creates, changes or moves anything
  };
  // Opens (or creates) the store file. ReadWrite never throws for a damaged file; it throws
  // std::runtime_error when the store cannot be used there, naming the file and the cause (a
  // folder or a pipe where the file or its -wal or -shm should be, no permission, a folder
  // that cannot be written). ReadOnly throws for a missing or damaged file too.
  explicit Prefs(std::filesystem::path file, Access access = Access::ReadWrite);
  // A store kept in memory only, for a game whose data folder cannot hold one (missing and
  // impossible to create, read-only, full): play goes on, nothing is written or moved, and
  // every flush() fails with `reason` as last_error().
  static std::unique_ptr<Prefs> unsaved(std::filesystem::path file, std::string reason);
  // False for a store from unsaved().
  bool saves() const { return db_ != nullptr; }
  ~Prefs();  // commits what is pending
  Prefs(const Prefs&) = delete;
  Prefs& operator=(const Prefs&) = delete;

  int32_t get_int(std::string_view key) const;  // 0 when absent
  void set_int(std::string_view key, int32_t value);
  bool has_key(std::string_view key) const;
  // Commits pending changes and syncs them to disk before returning. False when they could
  // not be written (they stay pending; last_error() says why).
  bool flush();
  // Why the last commit or sync failed; empty after one that worked.
  const std::string& last_error() const { return last_error_; }
  // Asks the background thread to copy the WAL into the main file now (the runtime does at
  // each scene change and every 30 s of play), so a lost -wal file costs at most that much.
  // Never waits.
  void request_checkpoint();
  // End of a frame: commits the keys changed since the last commit in one transaction. It never
  // waits: while a background checkpoint (or another process) is writing the file, the
  // changes stay pending and go out with a later frame.
  void commit_frame();
  // Changes not yet committed.
  bool pending() const { return clear_pending_ || !pending_.empty(); }
  // The value of `key` in memory is the one in the file: no change of it waits to be written.
  // Never true for a store from unsaved() once the key has been set.
  bool written(std::string_view key) const;
  // Changes that could not be written (the frame commits keep retrying; last_error() says
  // why): the player must be told, and a run that ends with them ends in an error.
  // A frame that only found the file busy (a checkpoint running) is not a failure.
  bool failing() const;
  // True the first time it is asked while failing(), never again for this store: the game
  // tells the player once a session.
  bool first_failure_notice() {
    if (told_player_ || !failing()) return false;
    return told_player_ = true;
  }

  // Not used by the game: for the command line's prefs tool, tests and scenario scripts.
  void clear();
  std::vector<std::pair<std::string, int32_t>> entries() const;
  const std::filesystem::path& file() const { return file_; }
  // Path the damaged file was moved to at open, if that happened.
  const std::filesystem::path& quarantined() const { return quarantined_; }

 private:
  struct Db;
  struct Unsaved {};
  Prefs(std::filesystem::path file, std::string reason, Unsaved);
  void open_or_recover();
  void open_read_only();
  void load_all();
  void commit_pending(bool wait);  // wait: for a checkpoint or another writer to finish
  Access access_;
  std::string last_error_;
  std::filesystem::path file_;
  std::filesystem::path quarantined_;
  std::map<std::string, int32_t, std::less<>> values_;
  std::map<std::string, int32_t, std::less<>> pending_;
  bool clear_pending_ = false;
  bool told_player_ = false;
  std::unique_ptr<Db> db_;
};

}  // namespace engine
