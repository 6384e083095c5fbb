// Linked into test programs that open a GL context. Mesa's drivers keep allocations when they
// are unloaded, and LeakSanitizer reports them from modules already closed, with no frames to
// suppress by name. `make test-asan` preloads keep_libraries_loaded.so, which keeps the drivers
// loaded, so leaks are checked there, on the offscreen (EGL) contexts. In the window tests run
// under Xvfb (PILLION_REQUIRE_DISPLAY) the X client libraries' threads still run at exit, and
// LeakSanitizer's stop-the-world was seen to crash on them about once in eight runs; those
// programs, and any run without the preload, check memory errors but not leaks.
#include <cstdlib>
#include <cstring>

extern "C" const char* __asan_default_options() {
  const char* preload = std::getenv("LD_PRELOAD");
  bool kept_loaded = preload && std::strstr(preload, "keep_libraries_loaded");
  bool on_x_server = std::getenv("PILLION_REQUIRE_DISPLAY") != nullptr;
  return kept_loaded && !on_x_server ? "" : "detect_leaks=0";
}
