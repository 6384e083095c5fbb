/*
 * Settles where a run records when it is constructed, and whether that file stays when keep() is
 * told how the run ended.
 */
#include "app/replay/kept_recording.h"

#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace app::replay {

KeptRecording::KeptRecording(std::optional<std::filesystem::path> asked, const std::string& stem) {
  if (asked) {
    file_ = *asked;
    asked_ = true;
    return;
  }
  std::string pattern =
      (std::filesystem::temp_directory_path() / (stem + "-XXXXXX.rec")).string();
  // Fills in the X's inside `pattern` and creates the file, so two runs cannot get the same name.
  // The 4 is the length of ".rec", which stays as it is.
  int fd = mkstemps(pattern.data(), 4);
  if (fd < 0)
    throw std::runtime_error(std::string("cannot make a file for the run's recording: ") +
                             std::strerror(errno));
  ::close(fd);
  file_ = pattern;
}

std::optional<std::filesystem::path> KeptRecording::keep(bool failed) {
  if (asked_ || failed) return file_;
  std::error_code ec;
  // With `ec` given, a file that cannot be removed does not turn a good run into an error.
  std::filesystem::remove(file_, ec);
  return std::nullopt;
}

}  // namespace app::replay
