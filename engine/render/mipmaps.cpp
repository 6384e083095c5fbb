/*
 * Builds the chain of smaller texture levels by averaging blocks of pixels, each level from the
 * one above it, until both sides are 1. span() picks the source rows and columns for an output
 * pixel, and halve() averages them channel by channel.
 */
#include "engine/render/mipmaps.h"

#include <algorithm>

namespace engine::render_detail {

namespace {

// The source rows or columns that fold into output `i` when `from` halves to `to`: two, or three
// for the last of an odd size, so no edge pixel is lost.
struct Span {
  int first, count;
};
// Going from 5 to 2, output 0 takes sources 0 and 1, and output 1 takes 2, 3 and 4. A side that is
// already 1 yields its single row or column.
Span span(int i, int from, int to) {
  if (from == 1) return {0, 1};
  const int first = i * 2;
  const bool last_of_odd = (from % 2 == 1) && i == to - 1;
  return {first, last_of_odd ? 3 : 2};
}

MipLevel halve(const MipLevel& above, int channels) {
  MipLevel out;
  out.width = std::max(1, above.width / 2);
  out.height = std::max(1, above.height / 2);
  out.pixels.resize(static_cast<size_t>(out.width) * out.height * channels);
  for (int y = 0; y < out.height; ++y) {
    const Span sy = span(y, above.height, out.height);
    for (int x = 0; x < out.width; ++x) {
      const Span sx = span(x, above.width, out.width);
      for (int c = 0; c < channels; ++c) {
        int sum = 0;
        for (int dy = 0; dy < sy.count; ++dy) {
          const unsigned char* row =
              above.pixels.data() + static_cast<size_t>(sy.first + dy) * above.width * channels;
          for (int dx = 0; dx < sx.count; ++dx) sum += row[(sx.first + dx) * channels + c];
        }
        const int n = sy.count * sx.count;
        // Adding n / 2 rounds to nearest: a sum of 7 over 4 pixels gives 9 / 4 = 2, not 1.
        out.pixels[(static_cast<size_t>(y) * out.width + x) * channels + c] =
            static_cast<unsigned char>((sum + n / 2) / n);
      }
    }
  }
  return out;
}

}  // namespace

std::vector<MipLevel> smaller_mip_levels(int width, int height, int channels,
                                         const unsigned char* pixels) {
  std::vector<MipLevel> levels;
  // Unusable input gives an empty list, as a 1x1 image does.
  if (width <= 0 || height <= 0 || channels <= 0 || !pixels) return levels;
  MipLevel base;
  base.width = width;
  base.height = height;
  base.pixels.assign(pixels, pixels + static_cast<size_t>(width) * height * channels);
  const MipLevel* above = &base;
  while (above->width > 1 || above->height > 1) {
    levels.push_back(halve(*above, channels));
    // Taken anew after each push, because growing the vector may move its elements.
    above = &levels.back();
  }
  return levels;
}

}  // namespace engine::render_detail
