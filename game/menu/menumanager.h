#pragma once
// The menu scene's controller: start-up, panels, the garage (vehicles and riders, prices,
// purchases, selection), level selection and its background load, the one-time gift, the
// outside links and the music and sound switches. Field and handler names are the ones the
// scene file and the level scene use.
//
// The handlers are split by topic: menumanager.cpp (start-up, frame check, panels, level
// selection, gift, registration), menumanager_garage.cpp, menumanager_links.cpp (rate, share,
// store pages) and menumanager_audio.cpp (the two switches).
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.h"

namespace engine {
class AudioSource;
class Image;
class Text;
class Slider;
class SceneLoad;
struct Material;
struct Texture;
template <class T>
class TypeBuilder;
}  // namespace engine

namespace game {

class Menumanager : public engine::Component {
 public:
  // Switch values in the store: "Music" and "Sound" hold 0 for on, 1 for off.
  static constexpr int ON = 0;
  static constexpr int OFF = 1;

  engine::Ref<engine::AudioSource> musicSource;
  engine::Ref<engine::GameObject> mainmenu;
  engine::Ref<engine::GameObject> planeSelection;
  engine::Ref<engine::GameObject> planemodel;
  engine::Ref<engine::GameObject> levelSelection;
  engine::Ref<engine::GameObject> SettingsPanel;
  engine::Ref<engine::GameObject> QuitOptions;
  engine::Ref<engine::GameObject> Claim_panel;
  engine::Ref<engine::GameObject> CharacterPanel;
  engine::Ref<engine::GameObject> Loading;
  engine::Ref<engine::AudioSource> clickSource;
  // Entry i covers the button of level i + 2 (nine entries, levels 2 to 10).
  std::vector<engine::Ref<engine::GameObject>> LockLevels;
  // The vehicle models on the showroom stage, index = vehicle number 0...3.
  std::vector<engine::Ref<engine::GameObject>> planes;

  // Return flags set by the level scene just before it loads the menu; class-wide, so they
  // survive the scene change. The menu only ever clears them.
  static bool next;  // open the garage's vehicle panel
  static bool main;  // open the main menu

  // Switch indicators: entry 0 shown while on, entry 1 while off.
  std::vector<engine::Ref<engine::GameObject>> soundOnOff;
  std::vector<engine::Ref<engine::GameObject>> musicOnOff;

  // --- garage, vehicle panel ---
  std::vector<std::string> vehiclePrices;  // decimal integer texts, one per vehicle
  engine::Ref<engine::GameObject> buyButton;
  engine::Ref<engine::GameObject> displayMessageText;
  engine::Ref<engine::GameObject> lockImage;
  engine::Ref<engine::Image> Handling;
  engine::Ref<engine::Image> Speed;
  engine::Ref<engine::Image> Acceleration;
  engine::Ref<engine::Text> vehiclePricePlaceHolder;
  engine::Ref<engine::Text> cashPlaceHolder;

  engine::Ref<engine::GameObject> claimsound;  // shown when the gift is granted
  bool isnext = false;                         // fornextbutton acts once per menu load
  bool ismenu = false;                         // formenubutton acts once per menu load
  // The game's store package id; empty takes the one in assets/config/links.json.
  std::string bundleID;

  // --- garage, character panel ---
  std::vector<std::shared_ptr<engine::Material>> skinMesh;    // [1] is the rider's body
  std::vector<std::shared_ptr<engine::Texture>> bodyTexture;  // one per character
  std::vector<engine::Ref<engine::GameObject>> PlayerMesh;    // rider model per vehicle
  engine::Ref<engine::Text> CharacterPrice;
  engine::Ref<engine::Text> CashAvailable;
  std::vector<std::string> CharacterPrices;  // "0" marks a free character
  engine::Ref<engine::GameObject> CharacterLockImage;
  engine::Ref<engine::GameObject> BuyButton;
  engine::Ref<engine::GameObject> MessageToDisplay;

  // The loading panel's bar, fed by the level scene's background load.
  engine::Ref<engine::Slider> loading_bar;

  void start() override;
  void update() override;

  // Panels and level selection.
  void Play();
  void Setting();
  void BackSettings();
  void Exit();
  void No();
  void Yes();
  void BackLevel();
  void levelselection(int levels);
  void UnLockingLevels();
  void claim_car();

  // Outside addresses.
  void Rateus();
  void Share();
  void privicy();
  void MoreApps();
  void Link1();
  void Link2();
  void Link3();
  // OpenPromoTitle1 ... OpenPromoTitle22 are registered handlers (promo_handlers.h).

  // Music and sound switches.
  void switchSoundStatus();
  void switchMusicStatus();

  // Garage.
  void planeselection(int option);
  void buyVehicle();
  void changeButton();
  void ChangeCharacter(int change);
  void BuyCharacter();
  void BackToBikeSelection();
  void LessCashMsg();
  void disappearMessage();
  void disappearMessage1();

  int vehicle_counter() const { return vehicleCounter; }
  int character_counter() const { return characterCounter; }

  static void reflect(engine::TypeBuilder<Menumanager>& t);

 private:
  void fornextbutton();
  void formenubutton();
  void Disappear_claimpanel();
  void updateVehicleStats(int veh);
  void updateCashOptions(int veh);
  void updateCashOptions1(int veh);
  // updateVehicleStats, updateCashOptions, updateCashOptions1 for the items on show.
  void garage_refresh();
  void restore_switches();
  void first_launch_setup();
  void play_click();
  void enable_music(bool on);
  // Price of an item, or -1 (logged with the item) when its text is not a decimal integer
  // of 0 or more.
  int parse_price(const std::vector<std::string>& prices, int index, const char* what) const;
  // Pays for item `index` and marks it owned (owned_key set to 1, then the cash lowered);
  // false, with nothing written, when its price is refused or the cash is short.
  bool purchase(const std::vector<std::string>& prices, int index, const char* what,
                const std::string& owned_key);
  // A refused vehicle or rider: the panel's message replaces its lock until the handler
  // `hide` (disappearMessage or disappearMessage1) puts them back 2 s later.
  void show_refusal(const engine::Ref<engine::GameObject>& message,
                    const engine::Ref<engine::GameObject>& lock, std::string_view hide);
  void hide_refusal(const engine::Ref<engine::GameObject>& message,
                    const engine::Ref<engine::GameObject>& lock);

  int vehicleCounter = 0;
  int characterCounter = 0;
  std::string selectVehicleMessage;  // never assigned: LessCashMsg leaves the wording alone
  std::shared_ptr<engine::SceneLoad> level_load_;
};

}  // namespace game
