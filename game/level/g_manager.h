#pragma once
// The level scene's controller. It applies the saved vehicle, rider and audio switches at
// start-up, counts the level's time down, and is the only component that ends a level: the
// objective triggers, the parking zones and the passenger ride only raise flags on the shared
// instance, and the per-frame check here turns them into failure or completion. It also runs
// the pause, failure, completion and rate panels and their buttons.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/scene/registry.h"

namespace engine {
class AudioSource;
class SceneLoad;
class Text;
}  // namespace engine

namespace game {

class G_manager : public engine::Component {
 public:
  static G_manager* Instance() { return instance.get(); }

  // The player vehicles and their on-screen control sets, inactive until start-up.
  engine::Ref<engine::GameObject> bike1;
  engine::Ref<engine::GameObject> bike2;
  engine::Ref<engine::GameObject> bike3;
  engine::Ref<engine::GameObject> bike4;
  engine::Ref<engine::GameObject> control1;
  engine::Ref<engine::GameObject> control2;
  engine::Ref<engine::GameObject> control3;
  engine::Ref<engine::GameObject> control4;
  // Passenger ride flags, shared with the parking zones and the passenger.
  bool isAnimation = false;
  bool isDropOnce = false;
  bool isDropAnim = false;
  bool isgame = false;         // the countdown runs
  bool iscallonce = false;     // the completion results have not been shown yet
  bool isComplete = false;     // the objective has been reached
  bool isLevelFailed = false;  // a failure has been requested
  // Remaining seconds; before start-up the editor's limit, used when no layout is active.
  float set_time = 0;
  engine::Ref<engine::Text> timer;
  engine::Ref<engine::Text> besttime;
  engine::Ref<engine::Text> levelscore;
  engine::Ref<engine::GameObject> levelfailed_panel;
  engine::Ref<engine::GameObject> levelpause_panel;
  engine::Ref<engine::GameObject> levelcomplete_panel;
  engine::Ref<engine::GameObject> gamePlay;
  engine::Ref<engine::GameObject> rateuspanel;
  engine::Ref<engine::GameObject> timebar;
  std::vector<engine::Ref<engine::GameObject>> levels;  // the ten layouts, index 0 = level 1
  engine::Ref<engine::GameObject> vkit_cam;   // carries the bike kit's follow camera
  engine::Ref<engine::GameObject> loading_bar;
  engine::Ref<engine::AudioSource> gameMusic;
  engine::Ref<engine::AudioSource> buttonClick;
  std::shared_ptr<engine::Material> ChangeMaterialTexture;    // the rider's material
  std::vector<std::shared_ptr<engine::Texture>> TexToChange;  // rider textures 0, 1, 2
  bool islevelfailed_OneTimeCheck = false;                    // failure handling has not run yet
  bool isadshow = false;  // the one result interstitial of this play is still to be asked

  // The player's active vehicle, as the parking zones and the passenger see it: set at
  // start-up to the vehicle that start-up activates.
  static engine::Ref<engine::GameObject> car;
  // Levels completed since the app started.
  static int levelcount;

  void awake() override;
  void start() override;
  void update() override;
  void on_destroy() override;

  void TimeFunction();
  void LevelFailed();
  void destroyvehicle();
  void Levelcomplete();
  void StopBike();
  void levelcompleted();
  void L_unlock();
  void rateus();
  void RateUs();
  void Notnow();
  void DisappearRateus();
  void Pause();
  // Pause's steps without its interstitial request: the level pausing because the app went to
  // the background, so the player does not come back to an ad (the network's own return ad
  // may show then anyway).
  void pause_play();
  void Resume();
  void Restart();
  void GamePlay_Restart();
  void Mainmenu();
  void Nextclick();
  void Link1();
  // OpenPromoTitle1 ... OpenPromoTitle22 are registered handlers (promo_handlers.h).

  // True once the objective is reached: the flag is up or the completion has begun. The
  // energy bar reads this so that an emptied bar cannot fail a finished level.
  bool objective_reached() const { return isComplete || completion_started_; }

  // The time limit of each level in seconds, level 1 first (the class-wide constant
  // "time_limits"), and of one layout (index 0 = level 1; empty for an index outside 0...9).
  static std::vector<float> time_limits();
  static std::optional<float> time_limit(int layout_index);
  // "{0:00}:{1:00}" of whole seconds: 90 -> "01:30"; a clock run past 0 shows -1 as "00:-01".
  static std::string clock_text(int seconds);

  static void reflect(engine::TypeBuilder<G_manager>& t);

 private:
  void set_bike_camera_enabled(bool on);
  void hide_result_panels();
  void play_click();
  void load_menu();

  // A Ref, so that an instance freed with its runtime (tests run several) reads as gone.
  static engine::Ref<G_manager> instance;
  bool islevel_failed = false;  // a failure was handled: completion is refused from then on
  int minute = 0;
  int sec = 0;
  int minute1 = 0;
  int sec1 = 0;
  float leveltime = 0;
  float finishtime = 0;
  // Completion has begun: the level's result is decided, and a later failure request (the
  // clock at 0 after the results, water after the finish) is dropped.
  bool completion_started_ = false;
  std::shared_ptr<engine::SceneLoad> menu_load_;
};

}  // namespace game
