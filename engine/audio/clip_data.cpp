// WAV and Ogg Vorbis decoding, and loading clips from the assets folder.
#include "engine/audio/clip_data.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "engine/core/log.h"

#define STB_VORBIS_HEADER_ONLY  // the implementation is compiled into Debian's libstb
#include <stb_vorbis.h>

namespace engine {

namespace {

// Builds the value byte by byte, so neither the host's byte order nor the alignment of p matters:
// 44 AC 00 00 gives 0xAC44, which is 44100.
uint32_t read_u32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t read_u16(const uint8_t* p) {
  return uint16_t(p[0] | p[1] << 8);
}

// Clamps before scaling because a float outside the int16_t range has no defined conversion. The
// cast drops the fraction: 0.5 gives 16383, and -1 gives -32767, not -32768.
int16_t to_i16(float v) {
  v = std::clamp(v, -1.0f, 1.0f);
  return static_cast<int16_t>(v * 32767.0f);
}

// Format tags of the WAV "fmt " chunk.
constexpr uint16_t kPcm = 1, kFloat = 3, kExtensible = 0xFFFE;

// Walks the chunks first and converts afterwards, so the order of "fmt " and "data" does not
// matter. The RIFF tag is checked by decode_audio; every early return leaves ok false and sets
// error.
ClipData decode_wav(std::span<const uint8_t> b, std::string& error) {
  ClipData out;
  if (b.size() < 12 || std::memcmp(b.data() + 8, "WAVE", 4) != 0) {
    error = "not a WAVE file";
    return out;
  }
  uint16_t format = 0, channels = 0, bits = 0, block = 0;
  uint32_t rate = 0;
  bool have_fmt = false;
  std::span<const uint8_t> data;
  size_t at = 12;
  // Requiring a whole 8-byte header also keeps b.size() - body from wrapping below zero.
  while (at + 8 <= b.size()) {
    const uint8_t* h = b.data() + at;
    const uint32_t size = read_u32(h + 4);
    const size_t body = at + 8;
    const size_t avail = std::min<size_t>(size, b.size() - body);  // a cut-off last chunk
    if (std::memcmp(h, "fmt ", 4) == 0) {
      if (avail < 16) {
        error = "fmt chunk too short";
        return out;
      }
      const uint8_t* f = b.data() + body;
      format = read_u16(f);
      channels = read_u16(f + 2);
      rate = read_u32(f + 4);
      block = read_u16(f + 12);
      bits = read_u16(f + 14);
      // The sub-format's first two bytes hold the real tag. If the chunk is too short for them,
      // the format stays kExtensible and is rejected below.
      if (format == kExtensible && avail >= 26) format = read_u16(f + 24);  // sub-format GUID
      have_fmt = true;
    } else if (std::memcmp(h, "data", 4) == 0) {
      data = b.subspan(body, avail);
    }
    at = body + size + (size & 1);  // chunks are padded to even sizes
  }
  // An empty data chunk still has a non-null pointer into b, so it passes here and gives a valid
  // clip of 0 s.
  if (!have_fmt || data.data() == nullptr) {
    error = have_fmt ? "no data chunk" : "no fmt chunk";
    return out;
  }
  if (channels < 1 || channels > 2) {
    error = "unsupported channel count " + std::to_string(channels);
    return out;
  }
  if (rate == 0 || rate > 384000) {
    error = "bad sample rate " + std::to_string(rate);
    return out;
  }
  const bool pcm_ok = format == kPcm && (bits == 8 || bits == 16 || bits == 24 || bits == 32);
  const bool float_ok = format == kFloat && (bits == 32 || bits == 64);
  if (!pcm_ok && !float_ok) {
    error = "unsupported sample format " + std::to_string(format) + "/" + std::to_string(bits) +
            " bits";
    return out;
  }
  const size_t bytes_per_sample = bits / 8;
  // One block is one sample for each channel, 2 * 2 = 4 bytes for 16-bit stereo. A match also
  // means block is not zero, which the division below relies on.
  if (block != channels * bytes_per_sample) {
    error = "bad block size " + std::to_string(block);
    return out;
  }
  // Dividing first drops an incomplete last block: 10 bytes of 16-bit stereo make 2 blocks, so 4
  // samples.
  const size_t count = data.size() / block * channels;
  out.samples.resize(count);
  const uint8_t* p = data.data();
  for (size_t i = 0; i < count; ++i, p += bytes_per_sample) {
    int16_t v = 0;
    if (format == kFloat) {
      if (bits == 32) {
        float f;
        // Copied rather than cast, as p may not be aligned for a float.
        std::memcpy(&f, p, 4);
        v = to_i16(f);
      } else {
        double d;
        std::memcpy(&d, p, 8);
        v = to_i16(static_cast<float>(d));
      }
    } else if (bits == 8) {
      // Moves the midpoint to zero and scales up: 0 becomes -32768, 128 becomes 0 and 255 becomes
      // 32512.
      v = static_cast<int16_t>((int(p[0]) - 128) << 8);  // 8-bit WAV is unsigned
    } else {
      // Little-endian signed; the top two bytes are the 16-bit value.
      v = static_cast<int16_t>(p[bytes_per_sample - 2] | p[bytes_per_sample - 1] << 8);
    }
    out.samples[i] = v;
  }
  out.channels = channels;
  out.sample_rate = static_cast<int>(rate);
  out.seconds = static_cast<float>(count / channels) / static_cast<float>(rate);
  out.ok = true;
  return out;
}

ClipData decode_ogg(std::span<const uint8_t> b, std::string& error) {
  ClipData out;
  int channels = 0, rate = 0;
  short* pcm = nullptr;
  // The result counts samples per channel and is negative on failure. The library allocates pcm
  // with malloc, so each path past the next check must free it.
  const int frames =
      stb_vorbis_decode_memory(b.data(), static_cast<int>(b.size()), &channels, &rate, &pcm);
  if (frames < 0 || !pcm) {
    error = "damaged Ogg Vorbis data";
    return out;
  }
  if (channels < 1 || channels > 2 || rate <= 0) {
    std::free(pcm);
    error = "unsupported channel count " + std::to_string(channels);
    return out;
  }
  out.samples.assign(pcm, pcm + static_cast<size_t>(frames) * static_cast<size_t>(channels));
  std::free(pcm);
  out.channels = channels;
  out.sample_rate = rate;
  out.seconds = static_cast<float>(frames) / static_cast<float>(rate);
  out.ok = true;
  return out;
}

}  // namespace

ClipData decode_audio(std::span<const uint8_t> bytes, std::string& error) {
  if (bytes.size() >= 4 && std::memcmp(bytes.data(), "RIFF", 4) == 0)
    return decode_wav(bytes, error);
  if (bytes.size() >= 4 && std::memcmp(bytes.data(), "OggS", 4) == 0)
    return decode_ogg(bytes, error);
  error = bytes.empty() ? "empty file" : "not a WAV or Ogg Vorbis file";
  return {};
}

// The result is stored on the clip even when loading fails, so a bad file is neither read nor
// logged again. The cast is unchecked: clip.buffer must hold nothing but a ClipData.
std::shared_ptr<ClipData> load_clip(AudioClip& clip) {
  if (clip.buffer) return std::static_pointer_cast<ClipData>(clip.buffer);
  auto data = std::make_shared<ClipData>();
  if (clip.path.empty()) {
    // Made by code (tests, generated sounds): silent, as long as it says.
    data->ok = clip.length > 0;
    // samples stays empty and sample_rate 0 here although ok can be true, so ok alone does not
    // promise audio to play.
    data->seconds = std::max(clip.length, 0.0f);
    if (!data->ok) log::info("Cannot play audio clip: it has no file and no length");
  } else {
    const auto file = Assets::global().resolve(clip.path);
    std::ifstream in(file, std::ios::binary);
    std::string error;
    if (!in) {
      error = "no such file";
    } else {
      std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                 std::istreambuf_iterator<char>());
      *data = decode_audio(bytes, error);
    }
    if (!data->ok)
      log::infof("Cannot play audio clip {}: {} ({})", clip.path, error, file.string());
  }
  // Also turns a negative length set by code into 0.
  clip.length = data->ok ? data->seconds : 0.0f;
  clip.buffer = data;
  return data;
}

}  // namespace engine
