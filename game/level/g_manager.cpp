/*
 * Runs one play of a level, from choosing the vehicle and time limit to the result panels and the
 * buttons that leave them. Other components ask for an ending by raising isComplete or
 * isLevelFailed; update sees the flag, stops the clock and sets delayed calls that show the
 * result. Because update asks again on every frame, one-time flags armed in start let each ending
 * take effect once. The buttons then load scene 1 to play again or scene 0 for the menu.
 */
#include "game/level/g_manager.h"

#include <fmt/format.h>

#include <array>
#include <cmath>

#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/core/prefs.h"
#include "engine/core/runtime.h"
#include "engine/core/time.h"
#include "engine/physics/collider.h"
#include "engine/ui/ui.h"
#include "game/ads/ad_manager.h"
#include "game/level/kit_access.h"
#include "game/menu/menumanager.h"
#include "game/progress/game_links.h"
#include "game/progress/progress_keys.h"
#include "game/progress/promo_handlers.h"

namespace game {

engine::Ref<G_manager> G_manager::instance;
engine::Ref<engine::GameObject> G_manager::car;
// Not reset in start, so it counts completions across scene loads for as long as the program runs.
int G_manager::levelcount = 0;

namespace {
constexpr int kReward = 200;
// Nearly stopped, not fully: 10 s of real time pass as 1 ms of game time.
constexpr float kPausedTimeScale = 0.0001f;

// Accepts null, so a scene may leave a panel or text unassigned; set_text below does the same.
void set_active(engine::GameObject* obj, bool on) {
  if (obj) obj->set_active(on);
}
void set_text(engine::Text* text, std::string value) {
  if (text) text->set_text(std::move(value));
}
}  // namespace

std::vector<float> G_manager::time_limits() {
  // The one level time table: `pillion types` lists it (G_manager.time_limits), and the level
  // generator and its route check (tools/) read it from there.
  return {90, 90, 60, 120, 120, 120, 120, 100, 90, 90};
}

// The table is built once, on the first call. Index 2 gives 60 s, while a negative index or one
// past the last entry gives no limit.
std::optional<float> G_manager::time_limit(int layout_index) {
  static const std::vector<float> limits = time_limits();
  if (layout_index < 0 || layout_index >= static_cast<int>(limits.size())) return std::nullopt;
  return limits[static_cast<size_t>(layout_index)];
}

namespace {
// "{0:00}" of one part: at least two digits, a minus sign in front of them ("-01", not "-1").
std::string two_digits(int v) {
  // Widened before the sign is changed, because negating the lowest int would overflow.
  return v < 0 ? fmt::format("-{:02}", -static_cast<long long>(v)) : fmt::format("{:02}", v);
}
}  // namespace

// Division and remainder both round toward zero: 75 gives "01:15" and -1 gives "00:-01".
std::string G_manager::clock_text(int seconds) {
  return two_digits(seconds / 60) + ":" + two_digits(seconds % 60);
}

void G_manager::awake() {
  instance = this;
}

void G_manager::on_destroy() {
  // A controller created later may already have taken the static, and its entry must not be
  // cleared by the old one.
  if (instance.get() == this) instance = nullptr;
}

void G_manager::start() {
  isadshow = true;
  islevelfailed_OneTimeCheck = true;
  isgame = true;
  isAnimation = false;
  isDropOnce = false;
  isDropAnim = false;
  iscallonce = true;

  engine::Prefs& prefs = engine::prefs();
  prefs.set_int(keys::kScore, 0);

  int rider = prefs.get_int(keys::kSelected);
  // The index is checked against both the number of characters and the textures actually assigned;
  // outside either, the material keeps its texture.
  if (rider >= 0 && rider < keys::kCharacterCount && ChangeMaterialTexture &&
      rider < static_cast<int>(TexToChange.size()))
    ChangeMaterialTexture->main_texture = TexToChange[static_cast<size_t>(rider)];

  // Both arrays follow the saved vehicle number, which counts from 0: number 2 switches on bike3
  // and control3.
  const std::array<engine::GameObject*, 4> bikes = {bike1, bike2, bike3, bike4};
  const std::array<engine::GameObject*, 4> controls = {control1, control2, control3, control4};
  int vehicle = prefs.get_int(keys::kSelectedVehicle);
  // The static outlives the scene, so it is cleared first. An invalid number then means no vehicle
  // rather than the one from the last play.
  car = nullptr;
  if (vehicle >= 0 && vehicle < keys::kVehicleCount) {
    set_active(bikes[static_cast<size_t>(vehicle)], true);
    set_active(controls[static_cast<size_t>(vehicle)], true);
    car = bikes[static_cast<size_t>(vehicle)];
  }

  kit::enable_current_bike_camera();

  // In both settings 1 means off and 0 means on; any other value leaves the state as it was.
  int music = prefs.get_int(keys::kMusic);
  if (music == 1) engine::AudioListener::set_pause(true);
  if (music == 0) engine::AudioListener::set_pause(false);
  int sound = prefs.get_int(keys::kSound);
  if (gameMusic && sound == 1) gameMusic->set_enabled(false);
  if (gameMusic && sound == 0) gameMusic->set_enabled(true);

  // The first active entry in levels decides, and its position is the index into the time table.
  // If none is active or the table has no entry for it, set_time keeps the value set on the
  // component.
  std::optional<float> limit;
  for (size_t i = 0; i < levels.size() && !limit; ++i)
    if (levels[i] && levels[i]->active_in_hierarchy()) limit = time_limit(static_cast<int>(i));
  if (limit) set_time = *limit;
  // The full limit is kept, because set_time counts down and the finishing time is worked out from
  // the difference.
  leveltime = set_time;

  invoke_repeating("TimeFunction", 0, 1);
}

// Called once a second, and idle while isgame is false, which is how a pause or an ending holds
// the clock. It shows the time before subtracting, so a 90 s level opens with "01:30" and not
// "01:29".
void G_manager::TimeFunction() {
  if (!isgame) return;
  int t = static_cast<int>(set_time);  // truncation toward zero
  minute = t / 60;
  sec = t % 60;
  set_text(timer, clock_text(t));
  set_time -= 1;
}

void G_manager::update() {
  // A finish that is already raised wins over the clock running out, but not over a failure raised
  // through isLevelFailed.
  if (set_time <= 0 && !isComplete) LevelFailed();
  if (isComplete) Levelcomplete();
  if (isLevelFailed) LevelFailed();
}

// Update can call this on every frame once time is up, so the one-time flag lets only the first
// call through. The panel follows a second later, in destroyvehicle.
void G_manager::LevelFailed() {
  if (!islevelfailed_OneTimeCheck) return;
  set_bike_camera_enabled(false);
  isgame = false;
  islevel_failed = true;
  isLevelFailed = false;
  // Shared with levelcompleted, so a level asks for one interstitial at its end even if a failure
  // follows a finish.
  if (isadshow) {
    request_interstitial_vidnet_first();
    isadshow = false;
  }
  islevelfailed_OneTimeCheck = false;
  invoke("destroyvehicle", 1);
}

// Destroys nothing: it hides the play controls and swaps the panels.
void G_manager::destroyvehicle() {
  set_active(timebar, false);
  set_active(gamePlay, false);
  // A failure after the results (the clock at 0 after a last-second finish, water after the
  // finish line) still ends on the failure panel; it replaces the completion panel and the
  // rate prompt rather than being drawn over them, and neither comes back later.
  set_active(levelcomplete_panel, false);
  set_active(rateuspanel, false);
  cancel_invoke("rateus");
  cancel_invoke("DisappearRateus");
  set_active(levelfailed_panel, true);
}

// Called on every frame until levelcompleted clears isComplete half a second later, so many
// delayed calls are queued. Only the first to reach levelcompleted counts; the flag iscallonce
// turns the rest away.
void G_manager::Levelcomplete() {
  // A failure already handled stands, and a finish reached after it is ignored.
  if (islevel_failed) return;
  completion_started_ = true;
  isgame = false;
  set_bike_camera_enabled(false);
  invoke("StopBike", 0.4);
  invoke("levelcompleted", 0.5);
}

// Freezes all four vehicles without looking up which was chosen, a tenth of a second before the
// results appear.
void G_manager::StopBike() {
  for (engine::GameObject* bike : {bike1, bike2, bike3, bike4})
    if (bike) kit::freeze_body(*bike);
}

void G_manager::levelcompleted() {
  // Without this, each of the queued calls would pay the reward and raise levelcount again.
  if (!iscallonce) return;
  if (isadshow) {
    request_interstitial_vidnet_first();
    isadshow = false;
  }
  L_unlock();
  set_text(levelscore, std::to_string(kReward));
  // With a limit of 90 and 52 left, the time shown is 38 s, "00:38".
  finishtime = leveltime - set_time;
  int t = static_cast<int>(finishtime);
  minute1 = t / 60;
  sec1 = t % 60;
  set_text(besttime, clock_text(t));

  engine::Prefs& prefs = engine::prefs();
  prefs.set_int(keys::kCash, prefs.get_int(keys::kCash) + kReward);

  set_active(timebar, false);
  set_active(gamePlay, false);
  set_active(levelcomplete_panel, true);
  ++levelcount;
  // Stops update from calling Levelcomplete on the following frames.
  isComplete = false;
  iscallonce = false;

  // The rating prompt comes on every second completion (2, 4, 6), unless it has been turned off
  // for good.
  if (levelcount % 2 != 0 || prefs.get_int(keys::kNoDisplay) == 1) return;
  invoke("rateus", 0.5);
  // The results step aside at once and the prompt appears half a second later; Notnow brings them
  // back.
  set_active(levelcomplete_panel, false);
}

// Records the first completion of a level. The marker key guards kLockLevel: replaying level 2
// after finishing level 5 finds its marker set and leaves the stored 5 alone.
void G_manager::L_unlock() {
  engine::Prefs& prefs = engine::prefs();
  int n = prefs.get_int(keys::kLevelLoad);
  if (n == 1) engine::log::info("level1");
  std::string_view marker = keys::level_marker_key(n);
  // An empty key means this level number has no marker, so nothing is stored.
  if (marker.empty() || prefs.has_key(marker)) return;
  prefs.set_int(marker, 1);
  prefs.set_int(keys::kLockLevel, n);
}

void G_manager::rateus() {
  set_active(rateuspanel, true);
}

// The rating page opens on each press, but the answer is stored only on the first. kNoDisplay then
// keeps levelcompleted from prompting again.
void G_manager::RateUs() {
  runtime().open_url(GameLinks::get().rating_page());
  engine::Prefs& prefs = engine::prefs();
  if (prefs.has_key(keys::kRated)) return;
  prefs.set_int(keys::kRated, 1);
  prefs.set_int(keys::kNoDisplay, 1);
  // The prompt closes through Notnow, which also returns the completion panel.
  invoke("DisappearRateus", 1);
}

void G_manager::Notnow() {
  set_active(rateuspanel, false);
  set_active(levelcomplete_panel, true);
}

void G_manager::DisappearRateus() {
  Notnow();
}

// Play is stopped and the pause panel is up before the ad is requested.
void G_manager::Pause() {
  pause_play();
  request_interstitial_primary_first();
}

void G_manager::pause_play() {
  engine::Prefs& prefs = engine::prefs();
  bool both_off = prefs.get_int(keys::kSound) != 0 && prefs.get_int(keys::kMusic) != 0;
  engine::AudioListener::set_volume(both_off ? 1.0f : 0.0f);
  // The clock is held by this flag as well as by the slowed time scale.
  isgame = false;
  engine::Time::set_time_scale(kPausedTimeScale);
  set_active(levelpause_panel, true);
  set_active(timebar, false);
  set_active(gamePlay, false);
}

void G_manager::Resume() {
  engine::Prefs& prefs = engine::prefs();
  bool both_off = prefs.get_int(keys::kSound) != 0 && prefs.get_int(keys::kMusic) != 0;
  // Silent only when both settings are off; with either one on, the volume is full.
  engine::AudioListener::set_volume(both_off ? 0.0f : 1.0f);
  isgame = true;
  engine::Time::set_time_scale(1);
  set_active(levelpause_panel, false);
  set_active(timebar, true);
  set_active(gamePlay, true);
}

void G_manager::hide_result_panels() {
  set_active(levelcomplete_panel, false);
  set_active(levelfailed_panel, false);
  set_active(levelpause_panel, false);
}

void G_manager::play_click() {
  if (buttonClick) buttonClick->play();
}

void G_manager::Restart() {
  play_click();
  // The time scale is global and would carry over into the new scene, so a restart from the pause
  // panel would otherwise run almost frozen.
  engine::Time::set_time_scale(1);
  hide_result_panels();
  runtime().load_scene(1);
  request_interstitial_primary_first();
}

// Restarts as Restart does, but requests no ad and switches the camera back on, since both endings
// turn it off.
void G_manager::GamePlay_Restart() {
  play_click();
  engine::Time::set_time_scale(1);
  set_bike_camera_enabled(true);
  hide_result_panels();
  runtime().load_scene(1);
}

void G_manager::load_menu() {
  set_active(loading_bar, true);
  // A second press while the menu is already loading must not start a second load.
  if (menu_load_ && !menu_load_->is_done()) return;
  menu_load_ = runtime().load_scene_async(0);
}

void G_manager::Mainmenu() {
  play_click();
  // A static, set before the load, so the value is still there when the menu scene replaces this
  // one.
  Menumanager::main = true;
  load_menu();
  request_interstitial_primary_first();
}

void G_manager::Nextclick() {
  play_click();
  engine::Time::set_time_scale(1);
  hide_result_panels();
  Menumanager::next = true;
  load_menu();
  request_interstitial_primary_first();
}

void G_manager::Link1() {
  play_click();
  open_promo_title(runtime(), 1);
}

// Does nothing when no camera is assigned, so the endings also work in a scene without one.
void G_manager::set_bike_camera_enabled(bool on) {
  if (vkit_cam) kit::set_bike_camera_enabled(*vkit_cam, on);
}

// The names passed to invoke, invoke_repeating and cancel_invoke, such as "TimeFunction" and
// "StopBike", match the method names listed here; rename them together.
void G_manager::reflect(engine::TypeBuilder<G_manager>& t) {
  t.field("bike1", &G_manager::bike1)
      .field("bike2", &G_manager::bike2)
      .field("bike3", &G_manager::bike3)
      .field("bike4", &G_manager::bike4)
      .field("control1", &G_manager::control1)
      .field("control2", &G_manager::control2)
      .field("control3", &G_manager::control3)
      .field("control4", &G_manager::control4)
      .field("isAnimation", &G_manager::isAnimation)
      .field("isDropOnce", &G_manager::isDropOnce)
      .field("isDropAnim", &G_manager::isDropAnim)
      .field("isgame", &G_manager::isgame)
      .field("iscallonce", &G_manager::iscallonce)
      .field("isComplete", &G_manager::isComplete)
      .field("isLevelFailed", &G_manager::isLevelFailed)
      .field("islevel_failed", &G_manager::islevel_failed)
      .field("minute", &G_manager::minute)
      .field("sec", &G_manager::sec)
      .field("minute1", &G_manager::minute1)
      .field("sec1", &G_manager::sec1)
      .field("leveltime", &G_manager::leveltime)
      .field("finishtime", &G_manager::finishtime)
      .field("set_time", &G_manager::set_time)
      .field("timer", &G_manager::timer)
      .field("besttime", &G_manager::besttime)
      .field("levelscore", &G_manager::levelscore)
      .field("levelfailed_panel", &G_manager::levelfailed_panel)
      .field("levelpause_panel", &G_manager::levelpause_panel)
      .field("levelcomplete_panel", &G_manager::levelcomplete_panel)
      .field("gamePlay", &G_manager::gamePlay)
      .field("rateuspanel", &G_manager::rateuspanel)
      .field("timebar", &G_manager::timebar)
      .field("levels", &G_manager::levels)
      .field("vkit_cam", &G_manager::vkit_cam)
      .field("loading_bar", &G_manager::loading_bar)
      .field("gameMusic", &G_manager::gameMusic)
      .field("buttonClick", &G_manager::buttonClick)
      .field("ChangeMaterialTexture", &G_manager::ChangeMaterialTexture)
      .field("TexToChange", &G_manager::TexToChange)
      .field("islevelfailed_OneTimeCheck", &G_manager::islevelfailed_OneTimeCheck)
      .field("isadshow", &G_manager::isadshow)
      .field("completion_started_", &G_manager::completion_started_)
      .static_field("instance", &G_manager::instance)
      .static_field("car", &G_manager::car)
      .static_field("levelcount", &G_manager::levelcount)
      .static_constant("time_limits", &G_manager::time_limits)
      .method("TimeFunction", &G_manager::TimeFunction)
      .method("LevelFailed", &G_manager::LevelFailed)
      .method("destroyvehicle", &G_manager::destroyvehicle)
      .method("Levelcomplete", &G_manager::Levelcomplete)
      .method("StopBike", &G_manager::StopBike)
      .method("levelcompleted", &G_manager::levelcompleted)
      .method("L_unlock", &G_manager::L_unlock)
      .method("rateus", &G_manager::rateus)
      .method("RateUs", &G_manager::RateUs)
      .method("Notnow", &G_manager::Notnow)
      .method("DisappearRateus", &G_manager::DisappearRateus)
      .method("Pause", &G_manager::Pause)
      .method("Resume", &G_manager::Resume)
      .method("Restart", &G_manager::Restart)
      .method("GamePlay_Restart", &G_manager::GamePlay_Restart)
      .method("Mainmenu", &G_manager::Mainmenu)
      .method("Nextclick", &G_manager::Nextclick)
      .method("Link1", &G_manager::Link1);
  add_promo_title_handlers(t, kControllerPromoTitles);
}

}  // namespace game
