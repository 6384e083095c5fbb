#pragma once
// Decoded audio: clips from WAV (PCM 8/16/24/32-bit, float) or Ogg Vorbis files, as 16-bit
// samples, decoded once per clip and kept on the clip.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/scene/assets.h"

namespace engine {

struct ClipData {
  std::vector<int16_t> samples;  // interleaved
  int channels = 1;
  int sample_rate = 0;
  bool ok = false;       // false: missing or undecodable, plays silently for 0 s
  float seconds = 0.0f;  // length; a silent clip made by code has a length and no samples
};

// Decodes a whole file's bytes (the format is told by its first bytes, not its name). On
// failure returns a ClipData with ok false and sets error to the reason.
ClipData decode_audio(std::span<const uint8_t> bytes, std::string& error);

// The clip's decoded data, loading it from the assets folder on first use and setting its
// length. A missing or undecodable file is logged once, with its path, and gives ok == false.
// A clip with no path but a length set by code is a silent clip of that length.
std::shared_ptr<ClipData> load_clip(AudioClip& clip);

}  // namespace engine
