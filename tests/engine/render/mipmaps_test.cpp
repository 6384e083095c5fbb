// The smaller levels of a texture made on the CPU: their sizes down to 1x1, and averages that
// keep every pixel of the level above, also at an odd edge.
#include "engine/render/mipmaps.h"

#include <gtest/gtest.h>

#include <numeric>

namespace engine::render_detail {
namespace {

TEST(MipLevels, HalveEachSideDownToOnePixel) {
  std::vector<unsigned char> rgba(static_cast<size_t>(12) * 5 * 4, 200);
  std::vector<MipLevel> levels = smaller_mip_levels(12, 5, 4, rgba.data());
  // 12x5 -> 6x2 -> 3x1 -> 1x1: the height stops at 1 while the width goes on.
  const int expected[][2] = {{6, 2}, {3, 1}, {1, 1}};
  ASSERT_EQ(levels.size(), 3u);
  for (size_t i = 0; i < levels.size(); ++i) {
    EXPECT_EQ(levels[i].width, expected[i][0]) << "level " << i + 1;
    EXPECT_EQ(levels[i].height, expected[i][1]) << "level " << i + 1;
    ASSERT_EQ(levels[i].pixels.size(), static_cast<size_t>(levels[i].width) * levels[i].height * 4);
    for (unsigned char p : levels[i].pixels) EXPECT_EQ(p, 200);
  }
}

TEST(MipLevels, AverageTwoByTwoBlocksChannelByChannel) {
  // A 2x2 image in two channels: the one pixel below it is the mean of each channel.
  const unsigned char pixels[] = {0, 10, 255, 20, 255, 30, 0, 40};
  std::vector<MipLevel> levels = smaller_mip_levels(2, 2, 2, pixels);
  ASSERT_EQ(levels.size(), 1u);
  ASSERT_EQ(levels[0].pixels.size(), 2u);
  EXPECT_EQ(levels[0].pixels[0], 128);  // 127.5 rounds up
  EXPECT_EQ(levels[0].pixels[1], 25);
}

TEST(MipLevels, AnOddLastColumnIsNotDropped) {
  // 3x1 halves to 1x1: a bright last column must still show in the smaller level.
  const unsigned char pixels[] = {0, 0, 90};
  std::vector<MipLevel> levels = smaller_mip_levels(3, 1, 1, pixels);
  ASSERT_EQ(levels.size(), 1u);
  EXPECT_EQ(levels[0].width, 1);
  EXPECT_EQ(levels[0].pixels[0], 30);
}

TEST(MipLevels, TheLastLevelOfASquareIsTheImagesMean) {
  std::vector<unsigned char> pixels(64);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<unsigned char>((i * 37) % 251);
  std::vector<MipLevel> levels = smaller_mip_levels(8, 8, 1, pixels.data());
  ASSERT_EQ(levels.size(), 3u);
  const double mean = std::accumulate(pixels.begin(), pixels.end(), 0.0) / 64.0;
  EXPECT_NEAR(levels.back().pixels[0], mean, 1.5);
}

TEST(MipLevels, NoImageGivesNoLevels) {
  EXPECT_TRUE(smaller_mip_levels(0, 4, 4, nullptr).empty());
  const unsigned char one[] = {1, 2, 3, 4};
  EXPECT_TRUE(smaller_mip_levels(1, 1, 4, one).empty());
}

}  // namespace
}  // namespace engine::render_detail
