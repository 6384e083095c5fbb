/*
 * Keeps two on/off sound settings in class-wide statics and in the preference store. awake()
 * copies the stored values into the statics; each toggle writes the opposite of its static to the
 * store and hands back what the store then holds. reflect() publishes both by name.
 */
#include "game/menu/audio_settings.h"

#include "engine/audio/audio.h"
#include "engine/core/prefs.h"
#include "engine/core/runtime.h"
#include "engine/scene/registry.h"
#include "game/progress/progress_keys.h"

namespace game {

int MyAudioSettings::background = 1;
int MyAudioSettings::soundEffects = 1;

namespace {
// A setting is on only when it is exactly 1, so flipping any other (damaged) value turns it
// on rather than storing another "off" value.
int flipped(int setting) {
  return setting == 1 ? 0 : 1;
}

// Flushes before reading back, so the value returned is the one just stored: a setting of 1 gives
// 0, while 0 or 7 gives 1.
int toggle(std::string_view key, int setting) {
  engine::Prefs& prefs = engine::prefs();
  prefs.set_int(key, flipped(setting));
  prefs.flush();
  return prefs.get_int(key);
}
}  // namespace

void MyAudioSettings::awake() {
  // Silent until both settings are loaded; the volume then goes to 1 whatever they hold.
  engine::AudioListener::set_volume(0);
  engine::Prefs& prefs = engine::prefs();
  if (prefs.has_key(keys::kSfx)) soundEffects = prefs.get_int(keys::kSfx);
  if (prefs.has_key(keys::kBackgroundSound)) background = prefs.get_int(keys::kBackgroundSound);
  engine::AudioListener::set_volume(1);
}

int MyAudioSettings::ToggleSaveSoundEffectsSettings() {
  return toggle(keys::kSfx, soundEffects);
}

int MyAudioSettings::ToggleSaveBackgroundSoundSettings() {
  return toggle(keys::kBackgroundSound, background);
}

void MyAudioSettings::reflect(engine::TypeBuilder<MyAudioSettings>& t) {
  t.static_field("background", &MyAudioSettings::background)
      .static_field("soundEffects", &MyAudioSettings::soundEffects)
      .method("ToggleSaveSoundEffectsSettings", &MyAudioSettings::toggle_sound_effects)
      .method("ToggleSaveBackgroundSoundSettings", &MyAudioSettings::toggle_background);
}

}  // namespace game
