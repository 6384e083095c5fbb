// Platform services and input state: what outside addresses may be opened, and how keys move
// the named axes.
#include <gmock/gmock.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/core/platform.h"

namespace {

// The game logs a few lines on every play; a configured log that was not asked to keep them
// holds none, however many are logged (a long session used to keep every line ever logged).
TEST(Log, AConfiguredLogKeepsLinesInMemoryOnlyWhenAsked) {
  engine::log::clear_captured();
  engine::log::Options options;
  options.to_stderr = false;
  engine::log::configure(options);
  for (int i = 0; i < 1000; ++i) engine::log::infof("VidnetAds: Video Ad Loaded. {}", i);
  EXPECT_TRUE(engine::log::captured().empty());
  EXPECT_FALSE(engine::log::was_logged("VidnetAds: Video Ad Loaded. 0"));

  options.keep_lines = true;
  engine::log::configure(options);
  engine::log::info("kept");
  EXPECT_EQ(engine::log::captured(), std::vector<std::string>{"kept"});
  // Lines kept stay when the log is configured again, until cleared.
  options.keep_lines = false;
  engine::log::configure(options);
  engine::log::info("not kept");
  EXPECT_EQ(engine::log::captured(), std::vector<std::string>{"kept"});
  options.keep_lines = true;  // the other tests read the lines back
  engine::log::configure(options);
  engine::log::clear_captured();
}

TEST(AddressOpener, OpensWebAddressesAndOwnFilesOnlyAndLogsRefusals) {
  auto data = std::filesystem::temp_directory_path() / ("pillion_open_" + std::to_string(::getpid()));
  std::filesystem::create_directories(data);
  std::ofstream(data / "screen_3840x2160_1.jpg") << "x";
  std::ofstream(std::filesystem::temp_directory_path() / "outside.jpg") << "x";
  engine::RecordingLauncher launcher;
  engine::AddressOpener opener(launcher, data);
  struct Case {
    std::string address;
    bool allowed;
  };
  const Case cases[] = {
      {"https://play.google.com/store/apps/details?id=com.example", true},
      {"http://example.com/privacy", true},
      {(data / "screen_3840x2160_1.jpg").string(), true},
      {"file://" + (data / "screen_3840x2160_1.jpg").string(), true},
      {"", false},
      {"https://", false},
      {"javascript:alert(1)", false},
      {"ftp://example.com/file", false},
      {"file:///etc/passwd", false},
      {(data / ".." / "outside.jpg").string(), false},  // leaves the data folder
      {(data / "missing.jpg").string(), false},
      {"relative/path.jpg", false},
      {"https://example.com/\nrm -rf /", false},  // control characters never reach a program
      {"--help", false},                          // could be read as an option
  };
  // A refused address with a line break stays on one log line.
  EXPECT_EQ(engine::printable("a\nb"), "a\\x0ab");
  for (const Case& c : cases) {
    engine::log::clear_captured();
    size_t before = launcher.launched.size();
    EXPECT_EQ(opener.open(c.address), c.allowed) << c.address;
    EXPECT_EQ(launcher.launched.size(), before + (c.allowed ? 1 : 0)) << c.address;
    if (!c.allowed)
      EXPECT_TRUE(engine::log::was_logged("refused to open address: " + engine::printable(c.address)))
          << c.address;
  }
  std::filesystem::remove_all(data);
  std::filesystem::remove(std::filesystem::temp_directory_path() / "outside.jpg");
}

TEST(InputAxes, KeysMoveTheAxisAtThreeUnitsASecondAndReversalSnapsThroughZero) {
  engine::Input in;
  const float dt = 0.1f;
  in.set_key(engine::Key::Up, true);
  in.begin_frame(dt);
  EXPECT_NEAR(in.axis("Vertical"), 0.3f, 1e-5);
  EXPECT_TRUE(in.key_down(engine::Key::Up));
  in.begin_frame(dt);
  EXPECT_FALSE(in.key_down(engine::Key::Up));
  for (int i = 0; i < 10; ++i) in.begin_frame(dt);
  EXPECT_FLOAT_EQ(in.axis("Vertical"), 1.0f);  // never past 1
  in.set_key(engine::Key::Up, false);
  in.begin_frame(dt);
  EXPECT_TRUE(in.key_up(engine::Key::Up));
  EXPECT_NEAR(in.axis("Vertical"), 0.7f, 1e-5);  // released: back toward 0 at the same rate
  in.set_key(engine::Key::S, true);                // reversed: snaps through 0 first
  in.begin_frame(dt);
  EXPECT_NEAR(in.axis("Vertical"), -0.3f, 1e-5);
  EXPECT_FLOAT_EQ(in.axis_raw("Vertical"), -1.0f);
}

TEST(InputAxes, AScriptedAxisIsHeldExactlyAndJumpFollowsSpace) {
  engine::Input in;
  in.set_axis_override("Horizontal", -0.25f);
  in.set_key(engine::Key::Right, true);
  in.begin_frame(0.1f);
  EXPECT_FLOAT_EQ(in.axis("Horizontal"), -0.25f);
  in.clear_axis_override("Horizontal");
  EXPECT_NEAR(in.axis("Horizontal"), 0.3f, 1e-5);
  in.set_key(engine::Key::Space, true);
  in.begin_frame(0.1f);
  EXPECT_TRUE(in.button("Jump"));
  EXPECT_TRUE(in.button_down("Jump"));
  in.set_button("Jump", true);
  in.set_key(engine::Key::Space, false);
  in.begin_frame(0.1f);
  EXPECT_TRUE(in.button("Jump"));  // a script holds it
  EXPECT_FALSE(in.button_down("Jump"));
}

// Every device drives the same axes: on-screen controls ramp like keys (and add to them),
// a controller's stick is read as it is when it is further from 0 than the keys.
TEST(InputSources, ScreenControlsRampLikeKeysAndAControllerReadsAsItIs) {
  struct Case {
    const char* what;
    float key;         // Up (+1), Down (-1) or none
    float screen;      // on-screen target
    float controller;  // stick position; NAN for no controller
    float after_one;   // "Vertical" after one 0.1 s frame
  };
  const Case cases[] = {
      {"screen alone ramps", 0, 1, NAN, 0.3f},
      {"screen against a key cancels", 1, -1, NAN, 0.0f},
      {"screen and key stay within 1", 1, 1, NAN, 0.3f},
      {"controller alone is exact", 0, 0, -0.6f, -0.6f},
      {"controller wins when further from 0", 1, 0, 0.5f, 0.5f},
      {"keys win once they are further", 1, 0, 0.2f, 0.3f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    engine::Input in;
    if (c.key > 0) in.set_key(engine::Key::Up, true);
    if (c.key < 0) in.set_key(engine::Key::Down, true);
    in.set_screen_axis("Vertical", c.screen);
    if (!std::isnan(c.controller)) in.set_controller_axis("Vertical", c.controller);
    in.begin_frame(0.1f);
    EXPECT_NEAR(in.axis("Vertical"), c.after_one, 1e-5);
  }
  // Released screen controls ramp back like a released key; an override beats every source.
  engine::Input in;
  in.set_screen_axis("Horizontal", -1);
  for (int i = 0; i < 5; ++i) in.begin_frame(0.1f);
  EXPECT_FLOAT_EQ(in.axis("Horizontal"), -1.0f);
  in.set_screen_axis("Horizontal", 0);
  in.begin_frame(0.1f);
  EXPECT_NEAR(in.axis("Horizontal"), -0.7f, 1e-5);
  in.set_controller_axis("Horizontal", 1);
  in.set_axis_override("Horizontal", 0.1f);
  EXPECT_FLOAT_EQ(in.axis("Horizontal"), 0.1f);
}

TEST(InputSources, AButtonIsHeldWhileAnySourceHoldsIt) {
  engine::Input in;
  in.set_controller_button("Jump", true);
  in.begin_frame(0.016f);
  EXPECT_TRUE(in.button_down("Jump"));
  in.set_screen_button("Jump", true);
  in.set_controller_button("Jump", false);
  in.begin_frame(0.016f);
  EXPECT_TRUE(in.button("Jump"));
  EXPECT_FALSE(in.button_down("Jump")) << "handed from one source to another: still held";
  in.set_screen_button("Jump", false);
  in.begin_frame(0.016f);
  EXPECT_TRUE(in.button_up("Jump"));
  EXPECT_FALSE(in.button("Jump"));
}

TEST(InputKeys, APressAndReleaseBetweenTwoFramesStillCounts) {
  engine::Input in;
  in.set_key(engine::Key::Escape, true);
  in.set_key(engine::Key::Escape, false);
  in.set_mouse_button(0, true);
  in.set_mouse_button(0, false);
  in.begin_frame(0.016f);
  EXPECT_TRUE(in.key_down(engine::Key::Escape));
  EXPECT_TRUE(in.mouse_button_down(0));
  in.begin_frame(0.016f);
  EXPECT_TRUE(in.key_up(engine::Key::Escape));
  EXPECT_FALSE(in.key(engine::Key::Escape));
  EXPECT_FALSE(in.mouse_button(0));
}

TEST(InputKeys, NamesOfTheScriptContractRoundTrip) {
  for (const char* name : {"Escape", "Space", "Return", "Left", "Right", "Up", "Down", "A", "Z", "0", "9"}) {
    auto k = engine::key_from_name(name);
    ASSERT_TRUE(k) << name;
    EXPECT_EQ(engine::key_name(*k), name);
  }
  EXPECT_FALSE(engine::key_from_name("a"));
  EXPECT_FALSE(engine::key_from_name("Enter"));
}

}  // namespace
