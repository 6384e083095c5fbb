#pragma once
// What the operating system says about this process (Linux /proc): resident memory, open
// files, threads. The soak compares them from play to play.
#include <cstddef>

namespace app::soak {

struct ProcessStats {
  size_t rss_bytes = 0;
  int open_files = 0;  // entries of /proc/self/fd
  int threads = 0;     // entries of /proc/self/task
};

ProcessStats process_stats();

}  // namespace app::soak
