// The editor in a real window (run under xvfb-run by ctest): it opens the scene, draws its
// panels for every kind of field, takes an edit, saves on Ctrl+S, and closes; with unsaved
// changes it asks before closing.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <cstdlib>
#include <fstream>

#include "editor_fixture.h"
#include "engine/editor/editor.h"
#include "engine/render/window.h"

namespace engine::test {
namespace {

bool need_display() {
  if (Window::display_available()) return true;
  return false;
}

void push(SDL_Event e) {
  ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
}

void push_key(SDL_Scancode code, bool down) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.keysym.scancode = code;
  e.key.keysym.sym = SDL_GetKeyFromScancode(code);
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  push(e);
}

// The window as the user sees it, as a PNG in $PILLION_RENDER_DUMP: the next frame is kept.
void dump_window(Window& w, Editor& ed, const char* name) {
  const char* dir = std::getenv("PILLION_RENDER_DUMP");
  if (!dir) return;
  w.capture_next_frame();
  ed.frame();
  const Pixels& px = w.captured_frame();
  std::filesystem::create_directories(dir);
  stbi_write_png((std::filesystem::path(dir) / (std::string(name) + ".png")).string().c_str(),
                 px.width, px.height, 4, px.rgba.data(), px.width * 4);
}

class EditorWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!need_display()) {
      if (std::getenv("PILLION_REQUIRE_DISPLAY")) FAIL() << "no display (run under xvfb-run)";
      GTEST_SKIP() << "no display";
    }
    register_editor_test_types();
    file = tmp.path / "scene.json";
    std::filesystem::copy_file(fixture_scene(), file);
  }
  TempDir tmp;
  std::filesystem::path file;
};

TEST_F(EditorWindow, OpensEditsSavesWithCtrlSAndCloses) {
  Runtime rt;
  SceneSystem scenes(rt, {});
  Window window(rt, {.width = 1280, .height = 720, .vsync = false, .title = "editor test"});
  Editor ed(rt, scenes, file, &window);
  ed.open();
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(ed.frame());
  dump_window(window, ed, "editor_open");

  // Every object's panel is drawn: each kind of field widget and command button.
  for (GameObject* o : std::vector<GameObject*>{
           rt.find_by_path("/Root"), rt.find_by_path("/Root/Lamp"), rt.find_by_path("/Root/Node"),
           rt.find_by_path("/Canvas/Title"), rt.find_by_path("/Canvas/Gauge"),
           rt.find_by_path("/Canvas/Volume")}) {
    ASSERT_NE(o, nullptr);
    ed.select(o);
    ASSERT_TRUE(ed.frame());
    ASSERT_TRUE(ed.frame());
  }
  ed.select(rt.find_by_path("/Root"));
  ASSERT_TRUE(ed.frame());
  dump_window(window, ed, "editor_root_selected");
  EXPECT_GT(window.renderer().stats().draw_calls, 2) << "the scene is drawn under the panels";
  EXPECT_GT(ed.gizmos().lines.size(), 13u);

  Probe* p = rt.find_by_path("/Root")->get_component<Probe>();
  ASSERT_TRUE(ed.set_field(*p, "speed", 9.5));
  ASSERT_TRUE(ed.dirty());

  // Ctrl+S through the window's events and ImGui's keyboard state.
  SDL_SetModState(KMOD_LCTRL);
  push_key(SDL_SCANCODE_LCTRL, true);
  push_key(SDL_SCANCODE_S, true);
  ASSERT_TRUE(ed.frame());
  push_key(SDL_SCANCODE_S, false);
  push_key(SDL_SCANCODE_LCTRL, false);
  SDL_SetModState(KMOD_NONE);
  ASSERT_TRUE(ed.frame());
  EXPECT_FALSE(ed.dirty()) << ed.status();
  {
    Runtime rt2;
    SceneSystem scenes2(rt2, {});
    scenes2.load_file(file, true);
    EXPECT_FLOAT_EQ(rt2.find_by_path("/Root")->get_component<Probe>()->speed, 9.5f);
  }

  // Play and stop in the window.
  ed.play();
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(ed.frame());
  dump_window(window, ed, "editor_playing");
  ed.stop();
  ASSERT_TRUE(ed.frame());

  SDL_Event quit{};
  quit.type = SDL_QUIT;
  push(quit);
  EXPECT_FALSE(ed.frame());
}

TEST_F(EditorWindow, UnsavedChangesKeepTheWindowOpenUntilSaved) {
  Runtime rt;
  SceneSystem scenes(rt, {});
  Window window(rt, {.width = 1280, .height = 720, .vsync = false, .title = "editor test"});
  Editor ed(rt, scenes, file, &window);
  ed.open();
  ASSERT_TRUE(ed.frame());
  ed.rename_object(*rt.find_by_path("/Root/Node"), "Node A");
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  push(quit);
  EXPECT_TRUE(ed.frame()) << "asks first";
  EXPECT_TRUE(ed.frame());
  dump_window(window, ed, "editor_close_prompt");
  EXPECT_NE(std::ifstream(file).peek(), EOF);
  {
    Runtime rt2;
    SceneSystem scenes2(rt2, {});
    scenes2.load_file(file, true);
    EXPECT_NE(rt2.find_by_path("/Root/Node"), nullptr) << "nothing written without asking";
  }
  ASSERT_TRUE(ed.save());
  EXPECT_FALSE(ed.frame()) << "saved: the pending close goes ahead";
}

TEST_F(EditorWindow, RunEditorOpensTheSceneInAWindow) {
  Runtime rt;
  SceneSystem scenes(rt, {});
  // Keep SDL's event queue alive across the editor's own start, so the close is waiting for it.
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0);
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  push(quit);
  EXPECT_EQ(run_editor(rt, scenes, file), 0);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  EXPECT_NE(rt.find_by_path("/Root"), nullptr);
}

}  // namespace
}  // namespace engine::test
