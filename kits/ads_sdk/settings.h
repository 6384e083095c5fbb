#pragma once
// How the two simulated ad networks behave: whether their loads fill, how long a load takes,
// how long a shown full-screen ad stays on screen. Set from the command line
// (`--ads primary=fill,video=nofill,latency=0.5,duration=2`) and by scenario scripts.
#include <stdexcept>
#include <string>
#include <string_view>

namespace ads_sdk {

struct NetworkSettings {
  bool fill = true;            // loads succeed; false: they fail with no fill
  double init_delay = 0;       // seconds from initialise to its completion
  double latency = 0.5;        // seconds from a load request to its outcome
  double show_duration = 1.0;  // seconds a full-screen ad stays on screen unless closed
};

struct AdSettings {
  NetworkSettings primary;
  NetworkSettings video;
};

struct AdSettingsError : std::invalid_argument {
  using std::invalid_argument::invalid_argument;
};

// Applies a comma-separated list of KEY=VALUE to `base`: primary=fill|nofill,
// video=fill|nofill, latency=SECONDS and duration=SECONDS (both networks; 0...3600).
// Throws AdSettingsError naming the item that is wrong.
AdSettings parse_ad_settings(std::string_view text, AdSettings base = {});

// The help text of the --ads option.
extern const char* const kAdSettingsHelp;

}  // namespace ads_sdk
