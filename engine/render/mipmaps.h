#pragma once
// The smaller levels of a texture, each half the size of the one before (at least 1) and made
// of the 2x2 average of the pixels above it, down to 1x1.
//
// Textures are uploaded with these instead of glGenerateMipmap: under Mesa's software renderer
// the driver compiles a shader for the first mipmap generation of each kind of texture, 50 ms
// and more, which made the first menu frame and the level's first frame long.
#include <vector>

namespace engine::render_detail {

struct MipLevel {
  int width = 0, height = 0;
  std::vector<unsigned char> pixels;  // rows packed, `channels` bytes a pixel
};

// Levels 1, 2, ... of a `width` x `height` image of `channels` bytes a pixel (rows packed).
// An odd last row or column is averaged into the pixel beside it.
std::vector<MipLevel> smaller_mip_levels(int width, int height, int channels,
                                         const unsigned char* pixels);

}  // namespace engine::render_detail
