/*
 * Plays the game by looking at which panels are active before each frame and tapping at most one
 * button. before_frame hands control to menu() or level() by the active scene. menu() draws a
 * level and a plan and stores them in play_; level() starts the pilot when it meets a new
 * G_manager, follows the plan, and closes the play through end_play once a result or quit button
 * has been tapped. Both share wait_frames_, the pause after a tap, and one random generator, so
 * the order of draws is part of what a seed reproduces.
 */
#include "app/soak/soak_player.h"

#include <fmt/format.h>

#include <algorithm>

#include "engine/ui/ui_system.h"
#include "game/level/g_manager.h"
#include "game/progress/progress_keys.h"

namespace app::soak {
namespace {

constexpr int kLookAgainFrames = 12;       // a player's pause between two taps (0.2 s)
constexpr double kStuckAfter = 60;         // s past a level's clock with no result
constexpr uint64_t kMenuStuckFrames = 60 * 60;  // a minute in the menu without reaching a level

}  // namespace

const char* plan_name(Plan plan) {
  switch (plan) {
    case Plan::Ride: return "ride";
    case Plan::Quit: return "quit";
    case Plan::RestartThenRide: return "restart";
    case Plan::Idle: return "idle";
  }
  return "?";
}

SoakPlayer::SoakPlayer(EngineHost& host, uint64_t seed) : host_(host), random_(seed) {}

bool SoakPlayer::shown(const std::string& path) const {
  engine::GameObject* o = host_.runtime().find_by_path(path);
  return o && o->active_in_hierarchy();
}

// The pause starts only when a tap was really sent. After a false result nothing has changed, so
// the caller simply tries again on a later frame.
bool SoakPlayer::tap(const std::string& path) {
  engine::Runtime& rt = host_.runtime();
  engine::GameObject* o = rt.find_by_path(path);
  if (!o || !o->active_in_hierarchy()) return false;  // not on the screen (no next level)
  auto* ui = rt.system<engine::UiSystem>();
  auto point = o && ui ? ui->tap_point(*o) : std::nullopt;
  if (!point) return false;
  ui->tap(*point);
  wait_frames_ = kLookAgainFrames;
  return true;
}

// Without this, input set during a ride would stay on behind a panel or into the next play.
void SoakPlayer::release_controls() {
  engine::Input& in = host_.runtime().input();
  in.clear_axis_override("Vertical");
  in.clear_axis_override("Horizontal");
  in.set_button("Jump", false);
}

void SoakPlayer::before_frame() {
  engine::Runtime& rt = host_.runtime();
  // Returning here also holds wait_frames_ and frames_in_menu_ still for as long as the app is
  // paused.
  if (rt.app_paused()) return;  // an ad has the screen; it closes by itself
  if (rt.active_scene() == 1)
    level();
  else
    menu();
}

// shown() tells that a panel is active, not that it is on top, so the order of these checks
// decides which panel is handled when several are active.
void SoakPlayer::menu() {
  // Counted before the early returns, so waiting and loading frames use up the limit too. Only the
  // first reason is kept in stuck_.
  if (++frames_in_menu_ > kMenuStuckFrames && !stuck_)
    stuck_ = fmt::format("the menu did not lead to a level within {} frames", kMenuStuckFrames);
  // After a tap sets 12, the next 11 calls return here and the twelfth goes on.
  if (wait_frames_ > 0 && --wait_frames_ > 0) return;
  const std::string c = "/Canvas/";
  if (shown(c + "Loading")) return;
  if (shown(c + "GiftPanel")) {
    // Set only when the tap went out, because the soak's store check adds 100 cash for a claimed
    // gift.
    if (!gift_claimed_ && tap(c + "GiftPanel/Box/Claim")) gift_claimed_ = true;
    return;  // it goes by itself a second after the claim
  }
  if (shown(c + "QuitDialog")) {
    tap(c + "QuitDialog/No");
    return;
  }
  if (shown(c + "CrossPromotion")) {
    tap(c + "CrossPromotion/Cancel");
    return;
  }
  if (shown(c + "Settings")) {
    tap(c + "Settings/Back");
    return;
  }
  if (shown(c + "LevelSelection")) {
    // One sample per visit: a failed level tap brings us back here on the next frame, and end_play
    // clears the flag for the next visit.
    if (!sampled_) {
      sampled_ = true;
      if (at_level_selection_) at_level_selection_();
    }
    // Any open level; the game opens them one by one.
    const int open = std::clamp(host_.prefs().get_int(game::keys::kLockLevel) + 1, 1,
                                game::keys::kLevelCount);
    // With 3 as the stored level the draw is from 1 to 4; with nothing completed it can only be 1.
    const int level = std::uniform_int_distribution<int>(1, open)(random_);
    if (!tap(fmt::format("{}LevelSelection/Levels/Level{}", c, level))) return;
    PlayResult p;
    p.level = level;
    // 0-69 rides, 70-81 quits, 82-93 restarts and 94-99 idles: 70, 12, 12 and 6 percent.
    const int roll = std::uniform_int_distribution<int>(0, 99)(random_);
    p.plan = roll < 70 ? Plan::Ride : roll < 82 ? Plan::Quit : roll < 94 ? Plan::RestartThenRide
                                                                         : Plan::Idle;
    play_ = p;
    // Drawn for every plan, even those that never pause, so the number of draws does not depend on
    // the plan.
    pause_after_ = std::uniform_real_distribution<double>(1.0, 6.0)(random_);
    restarted_ = false;
    return;
  }
  if (shown(c + "VehiclePanel")) {
    tap(c + "VehiclePanel/Select");
    return;
  }
  if (shown(c + "MainMenu")) tap(c + "MainMenu/Play");
}

// Runs again after a restart, giving the new attempt a fresh pilot and a fresh time limit, while
// play_, pause_after_ and restarted_ carry over.
void SoakPlayer::begin_play() {
  engine::Runtime& rt = host_.runtime();
  level_instance_ = engine::Ref<game::G_manager>(game::G_manager::Instance());
  pilot_.emplace(rt, autopilot::Settings{});
  play_started_ = rt.time().time;
  release_controls();
}

void SoakPlayer::end_play(bool completed, bool failed, bool quit) {
  if (play_) {
    play_->completed = completed;
    play_->failed = failed;
    play_->quit = quit;
    // Stored before the callback, which can therefore take results().size() as the number of this
    // play.
    results_.push_back(*play_);
    if (at_play_end_) at_play_end_(results_.back());
  }
  play_.reset();
  pilot_.reset();
  release_controls();
  sampled_ = false;
  frames_in_menu_ = 0;
}

void SoakPlayer::level() {
  engine::Runtime& rt = host_.runtime();
  game::G_manager* gm = game::G_manager::Instance();
  if (!gm) return;
  // end_play has emptied play_, so nothing more is tapped here; these frames and the following
  // menu frames count towards the same limit.
  if (!play_) {  // leaving for the menu after a result
    if (++frames_in_menu_ > kMenuStuckFrames && !stuck_)
      stuck_ = fmt::format("the level did not lead back to the menu within {} frames",
                           kMenuStuckFrames);
    return;
  }
  if (level_instance_.get() != gm) begin_play();  // the level is loaded (again, after a restart)
  // Levels count from 1 but time_limit takes an index from 0. With the fallback of 120 s, a play
  // is stuck after 180 s.
  const float limit = game::G_manager::time_limit(play_->level - 1).value_or(120.0f);
  if (rt.time().time - play_started_ > limit + kStuckAfter && !stuck_)
    stuck_ = fmt::format("level {} ({} plan) shows no result {:.0f} s after its start", play_->level,
                         plan_name(play_->plan), rt.time().time - play_started_);

  // Counted down once per frame ahead of the panel checks. Unlike in menu(), waiting does not end
  // the call, so controls are still released and the ride goes on.
  const bool waiting = wait_frames_ > 0 && --wait_frames_ > 0;
  const std::string c = "/Canvas/";
  if (shown(c + "RateUsPanel")) {
    release_controls();
    if (!waiting) tap(c + "RateUsPanel/NotNow");
    return;
  }
  if (shown(c + "CompletePanel")) {
    release_controls();
    // Leaving before the coin is drawn keeps the draws to frames on which a tap may follow.
    if (waiting) return;
    // The last level has no next button.
    const bool next = std::uniform_int_distribution<int>(0, 1)(random_) == 1 &&
                      shown(c + "CompletePanel/Next");
    if (tap(c + (next ? "CompletePanel/Next" : "CompletePanel/MainMenu")))
      end_play(true, false, false);
    return;
  }
  if (shown(c + "FailedPanel")) {
    release_controls();
    if (!waiting && tap(c + "FailedPanel/MainMenu")) end_play(false, true, false);
    return;
  }
  if (shown(c + "PausePanel")) {
    release_controls();
    if (waiting) return;
    if (play_->plan == Plan::Quit) {
      if (tap(c + "PausePanel/MainMenu")) end_play(false, false, true);
    } else if (play_->plan == Plan::RestartThenRide && !restarted_) {
      // From here on the plan behaves like a plain ride: pausing below stays false, and a pause
      // panel is answered with Resume.
      if (tap(c + "PausePanel/Restart")) restarted_ = true;
    } else {
      tap(c + "PausePanel/Resume");
    }
    return;
  }
  if (!pilot_) return;
  const bool pausing = (play_->plan == Plan::Quit ||
                        (play_->plan == Plan::RestartThenRide && !restarted_)) &&
                       pilot_->play_time() >= pause_after_;
  if (pausing) {
    release_controls();
    if (!waiting) tap(c + "GamePlay/PauseButton");
    return;
  }
  // The pilot is never called, so this play normally ends through the failed panel, or as stuck if
  // no result comes.
  if (play_->plan == Plan::Idle) {
    release_controls();
    return;
  }
  pilot_->before_frame();
}

}  // namespace app::soak
