#pragma once
// What the operating system says about this process (Linux /proc): resident memory, open
// files, threads; and what malloc says it has handed out, which tells growth in use from memory
// the allocator holds. The soak compares them from play to play.
#include <cstddef>

namespace app::soak {

struct ProcessStats {
  size_t rss_bytes = 0;
  size_t heap_in_use = 0;  // malloc's bytes handed out and not freed (mallinfo2: uordblks + hblkhd)
  int open_files = 0;      // entries of /proc/self/fd
  int threads = 0;         // entries of /proc/self/task
};

ProcessStats process_stats();

// Gives freed memory back to the system (malloc_trim), so a sample shows the memory in use.
void return_free_memory();

}  // namespace app::soak
