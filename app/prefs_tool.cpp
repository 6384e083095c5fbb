#include "app/prefs_tool.h"

#include <memory>

#include "engine/core/log.h"
#include "engine/core/prefs.h"

namespace app {
namespace {

std::filesystem::path store_file(const std::filesystem::path& data_dir) {
  return data_dir / "prefs.db";
}

// Reading never creates a store: a data folder without one simply holds no keys.
std::unique_ptr<engine::Prefs> open_existing(const std::filesystem::path& data_dir) {
  if (!std::filesystem::exists(store_file(data_dir))) return nullptr;
  return std::make_unique<engine::Prefs>(store_file(data_dir));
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
    std::filesystem::create_directories(data_dir);
    engine::Prefs prefs(store_file(data_dir));
    prefs.set_int(key, value);
    prefs.flush();
    return 0;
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
