// Audio state as game code sees it: the same with a device (OpenAL's null output) and with
// none, so headless runs and tests can rely on it.
#include <gmock/gmock.h>

#include <cstdlib>

#include "audio_fixture.h"

namespace {

using engine::AudioListener;
using engine::AudioSource;
using engine::AudioSystem;
using Voice = engine::AudioSystem::VoiceState;

// The parameter: whether the system opens a device.
class AudioState : public audiotest::AudioFixture, public ::testing::WithParamInterface<bool> {
 protected:
  // The fixture base is built first, so ALSOFT_DRIVERS has its value and the captured log is empty
  // before `system` may open a device.
  AudioState() : system(rt, GetParam()) { rt.add_system(&system); }
  // `system` is a member of this class and is destroyed before the base's `rt`, so the runtime has
  // to let go of it here or it would keep a dangling pointer.
  ~AudioState() override { rt.remove_system(&system); }

  // The device's view of a source, where there is a device.
  void expect_voice(const AudioSource* s, Voice want, const char* when) {
    // In the Silent run this check passes without looking, so a test must also check the source's
    // own state to prove anything there.
    if (!system.has_device()) return;
    EXPECT_EQ(system.voice_state(*s), want) << when;
  }

  // Declared here rather than in the shared fixture because the parameter decides how it is built.
  AudioSystem system;
};

// Each TEST_P below runs twice, once per value, with a name ending in Silent or Device.
INSTANTIATE_TEST_SUITE_P(, AudioState, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Device" : "Silent"; });

// The log was cleared before the system was built, so a line written while it started up would
// still be there to fail the Silent case.
TEST_P(AudioState, DeviceOpensUnderTheNullDriverOrNotAtAll) {
  EXPECT_EQ(system.has_device(), GetParam());
  if (!GetParam()) {
    EXPECT_TRUE(engine::log::captured().empty());
  }
}

// At 60 frames a second the half-second clip ends at frame 30. The checks sit at frames 29 and 31,
// so rounding at the exact end cannot decide the result.
TEST_P(AudioState, ClipPlaysForItsLengthWhileALoopKeepsGoing) {
  AudioSource* once = source("Once", "half.wav");
  AudioSource* looped = source("Looped", "half.wav", true);
  once->play();
  looped->play();
  EXPECT_FLOAT_EQ(once->clip->length, 0.5f);  // known once decoded
  EXPECT_TRUE(once->is_playing());
  frames(1);
  expect_voice(once, Voice::Playing, "after the first frame");
  frames(28);  // 29/60 s
  EXPECT_TRUE(once->is_playing());
  frames(2);  // 31/60 s
  EXPECT_FALSE(once->is_playing());
  expect_voice(once, Voice::Stopped, "after its length");
  EXPECT_TRUE(looped->is_playing());
  // The game's pause menu stops scaled time; sound runs on unscaled time.
  engine::Time::set_time_scale(0);
  seconds(1.25);
  engine::Time::set_time_scale(1);
  EXPECT_TRUE(looped->is_playing());
  // 31 frames and then 75 more make about 1.767 s; taking off three whole rounds of 0.5 s leaves
  // about 0.267 s.
  EXPECT_NEAR(looped->time(), std::fmod(31 / 60.0 + 1.25, 0.5), 1e-3);
  looped->stop();
  EXPECT_FALSE(looped->is_playing());
  EXPECT_FLOAT_EQ(looped->time(), 0.0f);
}

TEST_P(AudioState, SourcePauseHoldsThePlaceAndPlayRestarts) {
  AudioSource* s = source("S", "half.wav");
  s->play();
  seconds(0.2);
  s->pause();
  EXPECT_FALSE(s->is_playing());
  EXPECT_TRUE(s->is_paused());
  seconds(1);
  expect_voice(s, Voice::Paused, "paused");
  EXPECT_NEAR(s->time(), 0.2, 1e-3) << "held where it was paused";
  s->unpause();
  EXPECT_TRUE(s->is_playing());
  EXPECT_NEAR(s->time(), 0.2, 1e-3);
  // 0.4 s of the clip has now been heard, so it still has 0.1 s to go.
  seconds(0.2);
  EXPECT_TRUE(s->is_playing());
  // Had play() gone on from 0.4 s, the next 0.4 s would run past the end at 0.5 s; still playing
  // after them proves the restart.
  s->play();  // from the start again
  EXPECT_NEAR(s->time(), 0.0, 1e-6);
  seconds(0.4);
  EXPECT_TRUE(s->is_playing());
  seconds(0.2);
  EXPECT_FALSE(s->is_playing());
}

TEST_P(AudioState, ListenerPauseHoldsEverySourceAndResumesWhereItWas) {
  AudioSource* music = source("Music", "loop.wav", true);
  AudioSource* effect = source("Effect", "half.wav");
  music->play();
  effect->play();
  seconds(0.25);
  // Unlike a source's own pause(), which makes is_playing() false, the listener's pause leaves it
  // true while the time stands still.
  AudioListener::set_pause(true);
  seconds(2);
  // Held, not ended: the half-second effect is still in the middle.
  EXPECT_TRUE(effect->is_playing());
  EXPECT_NEAR(effect->time(), 0.25, 1e-3);
  EXPECT_NEAR(music->time(), 0.25, 1e-3);
  expect_voice(effect, Voice::Paused, "listener paused");
  expect_voice(music, Voice::Paused, "listener paused");
  // A source started during the pause waits at its beginning.
  AudioSource* late = source("Late", "short.wav");
  late->play();
  seconds(1);
  EXPECT_TRUE(late->is_playing());
  EXPECT_NEAR(late->time(), 0.0, 1e-6);

  AudioListener::set_pause(false);
  // A frame runs before the voices are looked at, so the system has had its turn to pass the
  // change on to the device.
  frames(1);
  expect_voice(effect, Voice::Playing, "listener resumed");
  expect_voice(late, Voice::Playing, "listener resumed");
  // Both had a quarter of a second left.
  seconds(0.2);
  EXPECT_TRUE(effect->is_playing());
  EXPECT_TRUE(late->is_playing());
  // Since the resume 1 + 12 + 6 = 19 frames have run, about 0.317 s, which is past the 0.25 s that
  // were left; at 13 frames, about 0.217 s, both were still going.
  seconds(0.1);
  EXPECT_FALSE(effect->is_playing());
  EXPECT_FALSE(late->is_playing());
  EXPECT_TRUE(music->is_playing());
}

TEST_P(AudioState, ListenerVolumeIsTheMasterGainAndStopsNothing) {
  AudioSource* music = source("Music", "loop.wav", true);
  music->play();
  struct Case {
    float set, volume;
  };
  // Values outside 0...1 are clamped: 3 becomes 1 and -1 becomes 0. The volume is class-wide, and
  // the last case leaves it at 1.
  for (Case c : {Case{0.0f, 0.0f}, Case{0.4f, 0.4f}, Case{3.0f, 1.0f}, Case{-1.0f, 0.0f},
                 Case{1.0f, 1.0f}}) {
    AudioListener::set_volume(c.set);
    frames(1);
    EXPECT_FLOAT_EQ(AudioListener::volume, c.volume) << "set " << c.set;
    if (system.has_device()) {
      EXPECT_FLOAT_EQ(system.device_gain(), c.volume) << "set " << c.set;
    }
    EXPECT_TRUE(music->is_playing()) << "set " << c.set;
  }
}

TEST_P(AudioState, OneShotPlaysOverTheCurrentSoundWithoutStoppingIt) {
  AudioSource* s = source("Bike", "loop.wav", true);
  s->play();
  seconds(0.1);
  s->play_one_shot(clip("short.wav"), 0.5f);
  s->play_one_shot(clip("half.wav"));
  frames(1);
  EXPECT_EQ(s->one_shots_playing(), 2);
  if (system.has_device()) {
    EXPECT_EQ(system.one_shot_voices(*s), 2);
  }
  expect_voice(s, Voice::Playing, "its own clip goes on");
  // The one-shots are now 19 frames old, about 0.317 s: past the short clip's 0.25 s but not the
  // other's 0.5 s. The next 15 frames bring them to about 0.567 s and end that one too.
  seconds(0.3);
  EXPECT_EQ(s->one_shots_playing(), 1);  // the quarter-second one is over
  seconds(0.25);
  EXPECT_EQ(s->one_shots_playing(), 0);
  EXPECT_TRUE(s->is_playing());
  // 6 + 1 + 18 + 15 = 40 frames, about 0.667 s, so the one-second loop has not wrapped yet and the
  // one-shots did not shift its place.
  EXPECT_NEAR(s->time(), std::fmod(0.1 + 1 / 60.0 + 0.55, 1.0), 1e-3);

  // A one-shot alone makes the source count as playing, until it ends; stop() ends it at once.
  AudioSource* quiet = source("Quiet", "half.wav");
  // play() is not called on this source, so the one-shot is the sole reason for is_playing() to be
  // true.
  quiet->play_one_shot(clip("half.wav"));
  EXPECT_TRUE(quiet->is_playing());
  s->play_one_shot(clip("half.wav"));
  s->stop();
  EXPECT_EQ(s->one_shots_playing(), 0);
  EXPECT_FALSE(s->is_playing());
  seconds(0.6);
  EXPECT_FALSE(quiet->is_playing());
}

TEST_P(AudioState, DisabledSourceStopsAndDoesNotPlay) {
  AudioSource* s = source("Music", "loop.wav", true);
  s->play();
  s->play_one_shot(clip("half.wav"));
  frames(1);
  s->set_enabled(false);
  EXPECT_FALSE(s->is_playing());
  EXPECT_EQ(s->one_shots_playing(), 0);
  frames(1);
  expect_voice(s, Voice::Stopped, "disabled");
  // Calls made while disabled are dropped, not kept for later: enabling the source below does not
  // start it.
  s->play();
  s->play_one_shot(clip("half.wav"));
  EXPECT_FALSE(s->is_playing());

  // Enabled again it stays silent until played; an inactive object is the same.
  s->set_enabled(true);
  EXPECT_FALSE(s->is_playing());
  s->play();
  EXPECT_TRUE(s->is_playing());
  s->game_object().set_active(false);
  EXPECT_FALSE(s->is_playing());
}

TEST_P(AudioState, PlayOnAwakeStartsWhenTheObjectIsShown) {
  engine::GameObject* panel = rt.create_object("Claim");
  panel->set_active(false);
  // The parent is inactive, so the clip and the flag can be set before the source first becomes
  // active.
  auto* s = rt.create_object("Sound", &panel->transform())->add_component<AudioSource>();
  s->clip = clip("half.wav");
  s->play_on_awake = true;
  EXPECT_FALSE(s->is_playing());
  panel->set_active(true);
  EXPECT_TRUE(s->is_playing());
  frames(1);
  expect_voice(s, Voice::Playing, "shown");
}

TEST_P(AudioState, MissingOrBrokenClipIsLoggedOnceAndPlaysForNoTime) {
  struct Case {
    const char* file;
    const char* reason;
  };
  for (Case c : {Case{"nothere.wav", "no such file"}, Case{"broken.wav", "not a WAVE file"},
                 Case{"notes.txt", "not a WAV or Ogg Vorbis file"}}) {
    engine::log::clear_captured();
    // A clip of its own: the shared one remembers (and logged) its failure already.
    auto bad = std::make_shared<engine::AudioClip>();
    bad->path = "sounds/" + std::string(c.file);
    AudioSource* s = source(c.file);
    s->clip = bad;
    s->play();
    EXPECT_FALSE(s->is_playing()) << c.file;
    EXPECT_FLOAT_EQ(s->clip->length, 0.0f);
    s->play();
    s->play_one_shot(bad);
    frames(1);
    EXPECT_FALSE(s->is_playing()) << c.file;
    const std::string path = "sounds/" + std::string(c.file);
    const std::string line = "Cannot play audio clip " + path + ": " + c.reason + " (" +
                             (audiotest::clip_dir() / path).string() + ")";
    // ElementsAre with one element demands exactly one captured line, so the second play(), the
    // one-shot and the frame must add none.
    EXPECT_THAT(engine::log::captured(), ::testing::ElementsAre(line)) << c.file;
  }
}

TEST_P(AudioState, ClipAtAPointIsATemporary3DSourceThatGoesAway) {
  AudioSource* s = AudioSource::play_clip_at_point(clip("short.wav"), {3, 1, -7}, 0.8f);
  ASSERT_NE(s, nullptr);
  // The object is destroyed during the test; the Ref then tests false, where a plain pointer would
  // dangle.
  engine::Ref<engine::GameObject> obj = &s->game_object();
  EXPECT_EQ(obj->name(), "One shot audio");
  EXPECT_EQ(obj->transform().position(), engine::Vec3(3, 1, -7));
  EXPECT_FLOAT_EQ(s->spatial_blend, 1.0f);
  EXPECT_FLOAT_EQ(s->volume, 0.8f);
  frames(1);
  expect_voice(s, Voice::Playing, "at the point");
  seconds(0.2);
  EXPECT_TRUE(obj);
  // 19 frames in all, about 0.317 s, against a clip of 0.25 s; the check before this one was at 13
  // frames, about 0.217 s.
  seconds(0.1);
  EXPECT_FALSE(obj) << "removed when its clip ended";

  // A clip that cannot be loaded gives null, and the search below shows that no object is left
  // behind for it.
  EXPECT_EQ(AudioSource::play_clip_at_point(clip("nothere.wav"), {0, 0, 0}), nullptr);
  EXPECT_EQ(rt.find("One shot audio"), nullptr);
}

TEST_P(AudioState, SilentClipMadeInCodeHasTheLengthItSays) {
  auto c = std::make_shared<engine::AudioClip>();
  // With no path there is no file to decode, so the length set here decides when playing ends:
  // still on at 15 frames (0.25 s), over at 21 (0.35 s).
  c->length = 0.3f;
  AudioSource* s = source("S");
  s->clip = c;
  s->play();
  seconds(0.25);
  EXPECT_TRUE(s->is_playing());
  seconds(0.1);
  EXPECT_FALSE(s->is_playing());
  for (const std::string& line : engine::log::captured())
    EXPECT_EQ(line.find("Cannot play"), std::string::npos) << line;
}

TEST_P(AudioState, PitchSetsHowFastTheClipRuns) {
  AudioSource* s = source("Engine", "half.wav");
  s->pitch = 2.0f;
  s->play();
  seconds(0.2);
  // 0.2 s at pitch 2 covers 0.4 s of the clip, as time() counts in the clip's own seconds. The
  // whole clip takes 0.25 s to run, so it is over at 0.3 s.
  EXPECT_NEAR(s->time(), 0.4, 1e-3);
  seconds(0.1);
  EXPECT_FALSE(s->is_playing());
}

// A machine with no sound device at all: run by ctest as engine_audio.no_device with OpenAL
// given a driver that does not exist (ALSOFT_DRIVERS=none), and skipped elsewhere.
using NoAudioDevice = audiotest::AudioFixture;

TEST_F(NoAudioDevice, TheGameRunsSilentAndSaysSoOnce) {
  // The fixture sets ALSOFT_DRIVERS without overwriting, so a driver name given from outside stays
  // in force.
  if (!std::getenv("PILLION_EXPECT_NO_AUDIO_DEVICE"))
    GTEST_SKIP() << "run with no audio driver by the engine_audio.no_device test";
  AudioSystem system(rt, true);
  rt.add_system(&system);
  EXPECT_FALSE(system.has_device());
  AudioSource* once = source("Once", "half.wav");
  once->play();
  frames(29);
  EXPECT_TRUE(once->is_playing());  // sources keep their time as with a device
  frames(2);
  EXPECT_FALSE(once->is_playing());
  // Matching lines are counted instead of comparing the whole log, so other messages do not fail
  // the test.
  int told = 0;
  for (const std::string& line : engine::log::captured())
    if (line == "No audio device: the game runs without sound") ++told;
  EXPECT_EQ(told, 1);
  // `system` is a local and ends before the fixture's runtime, so it must be taken out first.
  rt.remove_system(&system);
}

}  // namespace
