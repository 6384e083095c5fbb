#pragma once
// Where a run writes its recording: the file the command line asked for (kept whatever
// happens), or else a fresh file in the system's temporary folder, kept only when the run
// fails, so a failing autopilot or soak run can always be replayed. Such automatic recordings
// left by runs that were killed are removed a day later, by the next run that makes one.
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

namespace app::replay {

class KeptRecording {
 public:
  // With no usable temporary folder there is no automatic recording (file() is empty), which
  // is logged; the run goes on without one.
  KeptRecording(std::optional<std::filesystem::path> asked, const std::string& stem);
  const std::optional<std::filesystem::path>& file() const { return file_; }
  bool asked() const { return asked_; }
  // Where the recording stays, or nothing when it was an automatic one and the run went well
  // (then it is removed) or when it was not written.
  std::optional<std::filesystem::path> keep(bool failed, bool written);

 private:
  std::optional<std::filesystem::path> file_;
  bool asked_ = false;
};

// Removes automatic recordings (and their unfinished temporary files) older than `age` from
// `folder`; returns how many went.
int remove_stale_recordings(const std::filesystem::path& folder,
                            std::chrono::seconds age = std::chrono::hours(24));

}  // namespace app::replay
