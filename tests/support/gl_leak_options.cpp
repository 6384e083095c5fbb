// Linked into test programs that open a GL context. Mesa's drivers keep allocations when they
// are unloaded, and LeakSanitizer reports them from modules already closed, with no frames to
// suppress by name; sanitizer builds of these programs check memory errors but not leaks.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }
