#pragma once
// `pillion soak --plays N --seed S`: one game, run headless for N plays as a player would play
// them, watched for leaks.
//
// One EngineHost for the whole run, starting on a fresh store. A player made of a few rules
// looks at the screen before each frame and taps buttons through the UI: the gift panel's
// claim, the main menu's play, the garage's select, a level button chosen at random among the
// open levels, and in the level the result panels' next or main-menu buttons, the rate
// prompt's "not now", the pause panel's buttons. Each play follows one of a few plans, drawn
// from the seed: the autopilot rides the level to its end; or it quits from the pause panel;
// or it restarts from the pause panel and then rides; or it leaves the bike standing until the
// level fails. The simulated ads run on the frame clock, so every interstitial takes the screen
// as on a phone.
//
// At each return to the level selection it samples the heap in use (malloc's count) and the
// resident memory (after handing freed memory back to the system), the live objects and
// components, the routines and timed calls, the textures and sounds the assets hold, the open
// files (/proc/self/fd) and the threads (/proc/self/task). The baseline is the first sample
// after the warm-up at which every level the run plays has been played once. The verdict comes
// from what the game owns: objects, components, routines, timed calls, textures, sounds, files
// and threads must be back to the baseline's counts at every later sample, and the heap in use
// at the end within a few KiB of it (medians of a stretch of samples); the resident memory,
// which the machine's load moves, is reported and fails only a gross growth (25 %). The store
// must hold what the plays imply (cash, completed levels, the open levels).
//
// Given a data folder, the soak refuses one whose store holds progress, naming it: it starts
// from a fresh install and would wipe the player's saves.
// The run is recorded; a failing soak keeps its recording so it can be replayed.
#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>

namespace app::soak {

struct Options {
  int plays = 1000;
  uint64_t seed = 1;
  // Plays before the baseline sample, fewer than the plays; -1: a tenth of the plays, at least
  // 12, at most the plays less one.
  int warmup = -1;
  std::optional<std::filesystem::path> data_dir;  // none: a fresh temporary folder
  std::optional<std::filesystem::path> record;    // none: kept only when the soak fails
  bool verbose = false;                           // a line for every play
};

// 0: every check held; 1: a check failed (each failure is printed, the recording kept);
// 2: the game could not start.
int run(const Options& options, std::ostream& out, std::ostream& err);

}  // namespace app::soak
