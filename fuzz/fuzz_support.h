#pragma once
// Shared by the fuzz targets: a quiet log, and a scratch folder of the process's own for
// readers that take a file rather than bytes.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/log.h"

namespace fuzz {

// Millions of refusals would flood standard error; a configured log keeps no lines in memory
// unless asked (`keep_lines`), so nothing piles up there either.
inline void quiet_log() {
  engine::log::Options options;
  options.to_stderr = false;
  engine::log::configure(options);
}

// $PILLION_FUZZ_SCRATCH (run_fuzz.sh gives each ctest its own, always the same, so file
// names do not change the code paths from run to run), else a folder under the temporary
// folder named after the process. Made once, removed at exit.
inline const std::filesystem::path& scratch_dir() {
  static const std::filesystem::path dir = [] {
    const char* given = std::getenv("PILLION_FUZZ_SCRATCH");
    auto d = given && *given ? std::filesystem::path(given)
                             : std::filesystem::temp_directory_path() /
                                   ("pillion-fuzz-" + std::to_string(::getpid()));
    std::filesystem::create_directories(d);
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(scratch_dir(), ec);
    });
    return d;
  }();
  return dir;
}

inline void write_file(const std::filesystem::path& file, const uint8_t* data, size_t size) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

}  // namespace fuzz
