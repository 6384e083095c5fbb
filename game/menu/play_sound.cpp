/*
 * Plays the scene's sounds under two on/off settings held as statics of MyAudioSettings. Waking
 * publishes the component and loads the background setting; starting schedules a first pass over
 * both source lists a moment later. Nothing here polls the settings, so a changed value reaches
 * the listed sources only when a check method runs again, while one-shot effects read the effects
 * setting at each request.
 */
#include "game/menu/play_sound.h"

#include "engine/audio/audio.h"
#include "engine/core/prefs.h"
#include "engine/core/runtime.h"
#include "engine/scene/assets.h"
#include "engine/scene/registry.h"
#include "game/menu/audio_settings.h"
#include "game/progress/progress_keys.h"

namespace game {

engine::Ref<PlaySound> PlaySound::instance;

namespace {

// Exactly 1 counts as on; 0, 2 or any other stored number means off.
bool effects_on() {
  return MyAudioSettings::soundEffects == 1;
}

// Emptied references are skipped, so a destroyed source does not stop the rest from being
// switched. Off pauses the sources rather than stopping them.
void set_playing(const std::vector<engine::Ref<engine::AudioSource>>& sources, bool on) {
  for (const auto& ref : sources) {
    engine::AudioSource* source = ref.get();
    if (!source) continue;
    if (on)
      source->play();
    else
      source->pause();
  }
}

}  // namespace

void PlaySound::awake() {
  instance = this;
  engine::Prefs& prefs = engine::prefs();
  // An absent key would read 0 and so turn the music off; the test keeps the setting's current
  // value instead.
  if (prefs.has_key(keys::kBackgroundSound))
    MyAudioSettings::background = prefs.get_int(keys::kBackgroundSound);
}

void PlaySound::start() {
  // The method is named by string, matching its entry in reflect(); a rename has to change both.
  invoke("startDelay", 0.3);
}

void PlaySound::startDelay() {
  BgMusicCheck();
  PlaneSoundCheck();
  // The listener volume becomes 1 whatever the settings say; they act by pausing sources, not
  // through this volume.
  engine::AudioListener::set_volume(1);
}

void PlaySound::BgMusicCheck() {
  set_playing(awakeAudioSources, MyAudioSettings::background == 1);
}

void PlaySound::PlaneSoundCheck() {
  set_playing(PlaneAudioSources, effects_on());
}

// Leaves the setting alone, so a later BgMusicCheck() starts the music again if it is still 1.
void PlaySound::PauseBgMusic() {
  set_playing(awakeAudioSources, false);
}

// Changes the two values only. Sources already playing or paused stay so until BgMusicCheck() and
// PlaneSoundCheck() are called.
void PlaySound::UpdateValuesFromPrefs() {
  engine::Prefs& prefs = engine::prefs();
  if (prefs.has_key(keys::kBackgroundSound))
    MyAudioSettings::background = prefs.get_int(keys::kBackgroundSound);
  if (prefs.has_key(keys::kSfx)) MyAudioSettings::soundEffects = prefs.get_int(keys::kSfx);
}

void PlaySound::PlayEffect(engine::AudioSource* source, std::shared_ptr<engine::AudioClip> clip,
                           float volume, bool loop) {
  if (!effects_on() || !source) return;
  // Looping uses the source as it is set up: `clip` and `volume` are ignored here.
  if (loop) {
    source->play();
    return;
  }
  // A null clip falls back to the source's own; if that is null too, nothing plays.
  if (!clip) clip = source->clip;
  if (clip) source->play_one_shot(std::move(clip), volume);
}

void PlaySound::PlayOneShot(engine::AudioSource* source, std::shared_ptr<engine::AudioClip> clip,
                            float volume, bool loop) {
  PlayEffect(source, std::move(clip), volume, loop);
}

void PlaySound::PlayClipAtPoint(std::shared_ptr<engine::AudioClip> clip, engine::Vec3 position,
                                float volume) {
  if (effects_on() && clip) engine::AudioSource::play_clip_at_point(clip, position, volume);
}

void PlaySound::play_fixed(const std::shared_ptr<engine::AudioClip>& clip) {
  if (effects_on() && clip)
    engine::AudioSource::play_clip_at_point(clip, transform().position(),
                                            static_cast<float>(MyAudioSettings::soundEffects));
}

void PlaySound::PlayButtonSound() {
  play_fixed(buttonClickSound);
}
void PlaySound::PlayCrashSound() {
  play_fixed(explosionSound);
}
void PlaySound::PlaysplashSound() {
  play_fixed(splashSound);
}
void PlaySound::PlayCollectSound() {
  play_fixed(collectSound);
}
void PlaySound::PlayFuelGainSound() {
  play_fixed(Gain_fuel);
}
void PlaySound::PlayBaloonGainSound() {
  play_fixed(Gain_baloon);
}
void PlaySound::PlayFailedSound() {
  play_fixed(mission_failed);
}
void PlaySound::PlayCompleteSound() {
  play_fixed(mission_complete);
}

void PlaySound::reflect(engine::TypeBuilder<PlaySound>& t) {
  using P = PlaySound;
  t.field("awakeAudioSources", &P::awakeAudioSources)
      .field("PlaneAudioSources", &P::PlaneAudioSources)
      .field("buttonClickSound", &P::buttonClickSound)
      .field("explosionSound", &P::explosionSound)
      .field("splashSound", &P::splashSound)
      .field("collectSound", &P::collectSound)
      .field("Gain_fuel", &P::Gain_fuel)
      .field("Gain_baloon", &P::Gain_baloon)
      .field("mission_complete", &P::mission_complete)
      .field("mission_failed", &P::mission_failed)
      .static_field("instance", &P::instance)
      .method("BgMusicCheck", &P::BgMusicCheck)
      .method("PlaneSoundCheck", &P::PlaneSoundCheck)
      .method("PauseBgMusic", &P::PauseBgMusic)
      .method("PlayButtonSound", &P::PlayButtonSound)
      .method("PlayCrashSound", &P::PlayCrashSound)
      .method("PlaysplashSound", &P::PlaysplashSound)
      .method("PlayCollectSound", &P::PlayCollectSound)
      .method("PlayFuelGainSound", &P::PlayFuelGainSound)
      .method("PlayBaloonGainSound", &P::PlayBaloonGainSound)
      .method("PlayFailedSound", &P::PlayFailedSound)
      .method("PlayCompleteSound", &P::PlayCompleteSound)
      .method("UpdateValuesFromPrefs", &P::UpdateValuesFromPrefs)
      .method("startDelay", &P::startDelay);
}

}  // namespace game
