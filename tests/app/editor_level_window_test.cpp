// The level editor on the game's own level in a window (run under xvfb-run by ctest): the
// handles on a car, picking the nearest object under the cursor among the city's models, and
// Play with no panel over the game's picture. With $PILLION_RENDER_DUMP set, the window is
// kept as PNGs there (editor-handles-move.png, ...-rotate, ...-scale, editor-playing.png).
#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <cstdlib>
#include <filesystem>

#include "app/engine_host.h"
#include "engine/editor/editor.h"
#include "engine/editor/handles.h"
#include "engine/render/components.h"
#include "engine/render/window.h"

namespace {

using namespace engine;

void push_key(SDL_Scancode code, bool down) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.keysym.scancode = code;
  e.key.keysym.sym = SDL_GetKeyFromScancode(code);
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  SDL_PushEvent(&e);
}

void tap(Editor& ed, SDL_Scancode code) {
  push_key(code, true);
  ASSERT_TRUE(ed.frame());
  push_key(code, false);
  ASSERT_TRUE(ed.frame());
}

void dump(Window& w, Editor& ed, const char* name) {
  const char* dir = std::getenv("PILLION_RENDER_DUMP");
  if (!dir) return;
  w.capture_next_frame();
  ed.frame();
  const Pixels& px = w.captured_frame();
  std::filesystem::create_directories(dir);
  stbi_write_png((std::filesystem::path(dir) / (std::string(name) + ".png")).string().c_str(),
                 px.width, px.height, 4, px.rgba.data(), px.width * 4);
}

// The centre of an object's drawn box in the world.
Vec3 box_centre(const MeshRenderer& mr) {
  Vec3 lo, hi;
  mesh_box(mr, lo, hi);
  const Transform& t = mr.transform();
  return t.position() + t.rotation() * scale(t.lossy_scale(), (lo + hi) * 0.5f);
}

class EditorOnTheLevel : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!Window::display_available()) {
      if (std::getenv("PILLION_REQUIRE_DISPLAY")) FAIL() << "no display (run under xvfb-run)";
      GTEST_SKIP() << "no display";
    }
    dir = std::filesystem::temp_directory_path() /
          ("pillion_editor_level_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    file = dir / "level.json";
    std::filesystem::copy_file(app::default_assets_dir() / "scenes" / "level.json", file,
                               std::filesystem::copy_options::overwrite_existing);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::filesystem::path dir, file;
};

TEST_F(EditorOnTheLevel, HandlesOnACarPickingTheNearestAndPlayWithoutPanels) {
  app::HostOptions options;
  options.headless = false;
  options.data_dir = dir / "data";
  app::EngineHost host(options);
  Runtime& rt = host.runtime();
  Window window(rt, {.width = 1280, .height = 720, .vsync = false, .title = "editor"});
  Editor ed(rt, host.scenes(), file, &window);
  ed.open();

  // The first player vehicle, shown (the level shows the saved one at start), framed with F.
  GameObject* car = rt.find_by_path("/Vehicles/Bike1");
  ASSERT_NE(car, nullptr);
  ed.set_object_active(*car, true);
  ed.select(car);
  View side;
  side.rotation = Quat::euler(20, -60, 0);
  ed.set_camera_view(side);
  tap(ed, SDL_SCANCODE_F);
  ViewGeometry g{ed.camera_view(), window.width(), window.height()};
  auto on_screen = g.project(car->transform().position());
  ASSERT_TRUE(on_screen) << "F frames the selection";
  EXPECT_NEAR(on_screen->x, 640, 2);
  EXPECT_NEAR(on_screen->y, 360, 2);

  // The move handle's axes are picked where they are drawn; the car under the cursor is the
  // car (one of its parts), not the ground behind it.
  Handles move;
  for (HandlePart part : {HandlePart::X, HandlePart::Y, HandlePart::Z}) {
    auto at = move.part_pixel(g, car->transform(), part);
    ASSERT_TRUE(at);
    EXPECT_EQ(move.pick(g, car->transform(), *at), part);
  }
  GameObject* under = ed.pick(g.view, 640 + 40, 360 + 30, g.width, g.height);
  ASSERT_NE(under, nullptr);
  EXPECT_TRUE(under == car || under->transform().is_child_of(car->transform())) << under->path();
  dump(window, ed, "editor-handles-move");
  tap(ed, SDL_SCANCODE_E);
  dump(window, ed, "editor-handles-rotate");
  tap(ed, SDL_SCANCODE_R);
  dump(window, ed, "editor-handles-scale");
  tap(ed, SDL_SCANCODE_W);

  // A tree in front of a hedge: looking through the tree's crown at the hedge picks the tree.
  GameObject* block = rt.find_by_path("/City/Blocks/Block1");
  ASSERT_NE(block, nullptr);
  MeshRenderer* tree = nullptr;
  MeshRenderer* hedge = nullptr;
  for (Transform* ch : block->transform().children()) {
    auto* mr = ch->game_object().get_component<MeshRenderer>();
    if (!mr) continue;
    if (ch->game_object().name() == "Tree" && !tree) tree = mr;
    if (ch->game_object().name() == "Hedge" &&
        (!hedge || distance(box_centre(*mr), tree ? box_centre(*tree) : Vec3{}) <
                       distance(box_centre(*hedge), tree ? box_centre(*tree) : Vec3{})))
      hedge = mr;
  }
  ASSERT_TRUE(tree && hedge);
  Vec3 crown = box_centre(*tree), behind = box_centre(*hedge);
  View look;
  Vec3 back = normalize(crown - behind);
  look.position = crown + back * 12.0f;
  Vec3 ahead = back * -1.0f;
  look.rotation = Quat::euler(-std::asin(ahead.y) * kRad2Deg, std::atan2(ahead.x, ahead.z) * kRad2Deg, 0);
  EXPECT_EQ(ed.pick(look, 640, 360, 1280, 720), &tree->game_object());

  // Play: the game's picture with no panel over it; F1 shows them; Stop brings the car back.
  Json car_id = ed.file_id(*car);
  ed.play();
  for (int i = 0; i < 20; ++i) ASSERT_TRUE(ed.frame());
  EXPECT_FALSE(ed.panels_shown());
  dump(window, ed, "editor-playing");
  tap(ed, SDL_SCANCODE_F1);
  EXPECT_TRUE(ed.panels_shown());
  tap(ed, SDL_SCANCODE_F1);
  ed.stop();
  ASSERT_TRUE(ed.frame());
  ASSERT_NE(ed.selected(), nullptr);
  EXPECT_EQ(ed.file_id(*ed.selected()), car_id);
  EXPECT_EQ(ed.selected()->path(), "/Vehicles/Bike1");
}

}  // namespace
