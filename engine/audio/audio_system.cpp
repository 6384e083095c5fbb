// OpenAL Soft playback of the audio components' state.
#include "engine/audio/audio_system.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <algorithm>
#include <map>

#include "engine/audio/clip_data.h"
#include "engine/core/log.h"

namespace engine {

// Makes OpenAL follow the state held by the audio components. Each render() places the listener,
// then sync() settles every source and creates, restarts, pauses or stops its voices to match.
// Components own their voices through untyped handles, while a voice refers to the device only
// weakly; sample buffers are cached in the device and shared by the voices that play the same
// data. When no device was opened, device_ stays null and the public calls return early with
// neutral values.
struct AudioSystem::Device {
  ALCdevice* device = nullptr;
  ALCcontext* context = nullptr;
  std::string name;
  // Both stay null when the device lacks the pause extension, and app_paused() then does nothing.
  LPALCDEVICEPAUSESOFT pause = nullptr;
  LPALCDEVICERESUMESOFT resume = nullptr;
  struct Buffer {
    std::weak_ptr<ClipData> data;  // a clip freed and its address reused gets a new buffer
    ALuint id = 0;
  };
  std::map<const ClipData*, Buffer> buffers;

  void make_current() const { alcMakeContextCurrent(context); }
};

namespace {

using VoiceState = AudioSystem::VoiceState;

// One OpenAL source. It knows its device weakly: a voice outliving the system lets go quietly.
struct Voice {
  std::weak_ptr<AudioSystem::Device> device;
  ALuint source = 0;
  uint64_t generation = 0;
  const ClipData* data = nullptr;
  VoiceState state = VoiceState::None;  // what this system last told the source to do
};

// Needs the device's context to be current. The error flag is cleared first, because OpenAL keeps
// an earlier error until it is read and that would look like a failure here.
std::shared_ptr<void> make_voice(const std::shared_ptr<AudioSystem::Device>& device) {
  alGetError();
  ALuint id = 0;
  alGenSources(1, &id);
  if (alGetError() != AL_NO_ERROR) return nullptr;  // out of sources: this sound stays silent
  auto* v = new Voice;
  v->device = device;
  v->source = id;
  return std::shared_ptr<Voice>(v, [](Voice* v) {
    // The last handle can be dropped at a moment when another context is current, so the device's
    // own is selected first. If the device is gone, only the Voice memory is freed.
    if (auto d = v->device.lock()) {
      d->make_current();
      alSourceStop(v->source);
      alDeleteSources(1, &v->source);
    }
    delete v;
  });
}

// A voice from another or a destroyed device counts as no voice, so sync() replaces it with a new
// one.
Voice* voice_of(const std::shared_ptr<void>& handle, const AudioSystem::Device* device) {
  if (!handle) return nullptr;
  auto* v = static_cast<Voice*>(handle.get());
  return v->device.lock().get() == device ? v : nullptr;
}

// Our world is left-handed (+z forward); OpenAL's is right-handed.
void set_vec(ALuint source, ALenum what, Vec3 v) {
  alSource3f(source, what, v.x, v.y, -v.z);
}

void apply(ALuint id, const AudioSource& s, float gain, bool loop) {
  alSourcef(id, AL_GAIN, s.mute ? 0.0f : std::max(gain, 0.0f));
  alSourcef(id, AL_PITCH, std::max(s.pitch, 0.01f));
  alSourcei(id, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
  // There is no blending between 2D and 3D: 0.4 plays as plain 2D and 0.5 is fully positioned.
  if (s.spatial_blend >= 0.5f) {
    alSourcei(id, AL_SOURCE_RELATIVE, AL_FALSE);
    set_vec(id, AL_POSITION, s.transform().position());
    alSourcef(id, AL_MAX_DISTANCE, 500.0f);
  } else {
    // A position of zero relative to the listener puts the sound at the ears, so distance and
    // direction have no effect.
    alSourcei(id, AL_SOURCE_RELATIVE, AL_TRUE);
    alSource3f(id, AL_POSITION, 0, 0, 0);
  }
}

// Sends a command only when the recorded state differs, because alSourcePlay on a playing source
// starts it over. A voice that ran out by itself is still recorded as Playing, so it is not
// replayed. Asking for Paused on a voice that has not started does nothing; it starts once Playing
// is asked for.
void drive(Voice& v, VoiceState desired) {
  if (desired == VoiceState::Playing && v.state != VoiceState::Playing) {
    alSourcePlay(v.source);
    v.state = VoiceState::Playing;
  } else if (desired == VoiceState::Paused && v.state == VoiceState::Playing) {
    alSourcePause(v.source);
    v.state = VoiceState::Paused;
  } else if (desired == VoiceState::Stopped &&
             (v.state == VoiceState::Playing || v.state == VoiceState::Paused)) {
    alSourceStop(v.source);
    v.state = VoiceState::Stopped;
  }
}

VoiceState device_state(ALuint id) {
  ALint st = 0;
  alGetSourcei(id, AL_SOURCE_STATE, &st);
  if (st == AL_PLAYING) return VoiceState::Playing;
  if (st == AL_PAUSED) return VoiceState::Paused;
  return VoiceState::Stopped;
}

}  // namespace

AudioSystem::AudioSystem(Runtime& runtime, bool open_device) : runtime_(runtime) {
  if (!open_device) return;
  ALCdevice* dev = alcOpenDevice(nullptr);
  if (!dev) {
    log::info("No audio device: the game runs without sound");
    return;
  }
  ALCcontext* ctx = alcCreateContext(dev, nullptr);
  if (!ctx || !alcMakeContextCurrent(ctx)) {
    // The context has to go before its device can be closed.
    if (ctx) alcDestroyContext(ctx);
    alcCloseDevice(dev);
    log::info("No audio device: the game runs without sound");
    return;
  }
  device_ = std::make_shared<Device>();
  device_->device = dev;
  device_->context = ctx;
  const ALCchar* name = alcGetString(dev, ALC_DEVICE_SPECIFIER);
  device_->name = name ? name : "";
  if (alcIsExtensionPresent(dev, "ALC_SOFT_pause_device")) {
    device_->pause =
        reinterpret_cast<LPALCDEVICEPAUSESOFT>(alcGetProcAddress(dev, "alcDevicePauseSOFT"));
    device_->resume =
        reinterpret_cast<LPALCDEVICERESUMESOFT>(alcGetProcAddress(dev, "alcDeviceResumeSOFT"));
  }
  // With OpenAL's default reference distance and rolloff of 1, a sound at distance 10 has a gain
  // of 1 / (1 + 9) = 0.1, and anything nearer than 1 is not made louder.
  alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
  log::infof("Audio device: {}", device_->name);
}

AudioSystem::~AudioSystem() {
  if (!device_) return;
  device_->make_current();
  // Voices first (they use the buffers), then the buffers, then the device.
  for (AudioSource* s : runtime_.all_components<AudioSource>()) {
    if (voice_of(s->voice, device_.get())) s->voice.reset();
    for (auto& shot : s->one_shots_)
      if (voice_of(shot.voice, device_.get())) shot.voice.reset();
  }
  for (auto& [key, b] : device_->buffers) alDeleteBuffers(1, &b.id);
  device_->buffers.clear();
  // A context must not be current when it is destroyed.
  alcMakeContextCurrent(nullptr);
  alcDestroyContext(device_->context);
  alcCloseDevice(device_->device);
  // Released last, because the voice deleters above lock the device to delete their sources. Any
  // voice still held after this finds it gone.
  device_.reset();
}

bool AudioSystem::has_device() const {
  return device_ != nullptr;
}

std::string AudioSystem::device_name() const {
  return device_ ? device_->name : "";
}

// Returns the cached OpenAL buffer for the clip's samples, uploading them on first use, or 0 when
// there is nothing to play. The caller must have checked device_ and made its context current.
unsigned AudioSystem::buffer_for(AudioClip& clip) {
  std::shared_ptr<ClipData> data = load_clip(clip);
  if (!data->ok || data->samples.empty()) return 0;
  auto it = device_->buffers.find(data.get());
  if (it != device_->buffers.end() && !it->second.data.expired()) return it->second.id;
  // The entry belongs to freed data whose address has been reused, so its buffer holds the wrong
  // samples.
  if (it != device_->buffers.end()) {
    alDeleteBuffers(1, &it->second.id);
    device_->buffers.erase(it);
  }
  alGetError();
  ALuint id = 0;
  alGenBuffers(1, &id);
  // The size is passed in bytes: 1000 samples of two bytes each give 2000.
  alBufferData(id, data->channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16,
               data->samples.data(), static_cast<ALsizei>(data->samples.size() * sizeof(int16_t)),
               data->sample_rate);
  if (alGetError() != AL_NO_ERROR) {
    log::infof("Cannot play audio clip {}: the device refused its samples", clip.path);
    alDeleteBuffers(1, &id);
    data->ok = false;  // silent from now on, logged once
    return 0;
  }
  device_->buffers[data.get()] = {data, id};
  return id;
}

void AudioSystem::render() {
  if (!device_) return;
  device_->make_current();
  place_listener();
  // A snapshot: settling a one-shot source can schedule its object's removal.
  for (AudioSource* s : runtime_.all_components<AudioSource>()) sync(*s);
}

void AudioSystem::place_listener() {
  alListenerf(AL_GAIN, AudioListener::volume);
  // Only the first listener found is used; the return ends the loop.
  for (AudioListener* l : runtime_.components<AudioListener>()) {
    const Transform& t = l->transform();
    const Vec3 p = t.position(), f = t.forward(), u = t.up();
    alListener3f(AL_POSITION, p.x, p.y, -p.z);
    // Forward comes first, then up, both with z negated: our forward (0, 0, 1) becomes (0, 0, -1).
    const ALfloat orientation[6] = {f.x, f.y, -f.z, u.x, u.y, -u.z};
    alListenerfv(AL_ORIENTATION, orientation);
    return;
  }
  alListener3f(AL_POSITION, 0, 0, 0);
}

void AudioSystem::sync(AudioSource& s) {
  s.settle();
  // At pitch 0 the source clock stands still, so the voice is paused rather than played at the
  // small minimum pitch that apply() sets.
  const bool running = s.running() && s.pitch > 0.0f;

  // The source's own clip.
  Voice* v = voice_of(s.voice, device_.get());
  if (!s.clip_active()) {
    // The voice is kept, so the next play() can reuse it.
    if (v) drive(*v, VoiceState::Stopped);
  } else if (unsigned buffer = buffer_for(*s.clip)) {
    if (!v) {
      s.voice = make_voice(device_);
      v = voice_of(s.voice, device_.get());
    }
    if (v) {
      const ClipData* data = static_cast<const ClipData*>(s.clip->buffer.get());
      if (v->generation != s.generation_ || v->data != data) {
        // play() again, or a new clip: start over from where the source says it is.
        alSourceStop(v->source);
        // A buffer can be attached only to a source that is not playing or paused, hence the stop
        // before it. The offset is set afterwards, so it applies to the new buffer.
        alSourcei(v->source, AL_BUFFER, static_cast<ALint>(buffer));
        alSourcef(v->source, AL_SEC_OFFSET, s.time());
        v->generation = s.generation_;
        v->data = data;
        // Makes drive() below issue a fresh play command.
        v->state = VoiceState::Stopped;
      }
      // Repeated on every sync so that changes to volume, pitch, mute or position are heard while
      // the clip plays.
      apply(v->source, s, s.volume, s.loop);
      drive(*v, running ? VoiceState::Playing : VoiceState::Paused);
    }
  }

  // One-shots over it; ended ones were dropped by settle() and their voices went with them.
  for (AudioSource::OneShot& shot : s.one_shots_) {
    Voice* ov = voice_of(shot.voice, device_.get());
    if (!ov) {
      unsigned buffer = shot.clip ? buffer_for(*shot.clip) : 0;
      // Without a buffer or a free voice the shot stays silent but remains listed, and the next
      // sync tries again.
      if (!buffer) continue;
      shot.voice = make_voice(device_);
      ov = voice_of(shot.voice, device_.get());
      if (!ov) continue;
      alSourcei(ov->source, AL_BUFFER, static_cast<ALint>(buffer));
      ov->state = VoiceState::Stopped;
    }
    // The two volumes multiply, so 0.5 and 0.8 give 0.4. A one-shot does not loop even when its
    // source does.
    apply(ov->source, s, s.volume * shot.volume, false);
    drive(*ov, running ? VoiceState::Playing : VoiceState::Paused);
  }
}

void AudioSystem::app_paused(bool paused) {
  // In the background no frame runs; the device must not keep playing on its own.
  if (!device_) return;
  if (paused && device_->pause) device_->pause(device_->device);
  if (!paused && device_->resume) device_->resume(device_->device);
}

void AudioSystem::scene_loaded(int) {
  // Decode and upload the new scene's clips now rather than at their first play.
  if (!device_) return;
  device_->make_current();
  for (AudioSource* s : runtime_.all_components<AudioSource>())
    if (s->clip) buffer_for(*s->clip);
}

AudioSystem::VoiceState AudioSystem::voice_state(const AudioSource& source) const {
  if (!device_) return VoiceState::None;
  Voice* v = voice_of(source.voice, device_.get());
  if (!v) return VoiceState::None;
  device_->make_current();
  // Asks OpenAL itself instead of the recorded state, so a voice that ran to its end reports
  // Stopped.
  return device_state(v->source);
}

int AudioSystem::one_shot_voices(const AudioSource& source) const {
  if (!device_) return 0;
  device_->make_current();
  int n = 0;
  for (const auto& shot : source.one_shots_)
    if (Voice* v = voice_of(shot.voice, device_.get()))
      n += device_state(v->source) == VoiceState::Playing;
  return n;
}

float AudioSystem::device_gain() const {
  if (!device_) return 1.0f;
  device_->make_current();
  ALfloat g = 1;
  alGetListenerf(AL_GAIN, &g);
  return g;
}

}  // namespace engine
