#include "app/prefs_tool.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "engine/core/data_folder_lock.h"
#include "engine/core/log.h"
#include "engine/core/prefs.h"

namespace app {
namespace {

// Another prefs set (or a game closing) holds the folder for a moment: wait that long for it.
constexpr std::chrono::milliseconds kWaitForRunningCopy{5000};

std::filesystem::path store_file(const std::filesystem::path& data_dir) {
  return data_dir / "prefs.db";
}

// Reading never creates or changes anything: a data folder (or store) that does not exist yet
// simply holds no keys, but one that is there and cannot be read is an error.
std::unique_ptr<engine::Prefs> open_existing(const std::filesystem::path& data_dir) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::file_status dir = fs::status(data_dir, ec);
  if (!fs::exists(dir)) {
    if (ec && ec != std::errc::no_such_file_or_directory) throw std::runtime_error(ec.message());
    return nullptr;
  }
  if (!fs::is_directory(dir)) throw std::runtime_error(data_dir.string() + " is not a folder");
  if (::access(data_dir.c_str(), R_OK | X_OK) != 0)
    throw std::runtime_error(data_dir.string() + ": " + std::strerror(errno));
  fs::file_status file = fs::status(store_file(data_dir), ec);
  if (!fs::exists(file)) {
    if (ec && ec != std::errc::no_such_file_or_directory)
      throw std::runtime_error(store_file(data_dir).string() + ": " + ec.message());
    return nullptr;
  }
  return std::make_unique<engine::Prefs>(store_file(data_dir), engine::Prefs::Access::ReadOnly);
}

void quiet_log() {
  engine::log::Options o;
  o.to_stderr = true;  // a damaged store is reported, but no log file is written by the tool
  engine::log::configure(o);
}

}  // namespace

int prefs_get(const std::filesystem::path& data_dir, const std::string& key, std::ostream& out,
              std::ostream& err) {
  quiet_log();
  try {
    auto prefs = open_existing(data_dir);
    if (!prefs || !prefs->has_key(key)) {
      err << key << " is not set (the game reads 0)" << std::endl;
      return 1;
    }
    out << prefs->get_int(key) << std::endl;
    return 0;
  } catch (const std::exception& e) {
    err << "cannot read the saved progress in " << data_dir.string() << ": " << e.what()
        << std::endl;
    return 1;
  }
}

int prefs_set(const std::filesystem::path& data_dir, const std::string& key, int32_t value,
              std::ostream& out, std::ostream& err) {
  quiet_log();
  try {
    // The running game keeps the progress in memory and would write over this change.
    engine::DataFolderLock lock(data_dir, kWaitForRunningCopy);
    engine::Prefs prefs(store_file(data_dir));
    prefs.set_int(key, value);
    if (!prefs.flush()) {
      err << "cannot write the saved progress in " << data_dir.string() << ": "
          << prefs.last_error() << std::endl;
      return 1;
    }
    return 0;
  } catch (const engine::DataFolderBusy& e) {
    err << "pillion prefs set: " << e.what() << "; quit it first" << std::endl;
    return 2;
  } catch (const std::exception& e) {
    err << "cannot write the saved progress in " << data_dir.string() << ": " << e.what()
        << std::endl;
    return 1;
  }
}

int prefs_list(const std::filesystem::path& data_dir, std::ostream& out, std::ostream& err) {
  quiet_log();
  try {
    auto prefs = open_existing(data_dir);
    if (!prefs) return 0;
    for (const auto& [key, value] : prefs->entries()) out << key << " = " << value << "\n";
    out.flush();
    return 0;
  } catch (const std::exception& e) {
    err << "cannot read the saved progress in " << data_dir.string() << ": " << e.what()
        << std::endl;
    return 1;
  }
}

}  // namespace app
