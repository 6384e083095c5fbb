// The audio data side: source state on the frame clock, one-shots, and the class-wide listener
// volume and pause. Nothing here needs a sound card; the audio system plays what it says.
#include "engine/audio/audio.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/clip_data.h"
#include "engine/core/runtime.h"

namespace engine {

// Keeps playback as arithmetic on a per-source clock. The clock is stored as an anchor pair, a
// clock value and the frame time it was taken, and clock() extends it by the time passed since.
// play(), pause() and play_one_shot() first call settle(), which moves the anchor to now, and only
// then change state, so time already spent is counted under the old state. Queries such as
// is_playing() compute from the clock without changing anything, while update() settles to drop
// what has ended.
float AudioListener::volume = 1.0f;
bool AudioListener::pause = false;

namespace {
// The clip's length, loading it if needed; 0 for a clip that cannot be played.
float playable_length(const std::shared_ptr<AudioClip>& c) {
  if (!c) return 0.0f;
  auto data = load_clip(*c);
  return data->ok ? data->seconds : 0.0f;
}
}  // namespace

// --- the source clock ----------------------------------------------------------------------

bool AudioSource::running() const {
  return !paused_ && !AudioListener::pause;
}

double AudioSource::now() const {
  return game_object().runtime().time().unscaled_time;
}

// While held, the clock stays at its anchor value; otherwise it grows by elapsed time times pitch.
// Anchored at 2 when the time was 10, with pitch 1.5, it reads 5 at time 12. A negative pitch
// counts as 0, so the clock does not run backwards.
double AudioSource::clock() const {
  if (!running()) return clock_at_anchor_;
  return clock_at_anchor_ + (now() - anchor_time_) * std::max(pitch, 0.0f);
}

double AudioSource::clip_position() const {
  return clock() - clip_start_clock_;
}

bool AudioSource::clip_active() const {
  if (!playing_ || !clip) return false;
  return loop || clip_position() < clip->length;
}

// The clock is read before either anchor field changes, since it depends on both. On a held source
// the value stays the same and only the anchor time moves, which is how paused time is left out.
void AudioSource::settle() {
  const double c = clock();
  clock_at_anchor_ = c;
  anchor_time_ = now();
  if (playing_ && !clip_active()) playing_ = false;
  for (OneShot& s : one_shots_) s.remaining = static_cast<float>(s.ends_at - c);
  one_shots_.erase(std::remove_if(one_shots_.begin(), one_shots_.end(),
                                  [c](const OneShot& s) { return s.ends_at <= c; }),
                   one_shots_.end());
  // A paused source is kept even with nothing left to play. The flag is cleared before the removal
  // is requested, so later calls do not request it again.
  if (destroy_when_done_ && !playing_ && !paused_ && one_shots_.empty()) {
    destroy_when_done_ = false;
    runtime().destroy(&game_object());
  }
}

// --- what game code calls ------------------------------------------------------------------

void AudioSource::play() {
  if (!clip || !is_active_and_enabled()) return;
  settle();
  const float length = playable_length(clip);
  paused_ = false;
  // The settled clock becomes the clip's zero point, so clip_position() starts at 0 even when the
  // clip was already playing.
  clip_start_clock_ = clock_at_anchor_;
  ++generation_;
  playing_ = length > 0.0f;  // a clip that cannot be loaded is over at once
}

void AudioSource::pause() {
  if (paused_ || !is_playing()) return;
  settle();
  paused_ = true;
}

void AudioSource::unpause() {
  if (!paused_) return;
  // Must run while paused_ is still true; otherwise the whole pause would be counted as played.
  settle();
  paused_ = false;
}

void AudioSource::stop() {
  if (playing_ || !one_shots_.empty()) settle();
  playing_ = false;
  paused_ = false;
  one_shots_.clear();
}

void AudioSource::play_one_shot(std::shared_ptr<AudioClip> c, float volume_scale) {
  if (!c || !is_active_and_enabled()) return;
  const float length = playable_length(c);
  if (length <= 0.0f) return;
  settle();
  OneShot s;
  s.clip = std::move(c);
  s.volume = volume_scale;
  s.remaining = length;
  // The end is in clock units, so pitch shortens or stretches it: a 3 s clip at pitch 2 ends after
  // 1.5 s. On a paused source the shot waits, because the clock is not moving.
  s.ends_at = clock_at_anchor_ + length;
  one_shots_.push_back(std::move(s));
}

bool AudioSource::is_playing() const {
  if (paused_ || (!playing_ && one_shots_.empty())) return false;
  if (clip_active()) return true;
  const double c = clock();
  for (const OneShot& s : one_shots_)
    if (s.ends_at > c) return true;
  return false;
}

float AudioSource::time() const {
  if (!playing_ || !clip_active()) return 0.0f;
  const double p = clip_position();
  // The position of a looping clip keeps growing, so it is wrapped here: position 10 in a 4 s clip
  // gives 2.
  if (loop && clip->length > 0) return static_cast<float>(std::fmod(p, double(clip->length)));
  return static_cast<float>(p);
}

int AudioSource::one_shots_playing() const {
  if (paused_ || one_shots_.empty()) return 0;
  const double c = clock();
  return static_cast<int>(std::count_if(one_shots_.begin(), one_shots_.end(),
                                        [c](const OneShot& s) { return s.ends_at > c; }));
}

void AudioSource::set_playing(bool playing) {
  // Copies and scene loads write this property before the object is awake: only a live
  // source acts on it.
  if (!awoken_ || playing == is_playing()) return;
  if (playing)
    play();
  else
    stop();
}

AudioSource* AudioSource::play_clip_at_point(std::shared_ptr<AudioClip> c, Vec3 position,
                                             float volume) {
  // Checked before the object is created, so a null return leaves no empty object in the scene.
  if (!c || playable_length(c) <= 0.0f || !Runtime::has_current()) return nullptr;
  Runtime& rt = Runtime::current();
  GameObject* obj = rt.create_object("One shot audio");
  obj->transform().set_position(position);
  AudioSource* s = obj->add_component<AudioSource>();
  s->clip = std::move(c);
  s->volume = volume;
  s->spatial_blend = 1.0f;
  s->play();
  // Set only after play(): its settle() runs while nothing is playing yet and would otherwise
  // request the object's removal at once.
  s->destroy_when_done_ = true;
  return s;
}

// --- lifecycle -----------------------------------------------------------------------------

void AudioSource::awake() {
  awoken_ = true;
  // Without this the first reading would count all the time that passed before the source existed.
  anchor_time_ = now();
}

void AudioSource::on_enable() {
  if (play_on_awake) play();
}

void AudioSource::on_disable() {
  stop();
}

void AudioSource::update() {
  settle();
}

void AudioSource::on_destroy() {
  // Cleared first because stop() may settle, and a clip found finished there would request removal
  // of an object already being destroyed.
  destroy_when_done_ = false;
  stop();
  voice.reset();
}

// --- the listener --------------------------------------------------------------------------

void AudioListener::set_volume(float v) {
  volume = std::clamp(v, 0.0f, 1.0f);
}

void AudioListener::set_pause(bool p) {
  if (p == pause) return;
  // Every clock is anchored at the moment of the change, so paused sources resume where they
  // were.
  if (Runtime::has_current())
    for (AudioSource* s : Runtime::current().all_components<AudioSource>()) s->settle();
  // Changed only after the loop, since settle() reads the old value through running().
  pause = p;
}


// --- registry ------------------------------------------------------------------------------

void AudioSource::reflect(TypeBuilder<AudioSource>& t) {
  t.field("clip", &AudioSource::clip)
      .field("volume", &AudioSource::volume)
      .field("pitch", &AudioSource::pitch)
      .field("loop", &AudioSource::loop)
      .field("play_on_awake", &AudioSource::play_on_awake)
      .field("mute", &AudioSource::mute)
      .field("spatial_blend", &AudioSource::spatial_blend)
      .property("is_playing", &AudioSource::is_playing, &AudioSource::set_playing)
      .method("play", &AudioSource::play)
      .method("pause", &AudioSource::pause)
      .method("unpause", &AudioSource::unpause)
      .method("stop", &AudioSource::stop);
}

void AudioListener::reflect(TypeBuilder<AudioListener>& t) {
  t.static_property<float>("volume", &AudioListener::get_volume, &AudioListener::set_volume)
      .static_property<bool>("pause", &AudioListener::get_pause, &AudioListener::set_pause);
}

void register_audio_types(Registry& registry) {
  registry.add<AudioSource>("AudioSource");
  registry.add<AudioListener>("AudioListener");
}

}  // namespace engine
