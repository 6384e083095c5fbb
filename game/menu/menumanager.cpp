/*
 * Runs the menu scene by switching whole panels on and off: each button handler shows the panel it
 * leads to and hides the one it leaves. Start puts the scene in its opening state from the saved
 * keys, and the per-frame check then handles Escape, the two static return flags and the progress
 * or failure of the level load. The level choice, the lock pictures and the gift pass through the
 * preference store, while the running load is held in level_load_. Handlers called by name depend
 * on their entry in reflect.
 */
#include "game/menu/menumanager.h"

#include <algorithm>

#include "engine/audio/audio.h"
#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/core/prefs.h"
#include "engine/core/runtime.h"
#include "engine/core/time.h"
#include "engine/scene/registry.h"
#include "engine/ui/ui.h"
#include "game/ads/ad_manager.h"
#include "game/menu/menu_util.h"
#include "game/menu/play_sound.h"
#include "game/menu/unsaved_progress_notice.h"
#include "game/progress/progress_keys.h"
#include "game/progress/promo_handlers.h"

namespace game {

using menu_detail::show;

bool Menumanager::next = false;
bool Menumanager::main = false;

namespace {
constexpr int kLockPictures = 9;  // levels 2 to 10; level 1 is always open
constexpr int kLevels = 10;
// The same scene is loaded for all ten levels; the level number travels separately, in the
// kLevelLoad key.
constexpr int kLevelScene = 1;
}  // namespace

// Arms both return handlers before the first update can look at the static flags. The first-time
// key is tested for presence, not value, so setup runs once per store and later launches restore
// the saved switches instead.
void Menumanager::start() {
  isnext = true;
  ismenu = true;
  engine::Prefs& prefs = engine::prefs();
  if (prefs.get_int(keys::kClaimCar) == 1) show(Claim_panel, false);
  engine::AudioListener::set_pause(false);
  if (prefs.has_key(keys::kFirstTime))
    restore_switches();
  else
    first_launch_setup();
  UnLockingLevels();
  // A level left from its pause panel may have left the clock almost stopped.
  engine::Time::set_time_scale(1);
  show(Loading, false);
}

void Menumanager::first_launch_setup() {
  engine::Prefs& prefs = engine::prefs();
  prefs.set_int(keys::kFirstTime, 1);
  prefs.set_int(keys::kSound, ON);
  prefs.set_int(keys::kMusic, ON);
  // Selecting a vehicle in the garage requires this key to be exactly 1, so without it a new
  // player could not get past the vehicle panel.
  prefs.set_int(keys::vehicle_key(0), 1);  // the first vehicle is owned from the start
  engine::log::info("something");
}

void Menumanager::update() {
  // Escape opens the quit question only while the main menu itself is visible; on the other
  // panels, which hide it, the key does nothing.
  if (engine::Input::get_key_down(engine::Key::Escape) && mainmenu &&
      mainmenu->active_in_hierarchy()) {
    show(mainmenu, false);
    show(QuitOptions, true);
  }
  // The next flag is handled before main, so if both are set in one frame the garage opens and is
  // closed again, leaving the main menu on screen.
  if (next) fornextbutton();
  if (main) formenubutton();
  if (level_load_ && level_load_->failed()) {
    // The level could not be loaded (logged by the engine): back to the level selection, so
    // the player is not left on the loading panel and can try again.
    level_load_.reset();
    // Dropping the failed load above is what lets levelselection start a new one, since it loads
    // only while level_load_ is empty. It also keeps the bar update below from touching the failed
    // load.
    show(Loading, false);
    show(levelSelection, true);
  }
  if (level_load_ && loading_bar) loading_bar->set_value(level_load_->progress());
  show_unsaved_progress_notice_once(runtime());
}

// Opens the garage on return from a level. Clearing the static flag stops the handler from running
// again next frame and from firing at the next menu load; clearing isnext blocks further calls
// until start arms it again.
void Menumanager::fornextbutton() {
  if (!isnext) return;
  show(planeSelection, true);
  show(planemodel, true);
  show(levelSelection, false);
  show(mainmenu, false);
  garage_refresh();
  next = false;
  isnext = false;
}

// Counterpart of fornextbutton for the main menu, with its own flag and guard, so using one leaves
// the other armed.
void Menumanager::formenubutton() {
  if (!ismenu) return;
  show(planeSelection, false);
  show(planemodel, false);
  show(mainmenu, true);
  show(levelSelection, false);
  garage_refresh();
  main = false;
  ismenu = false;
}

void Menumanager::play_click() {
  if (clickSource) clickSource->play();
}

void Menumanager::Play() {
  play_click();
  show(mainmenu, false);
  show(planeSelection, true);
  show(planemodel, true);
  garage_refresh();
}

void Menumanager::Setting() {
  play_click();
  show(mainmenu, false);
  show(SettingsPanel, true);
}

void Menumanager::BackSettings() {
  play_click();
  show(SettingsPanel, false);
  show(mainmenu, true);
}

void Menumanager::Exit() {
  play_click();
  show(QuitOptions, true);
  show(mainmenu, false);
}

void Menumanager::No() {
  play_click();
  show(QuitOptions, false);
  show(mainmenu, true);
}

// Clicks through the shared PlaySound instance rather than clickSource, and quits even when there
// is no such instance.
void Menumanager::Yes() {
  if (PlaySound* player = PlaySound::instance.get()) player->PlayButtonSound();
  runtime().quit();
}

void Menumanager::BackLevel() {
  play_click();
  show(mainmenu, true);
  show(levelSelection, false);
  garage_refresh();
}

// Takes a level index from 0 and stores it from 1: button 0 saves 1 and button 9 saves 10. An
// index outside 0 to 9 leaves the previously saved level in place, yet the scene is still loaded.
// The number is written before the load is requested.
void Menumanager::levelselection(int levels) {
  play_click();
  show(Loading, true);
  if (levels >= 0 && levels < kLevels) engine::prefs().set_int(keys::kLevelLoad, levels + 1);
  show(levelSelection, false);
  show(Loading, true);
  // One load per menu: a second press while the level is loading only asks for the ad again.
  if (!level_load_) level_load_ = runtime().load_scene_async(kLevelScene);
  request_interstitial_vidnet_first();
}

// Covers every level first and then uncovers the open ones, so the result does not depend on the
// earlier state of the pictures. A saved value of 3 hides entries 0 to 2, which opens levels 2 to
// 4.
void Menumanager::UnLockingLevels() {
  for (int i = 0; i < kLockPictures; ++i) menu_detail::show_at(LockLevels, i, true);
  // A saved value outside 0...10 opens nothing extra below 0 and everything above 9.
  const int open = std::clamp(engine::prefs().get_int(keys::kLockLevel), 0, kLockPictures);
  for (int i = 0; i < open; ++i) menu_detail::show_at(LockLevels, i, false);
}

// The presence of the claim key makes the gift a one-time grant, so a repeated press cannot reset
// the cash to 100. The panel is still told to close after one second on every press.
void Menumanager::claim_car() {
  engine::Prefs& prefs = engine::prefs();
  if (!prefs.has_key(keys::kClaimCar)) {
    prefs.set_int(keys::kClaimCar, 1);
    prefs.set_int(keys::kGetClaim, 1);
    prefs.set_int(keys::kCash, 100);  // the gift sets the cash, it does not add to it
    show(claimsound, true);
  }
  // The handler is found by this text, so it must stay the same as the name registered in reflect.
  invoke("Disappear_claimpanel", 1);
}

void Menumanager::Disappear_claimpanel() {
  show(Claim_panel, false);
}

namespace {
int menu_on() {
  return Menumanager::ON;
}
int menu_off() {
  return Menumanager::OFF;
}
}  // namespace

// Binds members to the names used by the scene file and by delayed calls. Renaming a C++ member is
// harmless while its text here stays the same; changing the text breaks whatever refers to it.
void Menumanager::reflect(engine::TypeBuilder<Menumanager>& t) {
  using M = Menumanager;
  t.static_property<int>("ON", &menu_on, nullptr)
      .static_property<int>("OFF", &menu_off, nullptr)
      .field("musicSource", &M::musicSource)
      .field("mainmenu", &M::mainmenu)
      .field("planeSelection", &M::planeSelection)
      .field("planemodel", &M::planemodel)
      .field("levelSelection", &M::levelSelection)
      .field("SettingsPanel", &M::SettingsPanel)
      .field("QuitOptions", &M::QuitOptions)
      .field("Claim_panel", &M::Claim_panel)
      .field("CharacterPanel", &M::CharacterPanel)
      .field("Loading", &M::Loading)
      .field("clickSource", &M::clickSource)
      .field("LockLevels", &M::LockLevels)
      .field("planes", &M::planes)
      .static_field("next", &M::next)
      .static_field("main", &M::main)
      .field("soundOnOff", &M::soundOnOff)
      .field("musicOnOff", &M::musicOnOff)
      .field("vehicleCounter", &M::vehicleCounter)
      .field("vehiclePrices", &M::vehiclePrices)
      .field("buyButton", &M::buyButton)
      .field("displayMessageText", &M::displayMessageText)
      .field("lockImage", &M::lockImage)
      .field("Handling", &M::Handling)
      .field("Speed", &M::Speed)
      .field("Acceleration", &M::Acceleration)
      .field("vehiclePricePlaceHolder", &M::vehiclePricePlaceHolder)
      .field("cashPlaceHolder", &M::cashPlaceHolder)
      .field("claimsound", &M::claimsound)
      .field("isnext", &M::isnext)
      .field("ismenu", &M::ismenu)
      .field("bundleID", &M::bundleID)
      .field("skinMesh", &M::skinMesh)
      .field("bodyTexture", &M::bodyTexture)
      .field("characterCounter", &M::characterCounter)
      .field("PlayerMesh", &M::PlayerMesh)
      .field("CharacterPrice", &M::CharacterPrice)
      .field("CashAvailable", &M::CashAvailable)
      .field("CharacterPrices", &M::CharacterPrices)
      .field("CharacterLockImage", &M::CharacterLockImage)
      .field("BuyButton", &M::BuyButton)
      .field("MessageToDisplay", &M::MessageToDisplay)
      .field("selectVehicleMessage", &M::selectVehicleMessage)
      .field("loading_bar", &M::loading_bar)
      // Panels and level selection.
      .method("Play", &M::Play)
      .method("Setting", &M::Setting)
      .method("BackSettings", &M::BackSettings)
      .method("Exit", &M::Exit)
      .method("No", &M::No)
      .method("Yes", &M::Yes)
      .method("BackLevel", &M::BackLevel)
      .method("levelselection", &M::levelselection)
      .method("UnLockingLevels", &M::UnLockingLevels)
      .method("claim_car", &M::claim_car)
      .method("Disappear_claimpanel", &M::Disappear_claimpanel)
      .method("fornextbutton", &M::fornextbutton)
      .method("formenubutton", &M::formenubutton)
      // Outside addresses.
      .method("Rateus", &M::Rateus)
      .method("Share", &M::Share)
      .method("privicy", &M::privicy)
      .method("MoreApps", &M::MoreApps)
      .method("Link1", &M::Link1)
      .method("Link2", &M::Link2)
      .method("Link3", &M::Link3)
      // Switches.
      .method("switchSoundStatus", &M::switchSoundStatus)
      .method("switchMusicStatus", &M::switchMusicStatus)
      // Garage.
      .method("planeselection", &M::planeselection)
      .method("buyVehicle", &M::buyVehicle)
      .method("changeButton", &M::changeButton)
      .method("ChangeCharacter", &M::ChangeCharacter)
      .method("BuyCharacter", &M::BuyCharacter)
      .method("BackToBikeSelection", &M::BackToBikeSelection)
      .method("LessCashMsg", &M::LessCashMsg)
      .method("disappearMessage", &M::disappearMessage)
      .method("disappearMessage1", &M::disappearMessage1)
      .method("updateVehicleStats", &M::updateVehicleStats)
      .method("updateCashOptions", &M::updateCashOptions)
      .method("updateCashOptions1", &M::updateCashOptions1);
  add_promo_title_handlers(t, kControllerPromoTitles);
}

}  // namespace game
