#pragma once
// Where a run writes its recording: the file the command line asked for (kept whatever
// happens), or else a fresh file in the system's temporary folder, kept only when the run
// fails, so a failing autopilot or soak run can always be replayed.
#include <filesystem>
#include <optional>
#include <string>

namespace app::replay {

class KeptRecording {
 public:
  // Throws std::runtime_error when no temporary file can be made.
  KeptRecording(std::optional<std::filesystem::path> asked, const std::string& stem);
  const std::filesystem::path& file() const { return file_; }
  // Where the recording stays, or nothing when it was an unasked one and the run went well
  // (then it is removed).
  std::optional<std::filesystem::path> keep(bool failed);

 private:
  std::filesystem::path file_;
  bool asked_ = false;
};

}  // namespace app::replay
