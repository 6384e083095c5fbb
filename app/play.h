#pragma once
// `pillion` and `pillion --level N`: the game in a window.
#include <filesystem>
#include <optional>

namespace app {

struct PlayOptions {
  std::filesystem::path data_dir;
  bool headless = false;
  std::optional<int> level;  // 1...10: straight into that level, as the menu would start it
};

int play(const PlayOptions& options);

}  // namespace app
