#pragma once
// A runtime with the audio types registered, an assets folder of generated clips, and a WAV
// writer for the decoder's cases.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/audio/audio_system.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/time.h"
#include "engine/scene/scene_system.h"

namespace audiotest {

struct WavSpec {
  int channels = 1;
  int rate = 8000;
  int bits = 16;
  uint16_t format = 1;  // 1 PCM, 3 float, 0xFFFE extensible (PCM sub-format)
  int frames = 8000;
};

inline void put16(std::vector<uint8_t>& b, uint32_t v) {
  b.push_back(uint8_t(v)), b.push_back(uint8_t(v >> 8));
}
inline void put32(std::vector<uint8_t>& b, uint32_t v) {
  put16(b, v & 0xFFFF), put16(b, v >> 16);
}
inline void tag(std::vector<uint8_t>& b, const char* t) {
  for (int i = 0; i < 4; ++i) b.push_back(uint8_t(t[i]));
}

// A WAV file whose sample i of every channel is `sample(i)` in -1...1.
template <class F>
std::vector<uint8_t> make_wav(const WavSpec& s, F sample) {
  std::vector<uint8_t> data;
  for (int i = 0; i < s.frames; ++i) {
    for (int c = 0; c < s.channels; ++c) {
      const double v = sample(i);
      if (s.format == 3) {
        float f = static_cast<float>(v);
        uint32_t u;
        std::memcpy(&u, &f, 4);
        put32(data, u);
      } else if (s.bits == 8) {
        data.push_back(uint8_t(std::lround(v * 127.0 + 128.0)));
      } else {
        const int64_t full = std::llround(v * (std::pow(2.0, s.bits - 1) - 1));
        for (int k = 0; k < s.bits / 8; ++k) data.push_back(uint8_t(uint64_t(full) >> (8 * k)));
      }
    }
  }
  const bool ext = s.format == 0xFFFE;
  std::vector<uint8_t> b;
  tag(b, "RIFF");
  put32(b, 0);  // patched below
  tag(b, "WAVE");
  tag(b, "fmt ");
  put32(b, ext ? 40 : 16);
  put16(b, s.format);
  put16(b, uint32_t(s.channels));
  put32(b, uint32_t(s.rate));
  const int block = s.channels * s.bits / 8;
  put32(b, uint32_t(s.rate * block));
  put16(b, uint32_t(block));
  put16(b, uint32_t(s.bits));
  if (ext) {
    put16(b, 22);                // extension size
    put16(b, uint32_t(s.bits));  // valid bits
    put32(b, 0);                 // channel mask
    put16(b, 1);                 // sub-format GUID starts with the PCM tag
    for (int i = 0; i < 14; ++i) b.push_back(0);
  }
  tag(b, "LIST");  // an unrelated chunk of odd size, padded, before the data
  put32(b, 3);
  b.insert(b.end(), {'a', 'b', 'c', 0});
  tag(b, "data");
  put32(b, uint32_t(data.size()));
  b.insert(b.end(), data.begin(), data.end());
  const uint32_t riff = uint32_t(b.size() - 8);
  for (int k = 0; k < 4; ++k) b[4 + k] = uint8_t(riff >> (8 * k));
  return b;
}
inline std::vector<uint8_t> make_wav(const WavSpec& s) {
  return make_wav(s, [](int i) { return std::sin(i * 0.1) * 0.5; });
}

inline void write_file(const std::filesystem::path& p, const std::vector<uint8_t>& bytes) {
  std::ofstream out(p, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// The clips every test may use, made once per test run.
inline const std::filesystem::path& clip_dir() {
  static const std::filesystem::path dir = [] {
    auto d = std::filesystem::temp_directory_path() /
             ("pillion-audio-test-" + std::to_string(::getpid()));
    std::filesystem::create_directories(d / "sounds");
    write_file(d / "sounds/half.wav", make_wav({1, 8000, 16, 1, 4000}));   // 0.5 s
    write_file(d / "sounds/short.wav", make_wav({1, 8000, 16, 1, 2000}));  // 0.25 s
    write_file(d / "sounds/loop.wav", make_wav({2, 8000, 16, 1, 8000}));   // 1 s, stereo
    write_file(d / "sounds/broken.wav", {'R', 'I', 'F', 'F', 1, 2, 3});
    write_file(d / "sounds/notes.txt", {'h', 'e', 'l', 'l', 'o'});
    return d;
  }();
  return dir;
}

class AudioFixture : public ::testing::Test {
 protected:
  AudioFixture() : scenes(rt, {}) {
    setenv("ALSOFT_DRIVERS", "null", 0);  // a device with no output, where none is set
    engine::register_audio_types(engine::Registry::global());
    engine::Assets::global().set_root(clip_dir());
    engine::log::clear_captured();
  }

  std::shared_ptr<engine::AudioClip> clip(const std::string& name) {
    return engine::Assets::global().clip("sounds/" + name);
  }
  engine::AudioSource* source(const std::string& name, const std::string& clip_name = "half.wav",
                              bool loop = false) {
    auto* s = rt.create_object(name)->add_component<engine::AudioSource>();
    s->clip = clip(clip_name);
    s->loop = loop;
    return s;
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) rt.frame();
  }
  void seconds(double s) { frames(static_cast<int>(std::lround(s * 60))); }

  engine::Runtime rt;
  engine::SceneSystem scenes;
};

}  // namespace audiotest
