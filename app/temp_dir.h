#pragma once
// A fresh folder for a run that was given no data folder (scenario and autopilot runs), removed
// when the run ends, so such runs never touch the player's saved progress.
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>

namespace app {

// The system's temporary folder ($TMPDIR), or /tmp when $TMPDIR names none that can be
// written; nothing (with the reason in `why`) when neither can.
inline std::optional<std::filesystem::path> usable_temp_folder(std::string& why) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::path dir = fs::temp_directory_path(ec);
  if (!ec && ::access(dir.c_str(), W_OK | X_OK) == 0) return dir;
  const std::string cause = ec ? ec.message() : std::strerror(errno);
  const char* tmpdir = std::getenv("TMPDIR");
  why = (tmpdir ? std::string("TMPDIR=") + tmpdir : dir.string()) + ": " + cause;
  if (::access("/tmp", W_OK | X_OK) == 0) return fs::path("/tmp");
  why += std::string("; /tmp: ") + std::strerror(errno);
  return std::nullopt;
}

class TempDir {
 public:
  explicit TempDir(const char* prefix = "pillion-run") {
    std::string why;
    std::optional<std::filesystem::path> parent = usable_temp_folder(why);
    if (!parent) throw std::runtime_error("no temporary folder can be written: " + why);
    std::string pattern = (*parent / (std::string(prefix) + "-XXXXXX")).string();
    if (!mkdtemp(pattern.data()))
      throw std::runtime_error(std::string("cannot make a temporary folder: ") +
                               std::strerror(errno));
    path_ = pattern;
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace app
