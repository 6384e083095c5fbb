#pragma once
// `pillion replay FILE [--check]`: plays a recording again, headless, on a fresh data folder,
// and prints how it ended (the store as one JSON line, then the dump, one line per object), or
// with --check compares that with the end the recording kept.
#include <filesystem>
#include <iosfwd>

namespace app::replay {

struct ReplayRun {
  std::filesystem::path file;
  bool check = false;
};

// 0: played (with --check: the same end); 1: --check found a difference (the first is
// printed); 2: the recording cannot be read (damaged, truncated, too large) or the game cannot
// start.
int run_replay(const ReplayRun& run, std::ostream& out, std::ostream& err);

}  // namespace app::replay
