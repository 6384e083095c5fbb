#pragma once
// The sound player: background and continuous effect sources started by the sound player's
// settings, and fixed one-shot effects, all gated by MyAudioSettings. One per scene that plays
// effects; `instance` is the last one created.
#include <memory>
#include <vector>

#include "engine/core/component.h"

namespace engine {
class AudioSource;
struct AudioClip;
template <class T>
class TypeBuilder;
}  // namespace engine

namespace game {

class PlaySound : public engine::Component {
 public:
  std::vector<engine::Ref<engine::AudioSource>> awakeAudioSources;  // background sources
  std::vector<engine::Ref<engine::AudioSource>> PlaneAudioSources;  // continuous effects
  std::shared_ptr<engine::AudioClip> buttonClickSound;
  std::shared_ptr<engine::AudioClip> explosionSound;
  std::shared_ptr<engine::AudioClip> splashSound;
  std::shared_ptr<engine::AudioClip> collectSound;
  std::shared_ptr<engine::AudioClip> Gain_fuel;
  std::shared_ptr<engine::AudioClip> Gain_baloon;
  std::shared_ptr<engine::AudioClip> mission_complete;
  std::shared_ptr<engine::AudioClip> mission_failed;

  static engine::Ref<PlaySound> instance;

  void awake() override;
  void start() override;

  // Plays `clip` once on `source` (or, with loop, starts the source's own clip), only while
  // sound effects are on. PlayOneShot is the same.
  static void PlayEffect(engine::AudioSource* source, std::shared_ptr<engine::AudioClip> clip,
                         float volume, bool loop);
  static void PlayOneShot(engine::AudioSource* source, std::shared_ptr<engine::AudioClip> clip,
                          float volume, bool loop);
  // Plays a clip once at a world position on a temporary source, only while effects are on.
  void PlayClipAtPoint(std::shared_ptr<engine::AudioClip> clip, engine::Vec3 position,
                       float volume);

  void BgMusicCheck();
  void PlaneSoundCheck();
  void PauseBgMusic();
  void PlayButtonSound();
  void PlayCrashSound();
  void PlaysplashSound();
  void PlayCollectSound();
  void PlayFuelGainSound();
  void PlayBaloonGainSound();
  void PlayFailedSound();
  void PlayCompleteSound();
  void UpdateValuesFromPrefs();

  static void reflect(engine::TypeBuilder<PlaySound>& t);

 private:
  void startDelay();
  void play_fixed(const std::shared_ptr<engine::AudioClip>& clip);
};

}  // namespace game
