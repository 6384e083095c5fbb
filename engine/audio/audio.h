#pragma once
// The audio data side: sources and the listener as components that keep their whole state
// (playing, paused, volume, one-shots), so game logic is tested with no sound card. The audio
// module (OpenAL) plays what this state says when a device exists.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/component.h"
#include "engine/scene/registry.h"

namespace engine {

class AudioSystem;  // engine/audio/audio_system.h: plays this state through OpenAL

// A sound player on an object. Its state runs on the frame clock (unscaled time, held while the
// listener or the source is paused), so what is_playing() says is the same with or without a
// sound card: a clip plays for its length divided by the pitch, a looping one until stopped.
class AudioSource : public Component {
 public:
  std::shared_ptr<AudioClip> clip;
  float volume = 1.0f;
  float pitch = 1.0f;
  bool loop = false;
  bool play_on_awake = false;
  bool mute = false;
  float spatial_blend = 0.0f;  // 0 = 2D, 1 = 3D at the object's position

  // Starts the clip from the beginning. Does nothing on a disabled or inactive source or
  // without a clip; a clip that cannot be loaded plays silently for 0 s (its path is logged once).
  void play();
  void pause();
  void unpause();
  // Stops the clip and every one-shot.
  void stop();
  // Plays a clip over whatever the source is playing, without stopping it.
  void play_one_shot(std::shared_ptr<AudioClip> c, float volume_scale = 1.0f);
  // Playing the clip or a one-shot, and not paused. Listener pause holds the clip where it is
  // and it still counts as playing.
  bool is_playing() const;
  bool is_paused() const { return paused_; }
  // Seconds into the current clip.
  float time() const;
  int one_shots_playing() const;

  // Plays a clip once at a world position: a temporary 3D source object ("One shot audio")
  // that removes itself when the clip ends. Null when the clip cannot be played.
  static AudioSource* play_clip_at_point(std::shared_ptr<AudioClip> c, Vec3 position,
                                         float volume = 1.0f);
  void awake() override;
  void on_enable() override;
  void on_disable() override;
  void update() override;
  void on_destroy() override;
  static void reflect(TypeBuilder<AudioSource>& t);

  // Backend's handle for this source.
  std::shared_ptr<void> voice;
  struct OneShot {
    std::shared_ptr<AudioClip> clip;
    float volume = 1;
    float remaining = 0;  // seconds of the clip left when last settled
    std::shared_ptr<void> voice;
    double ends_at = 0;  // on the source clock
  };

 private:
  friend class AudioSystem;
  friend class AudioListener;
  // The source clock: seconds of sound played (times the pitch), advancing only while running.
  bool running() const;
  double now() const;
  double clock() const;
  double clip_position() const;
  bool clip_active() const;
  // Re-anchors the clock at now and drops what has ended.
  void settle();
  void set_playing(bool playing);  // the "is_playing" property: play() or stop()

  bool awoken_ = false;
  bool playing_ = false;
  bool paused_ = false;
  bool destroy_when_done_ = false;
  double clock_at_anchor_ = 0;
  double anchor_time_ = 0;
  double clip_start_clock_ = 0;
  uint64_t generation_ = 0;  // bumped by every play(): the backend restarts its voice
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
