// Decoding clip files: the WAV variants sound tools write, Ogg Vorbis, and files that are not
// what they claim.
#include <cmath>

#include "audio_fixture.h"
#include "engine/audio/clip_data.h"

namespace {

using audiotest::make_wav;
using audiotest::WavSpec;

struct WavCase {
  const char* name;
  WavSpec spec;
  int tolerance;  // of a 16-bit sample
};

const WavCase kWavs[] = {
    {"16-bit mono", {1, 8000, 16, 1, 800}, 2},
    {"8-bit stereo (unsigned)", {2, 11025, 8, 1, 1000}, 300},
    {"24-bit mono", {1, 44100, 24, 1, 441}, 2},
    {"32-bit PCM stereo", {2, 22050, 32, 1, 500}, 2},
    {"32-bit float mono", {1, 48000, 32, 3, 480}, 2},
    {"extensible 16-bit stereo", {2, 16000, 16, 0xFFFE, 320}, 2},
};

TEST(ClipDecode, WavVariantsDecodeTo16BitWithTheirLength) {
  for (const WavCase& c : kWavs) {
    std::string error;
    engine::ClipData d = engine::decode_audio(make_wav(c.spec), error);
    ASSERT_TRUE(d.ok) << c.name << ": " << error;
    EXPECT_EQ(d.channels, c.spec.channels) << c.name;
    EXPECT_EQ(d.sample_rate, c.spec.rate) << c.name;
    EXPECT_EQ(d.samples.size(), size_t(c.spec.frames * c.spec.channels)) << c.name;
    EXPECT_NEAR(d.seconds, double(c.spec.frames) / c.spec.rate, 1e-6) << c.name;
    // Frame 10 holds sin(1.0) / 2 in every channel.
    const int want = int(std::sin(1.0) * 0.5 * 32767);
    for (int ch = 0; ch < c.spec.channels; ++ch)
      EXPECT_NEAR(d.samples[size_t(10 * c.spec.channels + ch)], want, c.tolerance) << c.name;
  }
}

TEST(ClipDecode, ExtremeSamplesKeepTheirSign) {
  // Full-scale negative and positive values, where a wrong sign extension or an 8-bit offset
  // error shows at once.
  for (int bits : {8, 16, 24}) {
    std::string error;
    auto d = engine::decode_audio(
        make_wav({1, 8000, bits, 1, 2}, [](int i) { return i ? 1.0 : -1.0; }), error);
    ASSERT_TRUE(d.ok) << bits;
    EXPECT_LT(d.samples[0], -32000) << bits;
    EXPECT_GT(d.samples[1], 32000) << bits;
  }
}

TEST(ClipDecode, CutOffDataChunkKeepsTheWholeFramesThere) {
  auto bytes = make_wav({2, 8000, 16, 1, 100});
  bytes.resize(bytes.size() - 7);  // the last frame and a bit of the one before
  std::string error;
  auto d = engine::decode_audio(bytes, error);
  ASSERT_TRUE(d.ok) << error;
  EXPECT_EQ(d.samples.size(), size_t(98 * 2));
}

TEST(ClipDecode, BadFilesSayWhatIsWrong) {
  auto six_channels = make_wav({6, 8000, 16, 1, 10});
  auto no_rate = make_wav({1, 0, 16, 1, 10});
  auto adpcm = make_wav({1, 8000, 16, 1, 10});
  adpcm[20] = 2;  // format tag 2: compressed, not supported
  std::vector<uint8_t> no_data = make_wav({1, 8000, 16, 1, 0});
  no_data.resize(no_data.size() - 8);  // drop the data chunk's header
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* reason;
  };
  const Case cases[] = {
      {"empty", {}, "empty file"},
      {"text", {'h', 'e', 'l', 'l', 'o'}, "not a WAV or Ogg Vorbis file"},
      {"RIFF that is no WAVE",
       {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'A', 'V', 'I', ' '},
       "not a WAVE file"},
      {"six channels", six_channels, "unsupported channel count 6"},
      {"no sample rate", no_rate, "bad sample rate 0"},
      {"compressed", adpcm, "unsupported sample format 2/16 bits"},
      {"no data chunk", no_data, "no data chunk"},
      {"damaged Ogg",
       {'O', 'g', 'g', 'S', 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3},
       "damaged Ogg Vorbis data"},
  };
  for (const Case& c : cases) {
    std::string error;
    auto d = engine::decode_audio(c.bytes, error);
    EXPECT_FALSE(d.ok) << c.name;
    EXPECT_EQ(error, c.reason) << c.name;
  }
}

TEST(ClipDecode, GameMusicDecodesFromOggVorbis) {
  engine::AudioClip music;
  music.path = "sounds/music_menu.ogg";
  engine::Assets::global().set_root(PILLION_ASSETS_DIR);
  auto d = engine::load_clip(music);
  ASSERT_TRUE(d->ok);
  EXPECT_EQ(d->channels, 1);
  EXPECT_GT(music.length, 4.0f);  // a loop of a few seconds
  EXPECT_FLOAT_EQ(music.length, d->seconds);
  // Not silence.
  int loud = 0;
  for (int16_t s : d->samples) loud += std::abs(s) > 1000;
  EXPECT_GT(loud, 1000);
}

}  // namespace
