// Linked into test programs that open a GL context. Mesa's drivers keep allocations when they
// are unloaded, and LeakSanitizer reports them from modules already closed, with no frames to
// suppress by name. `make test-asan` preloads keep_libraries_loaded.so, which keeps the drivers
// loaded, so leaks are checked there; run any other way, these programs check memory errors
// but not leaks.
#include <cstdlib>
#include <cstring>

extern "C" const char* __asan_default_options() {
  const char* preload = std::getenv("LD_PRELOAD");
  return preload && std::strstr(preload, "keep_libraries_loaded") ? "" : "detect_leaks=0";
}
