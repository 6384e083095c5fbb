/* Preloaded into the AddressSanitizer test runs (make test-asan): libraries are never
 * unloaded. Mesa's GL drivers are closed when the last GL context goes, and what they still
 * held then is reported by LeakSanitizer as leaked from "<unknown module>", with no frame left
 * to suppress it by. Kept loaded, their memory stays reachable from their own globals, and
 * anything they really leak is reported under their names (tools/lsan.supp). */
int dlclose(void* handle) {
  (void)handle;
  return 0;
}
