// Captures: a camera's view at a size unrelated to any window, as a JPEG file; failures leave
// no file and say why.
#include "engine/render/capture.h"

#include <gtest/gtest.h>
#include <stb_image.h>

#include <fstream>

#include "engine/core/log.h"
#include "engine/render/window.h"
#include "test_scene.h"
#include "tests/support/write_faults.h"

namespace engine::test {
namespace {

class Capture : public ::testing::Test {
 protected:
  void SetUp() override {
    dir =
        std::filesystem::temp_directory_path() / ("pillion_capture_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::filesystem::path dir;
};

TEST_F(Capture, HeadlessCaptureWritesAJpegOfTheAskedSize) {
  Runtime rt;  // no window: the capture makes its own hidden context
  TestScene scene(rt);
  auto file = dir / "screen_640x360.jpg";
  ASSERT_TRUE(capture_jpeg(rt, *scene.camera, 640, 360, file, 75));
  int w = 0, h = 0, n = 0;
  unsigned char* px = stbi_load(file.string().c_str(), &w, &h, &n, 3);
  ASSERT_NE(px, nullptr);
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 360);
  // The red cube is in the middle of the picture, the sky at the top; no UI in captures.
  Vec2 c = project(*scene.camera, {0, 0.5f, -0.5f}, 640, 360);
  const unsigned char* red = px + (static_cast<int>(c.y) * w + static_cast<int>(c.x)) * 3;
  EXPECT_GT(red[0], 2 * red[1]);
  const unsigned char* sky = px + (static_cast<int>(h * 0.1) * w + w / 2) * 3;
  EXPECT_GT(sky[2], sky[0]);
  stbi_image_free(px);

  // A second capture to the same name replaces the first.
  ASSERT_TRUE(capture_jpeg(rt, *scene.camera, 320, 180, file, 75));
  stbi_info(file.string().c_str(), &w, &h, &n);
  EXPECT_EQ(w, 320);
  // Nothing is left beside it.
  int files = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir)) files += e.path() == file ? 1 : 100;
  EXPECT_EQ(files, 1);
}

TEST_F(Capture, AWriteThatFailsKeepsTheEarlierPictureWhole) {
  Runtime rt;
  TestScene scene(rt);
  auto file = dir / "screen.jpg";
  std::ofstream(file, std::ios::binary) << "the earlier picture";
  for (test_support::WriteFault fault : test_support::all_write_faults()) {
    SCOPED_TRACE(test_support::fault_name(fault));
    log::clear_captured();
    {
      test_support::InjectedWriteFault inject(fault);
      EXPECT_FALSE(capture_jpeg(rt, *scene.camera, 64, 64, file, 75));
    }
    EXPECT_EQ(test_support::file_bytes(file), "the earlier picture");
    EXPECT_EQ(test_support::files_in(dir), std::vector<std::string>{"screen.jpg"});
    ASSERT_FALSE(log::captured().empty());
    EXPECT_NE(log::captured().back().find(test_support::fault_reason(fault)), std::string::npos)
        << log::captured().back();
  }
}

TEST_F(Capture, FailuresAreLoggedAndLeaveNoFile) {
  Runtime rt;
  TestScene scene(rt);
  log::clear_captured();
  EXPECT_FALSE(capture_jpeg(rt, *scene.camera, 0, 100, dir / "zero.jpg", 75));
  EXPECT_FALSE(std::filesystem::exists(dir / "zero.jpg"));
  EXPECT_FALSE(capture_jpeg(rt, *scene.camera, 64, 64, dir / "no_such_dir" / "a.jpg", 75));
  EXPECT_FALSE(std::filesystem::exists(dir / "no_such_dir"));
  EXPECT_GE(log::captured().size(), 2u);
}

TEST(JpegEncoding, EncodesPixelsAndRefusesAnEmptyPicture) {
  Pixels p;
  p.width = 8;
  p.height = 4;
  p.rgba.assign(8 * 4 * 4, 200);
  std::vector<unsigned char> jpeg = encode_jpeg(p, 90);
  ASSERT_GT(jpeg.size(), 100u);
  EXPECT_EQ(jpeg[0], 0xFF);
  EXPECT_EQ(jpeg[1], 0xD8);
  EXPECT_THROW(encode_jpeg(Pixels{}, 75), std::runtime_error);
}

}  // namespace
}  // namespace engine::test
