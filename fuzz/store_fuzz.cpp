// The saved progress store: the bytes are the database file prefs.db as found in the data
// folder. It is opened the way the prefs tool looks (read-only) and the way the game does
// (read-write: a damaged file is moved aside and play starts empty), then read and written.
// Every refusal is a std::runtime_error; anything else is a fault.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <stdexcept>

#include "engine/core/prefs.h"
#include "fuzz/fuzz_support.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::quiet_log();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fs::path dir = fuzz::scratch_dir() / "store";
  std::error_code ec;
  fs::remove_all(dir, ec);
  fs::create_directories(dir);
  const fs::path file = dir / "prefs.db";
  fuzz::write_file(file, data, size);

  try {
    engine::Prefs looking(file, engine::Prefs::Access::ReadOnly);
    for (const auto& [key, value] : looking.entries()) (void)looking.get_int(key);
  } catch (const std::runtime_error&) {
  }
  try {
    engine::Prefs store(file);
    for (const auto& [key, value] : store.entries()) store.set_int(key, value + 1);
    store.set_int("totalScore", 7);
    store.commit_frame();
    (void)store.flush();
    (void)store.get_int("totalScore");
  } catch (const std::runtime_error&) {
  }
  return 0;
}
