#pragma once
// The soak's player: before each frame it looks at what the screen shows and taps the button a
// player would, through the UI (as a finger would, so whatever covers a button takes the tap),
// and in a level lets the autopilot drive. Each play follows a plan drawn from the seed.
#include <cstdint>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "app/autopilot/autopilot.h"
#include "app/engine_host.h"
#include "game/level/g_manager.h"

namespace app::soak {

enum class Plan {
  Ride,             // the autopilot rides to the end
  Quit,             // rides a little, pauses, and goes to the main menu
  RestartThenRide,  // rides a little, pauses, restarts, then rides to the end
  Idle,             // leaves the bike standing until the level fails
};
const char* plan_name(Plan plan);

struct PlayResult {
  int level = 0;
  Plan plan = Plan::Ride;
  bool completed = false;
  bool failed = false;
  bool quit = false;
};

class SoakPlayer {
 public:
  SoakPlayer(EngineHost& host, uint64_t seed);
  // Looks at the screen and sets the coming frame's taps and input.
  void before_frame();
  // Called each time the level selection is reached, before a level is chosen.
  void on_level_selection(std::function<void()> fn) { at_level_selection_ = std::move(fn); }
  // Called as each play ends.
  void on_play_end(std::function<void(const PlayResult&)> fn) { at_play_end_ = std::move(fn); }
  const std::vector<PlayResult>& results() const { return results_; }
  bool gift_claimed() const { return gift_claimed_; }
  // A play that ran past its level's clock with no result, or a menu that never led to a
  // level; set with the reason.
  const std::optional<std::string>& stuck() const { return stuck_; }

 private:
  bool shown(const std::string& path) const;
  bool tap(const std::string& path);
  void menu();
  void level();
  void begin_play();
  void end_play(bool completed, bool failed, bool quit);
  void release_controls();

  EngineHost& host_;
  std::mt19937_64 random_;
  std::function<void()> at_level_selection_;
  std::function<void(const PlayResult&)> at_play_end_;
  std::vector<PlayResult> results_;
  std::optional<std::string> stuck_;
  int wait_frames_ = 0;  // after a tap, the player looks again this many frames later
  bool gift_claimed_ = false;
  bool sampled_ = false;  // at this visit of the level selection
  uint64_t frames_in_menu_ = 0;

  // The play under way.
  std::optional<PlayResult> play_;
  // The level loaded now (a weak reference: a reloaded level may reuse the old one's memory).
  engine::Ref<game::G_manager> level_instance_;
  std::optional<autopilot::Pilot> pilot_;
  double pause_after_ = 0;  // Quit and RestartThenRide: seconds of riding before the pause
  bool restarted_ = false;
  double play_started_ = 0;
};

}  // namespace app::soak
