#pragma once
// Plays the audio components' state through OpenAL Soft. Once a frame, after late_update, it
// brings every voice in line with its source (playing, paused, stopped, restarted, gain, pitch,
// position) and places the listener at the first active AudioListener. The sources keep the
// truth; this system only follows it, so with no device (a server, CI without
// ALSOFT_DRIVERS=null) the game runs unchanged and silent.
#include <memory>
#include <string>

#include "engine/audio/audio.h"
#include "engine/core/runtime.h"

namespace engine {

class AudioSystem : public System {
 public:
  // open_device false keeps the system silent on purpose (headless tools).
  explicit AudioSystem(Runtime& runtime, bool open_device = true);
  ~AudioSystem() override;
  AudioSystem(const AudioSystem&) = delete;
  AudioSystem& operator=(const AudioSystem&) = delete;

  bool has_device() const;
  std::string device_name() const;

  void render() override;
  void app_paused(bool paused) override;
  void scene_loaded(int index) override;

  // What the device is doing with a source's own clip (for tests and the editor).
  enum class VoiceState { None, Playing, Paused, Stopped };
  VoiceState voice_state(const AudioSource& source) const;
  // Voices of one-shots currently playing on the device.
  int one_shot_voices(const AudioSource& source) const;
  // The master gain as set on the device (the listener's volume); 1 when silent.
  float device_gain() const;

  struct Device;  // OpenAL handles, shared with the voices so they can let go safely

 private:
  void sync(AudioSource& source);
  void place_listener();
  unsigned buffer_for(AudioClip& clip);

  Runtime& runtime_;
  std::shared_ptr<Device> device_;
};

}  // namespace engine
