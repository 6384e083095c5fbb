// The screenshot tool: its file names, a headless capture decoded back, one file per frame
// whatever keys were pressed, the level's camera ignoring Space, and a folder that cannot be
// written.
#include "game/vehicles/take_snapshot.h"

#include <stb_image.h>
#include <unistd.h>

#include <regex>

#include "engine/core/platform.h"
#include "engine/render/capture.h"
#include "engine/scene/assets.h"
#include "vehicles_fixture.h"

namespace {

using engine::Key;
using engine::Vec3;
using game::TakeSnapshot;

// std::tm counts years from 1900 and months from 0, so 2024 and 3 are stored as 124 and 2. The
// fields not set here, such as the weekday, stay zero.
std::tm local_time(int year, int month, int day, int hour, int minute, int second) {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  return t;
}

TEST(ScreenShotName, FolderSizeAndLocalDateAndTime) {
  struct Case {
    const char* dir;
    int w, h;
    std::tm when;
    const char* name;
  };
  // Sizes appear unpadded (7x3) while date and time parts are padded to two digits, so 5 March at
  // 14:07:09 reads 03-05_14-07-09. A space in the folder is kept as it is.
  const Case cases[] = {
      {"/data", 3840, 2160, local_time(2024, 3, 5, 14, 7, 9),
       "/data/screen_3840x2160_2024-03-05_14-07-09.jpg"},
      {"/data/", 1920, 1080, local_time(2024, 3, 5, 14, 7, 9),  // no doubled separator
       "/data/screen_1920x1080_2024-03-05_14-07-09.jpg"},
      {"/home/a b/pillion", 640, 360, local_time(1999, 12, 31, 23, 59, 59),
       "/home/a b/pillion/screen_640x360_1999-12-31_23-59-59.jpg"},
      {"/d", 7, 3, local_time(2030, 1, 1, 0, 0, 0), "/d/screen_7x3_2030-01-01_00-00-00.jpg"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TakeSnapshot::ScreenShotName(c.dir, c.w, c.h, c.when), c.name);
}

// Gives each test its own folder and a small scene to photograph. SetUp opens a world on that
// folder; a test can call open_in again for a different one, which also renews the camera and
// snapshot pointers.
class Snapshot : public vehicles_test::VehiclesFixture {
 protected:
  void SetUp() override {
    dir = std::filesystem::temp_directory_path() /
          ("pillion_snapshot_" + std::to_string(::getpid()) + "_" +
           testing::UnitTest::GetInstance()->current_test_info()->name());
    // Files left by an earlier process with the same id would otherwise be counted by pictures().
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    open_in(dir);
  }
  void TearDown() override {
    // The capture was built on the runtime and is registered with it, so it has to go while the
    // runtime still exists.
    let_go_of_pictures();
    scenes.reset();
    rt.reset();
    std::filesystem::remove_all(dir);
  }

  // A runtime whose data folder is `data`, taking pictures as the program's does (unless told
  // not to), with a camera looking at a red box on the left and a green one on the right under
  // the sky.
  void open_in(const std::filesystem::path& data, bool with_pictures = true) {
    // On a second call the previous capture is still registered with the runtime it was built on,
    // so it is detached before fresh() sets up the next one.
    let_go_of_pictures();
    engine::RuntimeOptions options;
    options.data_dir = data;
    fresh(options);
    if (with_pictures) {
      gl_pictures = std::make_unique<engine::GlPictureCapture>(*rt);
      rt->add_system(gl_pictures.get());
    }
    engine::GameObject* cam = object("Camera", {0, 1, -6});
    camera = cam->add_component<engine::Camera>();
    snapshot = cam->add_component<TakeSnapshot>();
    // AFolderThatCannotBeWrittenIsAnErrorNamingThePath expects this size in its file name,
    // screen_320x180_.
    snapshot->resWidth = 320;
    snapshot->resHeight = 180;
    box("Red", {-1.6f, 1, 0}, engine::Color(1, 0, 0, 1));
    box("Green", {1.6f, 1, 0}, engine::Color(0, 1, 0, 1));
  }
  void box(const char* name, Vec3 at, engine::Color colour) {
    engine::GameObject* b = object(name, at);
    b->transform().set_local_scale({2.4f, 2.4f, 1});
    auto* mr = b->add_component<engine::MeshRenderer>();
    mr->material().color = colour;
    mr->material().emission = colour;  // flat, whatever the light
  }

  // The folder must exist, as directory_iterator throws on a missing one. The order of the result
  // is unspecified.
  std::vector<std::filesystem::path> pictures() const {
    std::vector<std::filesystem::path> out;
    for (const auto& e : std::filesystem::directory_iterator(dir))
      if (e.path().extension() == ".jpg") out.push_back(e.path());
    return out;
  }
  // Matches the start of a line, so a test can leave out the tail of a file name, which depends on
  // the clock.
  int log_lines_starting(const std::string& prefix) const {
    int n = 0;
    for (const std::string& line : engine::log::captured())
      if (line.rfind(prefix, 0) == 0) ++n;
    return n;
  }
  // Holds the keys down together for one frame, then runs another with them released, so a later
  // press counts as a new one. Two frames have passed on return.
  void press(std::initializer_list<Key> keys) {
    for (Key k : keys) rt->input().set_key(k, true);
    frames(1);
    for (Key k : keys) rt->input().set_key(k, false);
    frames(1);
  }

  void let_go_of_pictures() {
    // Does nothing on the first open_in of a test or after a world opened without a capture, when
    // there is nothing to detach.
    if (gl_pictures && rt) rt->remove_system(gl_pictures.get());
    gl_pictures.reset();
  }

  std::filesystem::path dir;
  std::unique_ptr<engine::GlPictureCapture> gl_pictures;
  engine::Camera* camera = nullptr;
  TakeSnapshot* snapshot = nullptr;
};

TEST_F(Snapshot, KWritesAFullSizeJpegOfWhatTheCameraSeesAndOpensIt) {
  snapshot->resWidth = 1920;
  snapshot->resHeight = 1080;
  press({Key::K});
  auto files = pictures();
  ASSERT_EQ(files.size(), 1u);
  const std::string file = files[0].string();
  EXPECT_TRUE(std::regex_match(
      file, std::regex(".*/screen_1920x1080_\\d{4}-\\d{2}-\\d{2}_\\d{2}-\\d{2}-\\d{2}\\.jpg")))
      << file;
  EXPECT_EQ(files[0].parent_path(), dir);
  EXPECT_EQ(log_lines_starting("Took screenshot to: " + file), 1);
  EXPECT_EQ(rt->addresses().opened(), (std::vector<std::string>{file}));

  int w = 0, h = 0, n = 0;
  // The last argument asks for three channels whatever the file holds, which is why the lookup
  // below steps by 3.
  unsigned char* px = stbi_load(file.c_str(), &w, &h, &n, 3);
  ASSERT_NE(px, nullptr);
  EXPECT_EQ(w, 1920);
  EXPECT_EQ(h, 1080);
  // Takes fractions of the width and height from the top left, each below 1 to stay inside the
  // image. At 1920x1080, (0.3, 0.5) is column 576 of row 540.
  auto at = [&](float fx, float fy) {
    const unsigned char* p = px + (static_cast<int>(fy * h) * w + static_cast<int>(fx * w)) * 3;
    return std::array<int, 3>{p[0], p[1], p[2]};
  };
  auto red = at(0.3f, 0.5f), green = at(0.7f, 0.5f), sky = at(0.5f, 0.05f);
  // Wide bounds rather than exact values, because JPEG is lossy.
  EXPECT_GT(red[0], 150);
  EXPECT_LT(red[1], 80);
  EXPECT_GT(green[1], 150);
  EXPECT_LT(green[0], 80);
  EXPECT_GT(sky[2], sky[0]);  // blue sky above the boxes
  stbi_image_free(px);
}

TEST_F(Snapshot, OneCaptureAFrameHoweverManyRequests) {
  // This request is already waiting when the key frame starts, so it meets the key presses in the
  // same frame. A second picture within the same second would reuse the file name and leave one
  // file, so the log lines and opened addresses are counted as well.
  snapshot->TakeHiResShot();
  press({Key::Space, Key::K});
  EXPECT_EQ(pictures().size(), 1u);
  EXPECT_EQ(log_lines_starting("Took screenshot to: "), 1);
  EXPECT_EQ(rt->addresses().opened().size(), 1u);
}

TEST_F(Snapshot, SpaceCapturesOnlyWhereItIsNotTheHandbrake) {
  struct Case {
    bool space_captures;
    Key key;
    size_t files;
  };
  const Case cases[] = {
      {true, Key::Space, 1}, {false, Key::Space, 0}, {false, Key::K, 1}, {true, Key::K, 1}};
  for (const Case& c : cases) {
    std::filesystem::remove_all(dir);
    // Saving does not create a missing folder, so it is put back after the wipe.
    std::filesystem::create_directories(dir);
    open_in(dir);
    // Set after open_in, which has just replaced the component that snapshot points to.
    snapshot->space_captures = c.space_captures;
    press({c.key});
    EXPECT_EQ(pictures().size(), c.files)
        << "space_captures " << c.space_captures << " key " << engine::key_name(c.key);
  }
  // The button works whatever the setting (on an empty folder: captures in the same second
  // share a name, so counting over the last case's picture would depend on the clock).
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  snapshot->TakeHiResShot();
  frames(1);
  EXPECT_EQ(pictures().size(), 1u);
}

TEST_F(Snapshot, AFolderThatCannotBeWrittenIsAnErrorNamingThePath) {
  // The parent exists but this folder is never made, so saving fails there. The check after the
  // key press also shows that neither the runtime nor the capture created it.
  const std::filesystem::path missing = dir / "gone";
  open_in(missing);
  press({Key::K});
  EXPECT_FALSE(std::filesystem::exists(missing));
  EXPECT_EQ(log_lines_starting("Took screenshot to: "), 0);
  // The expected prefix stops after the size, since the date and time that follow come from the
  // clock.
  EXPECT_EQ(log_lines_starting("Could not save the screenshot to: " + missing.string() +
                               "/screen_320x180_"),
            1);
  EXPECT_TRUE(rt->addresses().opened().empty());
  // It asks again only when asked again.
  frames(2);
  EXPECT_EQ(log_lines_starting("Could not save the screenshot to: "), 1);
}

TEST_F(Snapshot, ARunWithNoPictureCaptureSaysSoAndWritesNothing) {
  // Replaces the world from SetUp with one on the same folder but without the capture system. One
  // key press then logs two lines, the cause and the path that was not saved, and opens nothing.
  open_in(dir, false);
  press({Key::K});
  EXPECT_TRUE(pictures().empty());
  EXPECT_EQ(log_lines_starting("No picture capture in this run"), 1);
  EXPECT_EQ(log_lines_starting("Could not save the screenshot to: " + dir.string()), 1);
  EXPECT_EQ(log_lines_starting("Took screenshot to: "), 0);
  EXPECT_TRUE(rt->addresses().opened().empty());
}

}  // namespace
