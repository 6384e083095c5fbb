#pragma once
// The runs the start-up benchmark times, each in a fresh process of its own (the benchmark
// starts itself again with `--child RUN DATA_DIR`). A run writes its figures as "name value"
// lines to standard output; times are in milliseconds, memory in megabytes.
//
//   headless-start  the game without a window up to the end of the first menu frame
//   window-start    the game window up to the first menu frame shown
//   window-load     the game window: the menu plays, a level button is pressed, the level
//                   loads in the background and plays on; the longest frames of each part
//   headless-level  the level played headless for 20 s by the autopilot: peak memory
//   window-level    the same in the game window
#include <ostream>
#include <string>

namespace startup_bench {

// The monotonic clock in nanoseconds (the same clock in every process).
long long monotonic_ns();

// Runs `run` on `data_dir`; returns the exit status.
int run_child(const std::string& run, const std::string& data_dir, std::ostream& out);

}  // namespace startup_bench
