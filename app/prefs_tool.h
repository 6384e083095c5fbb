#pragma once
// `pillion prefs get KEY | set KEY INT | list`: the saved progress store of a data folder, for
// players and developers who want to look at or repair their progress.
#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>

namespace app {

// Prints the value; 1 (and a note on err) when the key is not set.
int prefs_get(const std::filesystem::path& data_dir, const std::string& key, std::ostream& out,
              std::ostream& err);
// 1 with the reason when the value was not written; 2 while the game runs on the folder.
int prefs_set(const std::filesystem::path& data_dir, const std::string& key, int32_t value,
              std::ostream& out, std::ostream& err);
// One "KEY = VALUE" line per key, sorted by key.
int prefs_list(const std::filesystem::path& data_dir, std::ostream& out, std::ostream& err);

}  // namespace app
