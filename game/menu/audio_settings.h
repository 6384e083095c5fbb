#pragma once
// The sound player's two settings, "SFX" (sound effects) and "BackgroundSound" (background
// sources): 1 = on, anything else = off, both on by default. Class-wide, so they hold for the
// whole run in every scene. Independent of the menu's "Music" and "Sound" switches.
#include "engine/core/component.h"

namespace engine {
template <class T>
class TypeBuilder;
}

namespace game {

class MyAudioSettings : public engine::Component {
 public:
  static int background;    // background sources on when exactly 1
  static int soundEffects;  // effects on when exactly 1; also the one-shot volume

  // Loads both settings from the store (keeping the defaults for absent keys).
  void awake() override;

  // Store the flipped setting, flush the store at once and return the stored value. The
  // static itself takes the new value at the next load.
  static int ToggleSaveSoundEffectsSettings();
  static int ToggleSaveBackgroundSoundSettings();

  static void reflect(engine::TypeBuilder<MyAudioSettings>& t);

 private:
  // The static writers, reachable by name from buttons and scripts.
  int toggle_sound_effects() { return ToggleSaveSoundEffectsSettings(); }
  int toggle_background() { return ToggleSaveBackgroundSoundSettings(); }
};

}  // namespace game
