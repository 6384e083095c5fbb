#pragma once
// `pillion scenario FILE [--data-dir DIR]`: reads, checks and runs one script.
#include <cstddef>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>

namespace app::scenario {

struct ScenarioRun {
  std::string file;                               // "-" reads standard input
  std::optional<std::filesystem::path> data_dir;  // none: a fresh temporary folder
  std::filesystem::path assets_dir;               // empty: the default assets
  bool log_to_stderr = true;
  // Writes the run's recording here (app/replay). Scripts that change the game directly
  // (set-field, place, call) cannot be recorded and are refused.
  std::optional<std::filesystem::path> record;
};

// Scripts larger than this are refused.
constexpr size_t kMaxScriptBytes = 16u << 20;
// A script with more bad lines than this reports these and the count of the rest.
constexpr size_t kMaxReportedErrors = 20;

// 0: every expectation held; 1: some failed (or the game stopped); 2: the script cannot run
// (it cannot be read or is too large, a bad line, a data folder that cannot be used or that
// another copy of the game is using).
int run_scenario_file(const ScenarioRun& run, std::istream& in, std::ostream& out,
                      std::ostream& err);
// The same for a script given as text (tests).
int run_scenario_text(const std::string& text, const std::string& label, const ScenarioRun& run,
                      std::ostream& out, std::ostream& err);

}  // namespace app::scenario
