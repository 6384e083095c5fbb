// The settings panel's two switches. "Music" switches all audio (the listener's master
// volume), "Sound" the menu music; both store 0 for on and 1 for off.
#include "engine/audio/audio.h"
#include "engine/core/prefs.h"
#include "engine/core/runtime.h"
#include "game/menu/menu_util.h"
#include "game/menu/menumanager.h"
#include "game/progress/progress_keys.h"

namespace game {

using menu_detail::show_at;

// Turning the music source back on also restarts it: a source that was switched off has
// stopped, and enabling it again does not replay it by itself.
void Menumanager::enable_music(bool on) {
  engine::AudioSource* music = musicSource.get();
  if (!music) return;
  music->set_enabled(on);
  if (on && !music->is_playing()) music->play();
}

// Start-up on every launch after the first: the switches come back as they were left. The
// master volume is left alone here.
void Menumanager::restore_switches() {
  engine::Prefs& prefs = engine::prefs();
  if (prefs.get_int(keys::kMusic) == OFF) {
    enable_music(false);
    show_at(musicOnOff, 1, true);
    show_at(musicOnOff, 0, false);
  }
  if (prefs.get_int(keys::kSound) == OFF) {
    enable_music(false);
    show_at(soundOnOff, 1, true);
    show_at(soundOnOff, 0, false);
  }
}

void Menumanager::switchSoundStatus() {
  play_click();
  engine::Prefs& prefs = engine::prefs();
  if (prefs.get_int(keys::kSound) != ON) {
    enable_music(true);
    prefs.set_int(keys::kSound, ON);
    show_at(soundOnOff, 1, false);
    show_at(soundOnOff, 0, true);
  } else {
    prefs.set_int(keys::kSound, OFF);
    show_at(soundOnOff, 1, true);
    show_at(soundOnOff, 0, false);
    enable_music(false);
  }
}

void Menumanager::switchMusicStatus() {
  play_click();
  engine::Prefs& prefs = engine::prefs();
  if (prefs.get_int(keys::kMusic) != ON) {
    prefs.set_int(keys::kMusic, ON);
    engine::AudioListener::set_volume(1);
    show_at(musicOnOff, 1, false);
    show_at(musicOnOff, 0, true);
    enable_music(true);
  } else {
    engine::AudioListener::set_volume(0);
    prefs.set_int(keys::kMusic, OFF);
    show_at(musicOnOff, 1, true);
    show_at(musicOnOff, 0, false);
    enable_music(false);
  }
}

}  // namespace game
