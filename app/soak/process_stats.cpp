#include "app/soak/process_stats.h"

#include <malloc.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace app::soak {
namespace {

int entries(const char* folder) {
  std::error_code ec;
  int n = 0;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    ++n;
  return n;
}

}  // namespace

ProcessStats process_stats() {
  ProcessStats s;
  // statm: total and resident size in pages.
  std::ifstream statm("/proc/self/statm");
  size_t total = 0, resident = 0;
  if (statm >> total >> resident) s.rss_bytes = resident * static_cast<size_t>(sysconf(_SC_PAGESIZE));
  statm.close();
  const struct mallinfo2 mi = mallinfo2();
  s.heap_in_use = mi.uordblks + mi.hblkhd;
  // The iterator's own handle on the folder counts once in every sample alike.
  s.open_files = entries("/proc/self/fd");
  s.threads = entries("/proc/self/task");
  return s;
}

void return_free_memory() { malloc_trim(0); }

}  // namespace app::soak
