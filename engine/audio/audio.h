#pragma once
// The audio data side: sources and the listener as components that keep their whole state
// (playing, paused, volume, one-shots), so game logic is tested with no sound card. The audio
// module (OpenAL) plays what this state says when a device exists.
#include <memory>
#include <vector>

#include "engine/core/component.h"
#include "engine/scene/registry.h"

namespace engine {

class AudioDevice;  // engine/audio backend; null when silent

class AudioSource : public Component {
 public:
  std::shared_ptr<AudioClip> clip;
  float volume = 1.0f;
  float pitch = 1.0f;
  bool loop = false;
  bool play_on_awake = false;
  bool mute = false;
  float spatial_blend = 0.0f;  // 0 = 2D, 1 = 3D at the object's position

  void play();
  void pause();
  void unpause();
  void stop();
  // Plays a clip over whatever the source is playing, without stopping it.
  void play_one_shot(std::shared_ptr<AudioClip> c, float volume_scale = 1.0f);
  bool is_playing() const;
  bool is_paused() const { return paused_; }
  // Seconds into the current clip.
  float time() const { return position_; }
  int one_shots_playing() const { return static_cast<int>(one_shots_.size()); }

  void awake() override;
  void on_disable() override;
  void update() override;
  void on_destroy() override;
  static void reflect(TypeBuilder<AudioSource>& t);

  // Backend's handle for this source.
  std::shared_ptr<void> voice;
  struct OneShot {
    std::shared_ptr<AudioClip> clip;
    float volume = 1;
    float remaining = 0;
    std::shared_ptr<void> voice;
  };

 private:
  void advance(float dt);
  bool playing_ = false;
  bool paused_ = false;
  float position_ = 0;
  std::vector<OneShot> one_shots_;
};

// The ears of the scene. Volume and pause are class-wide, as game code expects: pausing the
// listener pauses every source (they resume where they were).
class AudioListener : public Component {
 public:
  static float volume;
  static bool pause;
  static float get_volume() { return volume; }
  static void set_volume(float v);
  static bool get_pause() { return pause; }
  static void set_pause(bool p);
  static void reflect(TypeBuilder<AudioListener>& t);
};

void register_audio_types(Registry& registry);

}  // namespace engine
