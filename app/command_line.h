#pragma once
// The pillion command line, parsed into what to run. Parsing opens nothing and touches no
// folder, so it can be tested (and fuzzed) on its own; main() carries the command out.
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>

#include "kits/ads_sdk/settings.h"

namespace app {

enum class Command {
  Play, Scenario, Autopilot, Replay, Soak, Editor, PrefsGet, PrefsSet, PrefsList, Types
};

struct CommandLine {
  Command command = Command::Play;
  std::string data_dir;  // empty: the default for the command
  bool headless = false;
  std::optional<int> level;     // play: the level to start in
  ads_sdk::AdSettings ads;      // play: the ad networks' behaviour
  std::string scenario_file;    // scenario: FILE or -
  int autopilot_level = 0;      // autopilot
  float autopilot_speed = 40.0f;
  bool autopilot_follow_guide = false;  // drive by the HUD's route guide alone
  std::optional<std::string> record;  // play, scenario, autopilot, soak: --record REC
  std::string replay_file;      // replay
  bool replay_check = false;
  int soak_plays = 1000;        // soak
  uint64_t soak_seed = 1;
  int soak_warmup = -1;         // -1: the soak's default
  bool soak_verbose = false;
  std::string editor_scene;     // editor
  std::string key;              // prefs get/set
  int32_t value = 0;            // prefs set
};

struct ParsedCommandLine {
  CommandLine line;
  // Set when the program should end at once with this status: help was asked for (printed to
  // `out`), or an argument was bad (the reason and the usage were printed to `err`, status 2).
  std::optional<int> exit_status;
};

ParsedCommandLine parse_command_line(int argc, const char* const* argv, std::ostream& out,
                                     std::ostream& err);

}  // namespace app
