#include "app/replay/kept_recording.h"

#include <fmt/format.h>
#include <unistd.h>

#include <random>
#include <regex>
#include <system_error>

#include "app/temp_dir.h"
#include "engine/core/log.h"

namespace app::replay {
namespace {

namespace fs = std::filesystem;

constexpr const char* kPrefix = "pillion-";
constexpr const char* kMark = "-auto-";  // only automatic recordings carry it

bool is_automatic_recording(const std::string& name) {
  // Earlier versions named them pillion-autopilot-level2-Ab3dEf.rec and pillion-soak-Ab3dEf.rec.
  static const std::regex earlier(R"(pillion-(autopilot-level[0-9]+|soak)-[A-Za-z0-9]{6}\.rec)");
  if (std::regex_match(name, earlier)) return true;
  if (name.rfind(kPrefix, 0) != 0 || name.find(kMark) == std::string::npos) return false;
  // The file itself, or the temporary file of one that was never finished.
  return name.ends_with(".rec") || name.find(".rec.tmp-") != std::string::npos;
}

}  // namespace

int remove_stale_recordings(const fs::path& folder, std::chrono::seconds age) {
  std::error_code ec;
  const auto cutoff = fs::file_time_type::clock::now() - age;
  int removed = 0;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::directory_entry& e = *it;
    std::error_code fec;
    if (!e.is_regular_file(fec) || !is_automatic_recording(e.path().filename().string()))
      continue;
    auto written = e.last_write_time(fec);
    if (!fec && written < cutoff && fs::remove(e.path(), fec)) ++removed;
  }
  return removed;
}

KeptRecording::KeptRecording(std::optional<fs::path> asked, const std::string& stem) {
  if (asked) {
    file_ = *asked;
    asked_ = true;
    return;
  }
  std::string why;
  std::optional<fs::path> folder = usable_temp_folder(why);
  if (!folder) {
    engine::log::infof("No temporary folder for the run's automatic recording ({}); the run goes "
                       "on without it",
                       why);
    return;
  }
  remove_stale_recordings(*folder);
  // Named by the process and a random number: nothing is made until the recording is put in
  // place whole, so the name must be one no other run picks.
  std::random_device random;
  file_ = *folder / fmt::format("{}{}{}-{:08x}.rec", stem, kMark, ::getpid(), random());
}

std::optional<fs::path> KeptRecording::keep(bool failed, bool written) {
  if (!file_ || !written) return std::nullopt;
  if (asked_ || failed) return file_;
  std::error_code ec;
  fs::remove(*file_, ec);
  return std::nullopt;
}

}  // namespace app::replay
