/*
 * Turns contacts with trigger zones into changes of level state. The finish and failure zones play
 * a sound and set isComplete or isLevelFailed on the G_manager instance, and the failure zones
 * report their reason to FailureReason before raising the flag. Energy_Bar works per frame
 * instead: it drains a slider and, at zero, stops the game and shows the failure panel itself
 * without touching the controller's flags. The sound sources are looked up in start, so a zone has
 * its sound only from then on.
 */
#include "game/level/objective_triggers.h"

#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/time.h"
#include "engine/physics/collider.h"
#include "engine/render/components.h"
#include "engine/ui/ui.h"
#include "game/level/failure_reason.h"
#include "game/level/g_manager.h"
#include "game/level/kit_access.h"

namespace game {

namespace {
constexpr std::string_view kPlayerTag = "Player";

// The tag is read from the object that carries the collider, so a vehicle part with a collider of
// its own counts as the player only if that object has the tag.
bool is_player(engine::Collider& other) {
  return other.game_object().compare_tag(kPlayerTag);
}

// Accepts null, so a zone without an AudioSource still does the rest of its work in silence.
void play(engine::AudioSource* source) {
  if (source) source->play();
}

// Null while no controller exists; every caller checks it before touching a flag.
G_manager* level() {
  return G_manager::Instance();
}
}  // namespace

// --- LevelFinish ------------------------------------------------------------------------------
void LevelFinish::start() {
  levelComplete = get_component<engine::AudioSource>();
}

void LevelFinish::on_trigger_enter(engine::Collider& other) {
  if (!is_player(other)) return;
  play(levelComplete);
  if (level()) level()->isComplete = true;
  // The vehicle's sound is stopped here at once, while the end of the level waits for the
  // controller to see the flag.
  kit::silence_current_bike();
}

void LevelFinish::reflect(engine::TypeBuilder<LevelFinish>& t) {
  t.field("levelComplete", &LevelFinish::levelComplete);
}

// --- Finishpoint ------------------------------------------------------------------------------
void Finishpoint::start() {
  playsound = get_component<engine::AudioSource>();
}

void Finishpoint::on_trigger_enter(engine::Collider&) {
  play(playsound);
  if (level()) level()->isComplete = true;
  // The sound source is on this same object, so the object has to outlive the sound it has just
  // started. The call is by name: the string must stay equal to the one registered in reflect.
  invoke("destroyfinishpoint", 2);
}

void Finishpoint::destroyfinishpoint() {
  runtime().destroy(&game_object());
}

void Finishpoint::reflect(engine::TypeBuilder<Finishpoint>& t) {
  t.field("playsound", &Finishpoint::playsound)
      .method("destroyfinishpoint", &Finishpoint::destroyfinishpoint);
}

// --- GameOver ---------------------------------------------------------------------------------
void GameOver::start() {
  levelFail = get_component<engine::AudioSource>();
}

void GameOver::on_trigger_enter(engine::Collider& other) {
  if (!is_player(other)) return;
  play(levelFail);
  kit::silence_current_bike();
  // Reported before the flag goes up, so the reason is already in place when the controller reacts
  // to the failure.
  FailureReason::report(FailureReason::Why::Roadworks);
  if (level()) level()->isLevelFailed = true;
}

void GameOver::reflect(engine::TypeBuilder<GameOver>& t) {
  t.field("levelFail", &GameOver::levelFail);
}

// --- Water_collision --------------------------------------------------------------------------
engine::Ref<engine::AudioSource> Water_collision::playsound;

void Water_collision::start() {
  // Writes the static, so each start replaces the source for the water triggers that are already
  // running too.
  playsound = get_component<engine::AudioSource>();
}

void Water_collision::on_trigger_enter(engine::Collider&) {
  play(playsound.get());
  FailureReason::report(FailureReason::Why::Water);
  if (level()) level()->isLevelFailed = true;
}

void Water_collision::reflect(engine::TypeBuilder<Water_collision>& t) {
  t.static_field("playsound", &Water_collision::playsound);
}

// --- OpenContainer ----------------------------------------------------------------------------
void OpenContainer::on_trigger_enter(engine::Collider& other) {
  if (!is_player(other)) return;
  engine::log::info("Open");
  // Each of the three may be unset and is then skipped. Entering again only enables the same
  // animators once more; nothing here disables them.
  for (engine::Animator* a : {leftDoor, rightDoor, upLift})
    if (a) a->set_enabled(true);
}

void OpenContainer::reflect(engine::TypeBuilder<OpenContainer>& t) {
  t.field("leftDoor", &OpenContainer::leftDoor)
      .field("rightDoor", &OpenContainer::rightDoor)
      .field("upLift", &OpenContainer::upLift);
}

// --- Tunnel_camera ----------------------------------------------------------------------------
void Tunnel_camera::on_trigger_enter(engine::Collider&) {
  kit::change_car_camera_view();
}

void Tunnel_camera::reflect(engine::TypeBuilder<Tunnel_camera>&) {}

// --- Energy_Bar -------------------------------------------------------------------------------
float Energy_Bar::energybartimer = 60.0f;

void Energy_Bar::start() {
  // Sets the static that all bars divide by, so the last bar to start with a positive setting
  // decides for every bar. At 0 the current value stays, 60 s unless something has changed it.
  if (full_bar_seconds > 0) energybartimer = full_bar_seconds;
}

// Each frame takes delta_time / energybartimer off the slider, so a drop of 1 lasts energybartimer
// seconds: with 60, a frame of 0.03 s removes 0.0005.
void Energy_Bar::update() {
  if (!energybar) return;
  // A bar without a length would empty on its first frame; it holds still instead.
  if (energybartimer > 0)
    energybar->set_value(energybar->value() - engine::Time::delta_time() / energybartimer);
  // The test is for exactly 0, so it relies on the slider stopping at 0 rather than going below
  // it.
  if (emptied_ || energybar->value() != 0.0f) return;
  // Leaves emptied_ unset, so the check is repeated on later frames as long as the bar stays
  // empty.
  if (level() && level()->objective_reached()) return;
  emptied_ = true;
  FailureReason::report(FailureReason::Why::Energy);
  if (gameplay) gameplay->set_active(false);
  if (vkit_canvas) vkit_canvas->set_active(false);
  // Everything below the emptied_ check runs once, so the time scale is written a single time and
  // can be set back by others afterwards.
  engine::Time::set_time_scale(0);
  if (levelfailed) levelfailed->set_active(true);
}

void Energy_Bar::reflect(engine::TypeBuilder<Energy_Bar>& t) {
  t.field("energybar", &Energy_Bar::energybar)
      .field("levelfailed", &Energy_Bar::levelfailed)
      .field("gameplay", &Energy_Bar::gameplay)
      .field("vkit_canvas", &Energy_Bar::vkit_canvas)
      .field("full_bar_seconds", &Energy_Bar::full_bar_seconds)
      .static_field("energybartimer", &Energy_Bar::energybartimer);
}

}  // namespace game
