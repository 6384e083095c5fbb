// A node path in the level editor's window, as `pillion editor` opens it (run under xvfb-run by
// ctest): the path draws itself, the curve node works out its handles in the drawing, and the
// preview drives the bus round the path frame after frame without the game running.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "app/engine_host.h"
#include "engine/editor/editor.h"
#include "engine/render/window.h"
#include "game/traffic/car_path.h"
#include "game/traffic/node_script.h"

namespace {

class TrafficEditorWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!engine::Window::display_available()) {
      if (std::getenv("PILLION_REQUIRE_DISPLAY")) FAIL() << "no display (run under xvfb-run)";
      GTEST_SKIP() << "no display";
    }
    dir = std::filesystem::temp_directory_path() /
          ("pillion_traffic_editor_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    file = dir / "node_path.json";
    std::filesystem::copy_file(std::filesystem::path(PILLION_TEST_DATA_DIR) / "data/node_path.json",
                               file, std::filesystem::copy_options::overwrite_existing);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::filesystem::path dir, file;
};

TEST_F(TrafficEditorWindow, PreviewDrivesTheNodePathInTheEditor) {
  app::HostOptions options;
  options.headless = false;
  options.data_dir = dir / "data";
  app::EngineHost host(options);
  engine::Runtime& rt = host.runtime();
  engine::Window window(rt, {.width = 1280, .height = 720, .vsync = false, .title = "preview"});
  engine::Editor ed(rt, host.scenes(), file, &window);
  ed.open();
  auto* path = rt.find_by_path("/Bus")->get_component<game::CarPath>();
  ASSERT_NE(path, nullptr);
  EXPECT_EQ(path->points().size(), 103u) << "built at start-up in the editor too";

  ASSERT_TRUE(ed.frame());
  auto* corner = rt.find_by_path("/Route/Node2")->get_component<game::NodeScript>();
  EXPECT_NEAR(corner->CurveStartPoint.z, 38, 1e-3f) << "the drawing works out the handles";
  EXPECT_NEAR(corner->CurveEndPoint.x, 2, 1e-3f);
  EXPECT_GT(ed.gizmos().lines.size(), 5u);

  // One editor frame runs up to 2501 steps of 0.2 m: the 160 m loop several times over, and
  // the stop point holds nothing ("Stop Points don't work in Edit mode").
  engine::Vec3 before = path->transform().position();
  bool moved = false;
  for (int i = 0; i < 10; ++i) {
    ASSERT_TRUE(ed.frame());
    engine::Vec3 now = path->transform().position();
    if (engine::distance(now, before) > 0.5f) moved = true;
    before = now;
  }
  EXPECT_TRUE(moved);
  EXPECT_FALSE(ed.playing());
  EXPECT_EQ(rt.routine_count(), 0u) << "nothing is left for the game's scheduler";

  // An edit shows up at the next pass: the far corner moved out to x = 80.
  rt.find_by_path("/Route/Node4")->transform().set_position({80, 0, 0});
  float furthest = 0;
  for (int i = 0; i < 10; ++i) {
    ASSERT_TRUE(ed.frame());
    furthest = std::max(furthest, path->transform().position().x);
  }
  EXPECT_GT(path->points()[102].x, 79.0f);
  EXPECT_GT(furthest, 41.0f);

  // The property panels of the path and of a node, with their commands as buttons.
  ed.select(rt.find_by_path("/Route/Node3"));
  ASSERT_TRUE(ed.frame());
  ed.select(rt.find_by_path("/Bus"));
  ASSERT_TRUE(ed.frame());
  ASSERT_TRUE(ed.call_method(*path, "AddNode"));
  EXPECT_EQ(path->Nodes.size(), 5u);
  ASSERT_TRUE(ed.frame());

  // Play runs the same path in the game, by the physics step.
  ed.play();
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(ed.frame());
  EXPECT_EQ(rt.routine_count(), 1u);
  ed.stop();
  ASSERT_TRUE(ed.frame());
}

}  // namespace
