// The browser's form of the process figures (the web build compiles this file in place of
// process_stats.cpp): there is no /proc, and emscripten's malloc has mallinfo, not mallinfo2,
// and no malloc_trim.
// The memory is the wasm heap; files and threads are not counted (left 0 in every sample, so
// the soak's comparisons hold).
#include <emscripten/heap.h>
#include <malloc.h>

#include "app/soak/process_stats.h"

namespace app::soak {

ProcessStats process_stats() {
  ProcessStats s;
  s.rss_bytes = emscripten_get_heap_size();
  const struct mallinfo mi = mallinfo();
  s.heap_in_use = static_cast<size_t>(mi.uordblks) + static_cast<size_t>(mi.hblkhd);
  return s;
}

// emscripten's malloc keeps what it has; there is nothing to give back to.
void return_free_memory() {}

}  // namespace app::soak
