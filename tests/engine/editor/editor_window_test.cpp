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
#include "engine/editor/handles.h"
#include "engine/render/window.h"

namespace engine::test {
namespace {

// Runs the editor in a real SDL window and steers it through SDL's event queue: a test pushes key,
// mouse or quit events, calls ed.frame() to have them handled, and then checks the scene, the
// history or the saved file. A false result from frame() means the editor is closing. The fixtures
// need a display and give each test a scene file of its own. Most tests then build the runtime,
// the scenes, the window and the editor in that order, since each takes the earlier ones; the last
// lets run_editor do the window's part.
bool need_display() {
  if (Window::display_available()) return true;
  return false;
}

// SDL copies the event into its queue, so a local one will do. A failed assertion here leaves only
// this helper; the calling test runs on, marked as failed.
void push(SDL_Event e) {
  ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
}

// Fills in both the physical key and the symbol the current layout gives it. A pushed event does
// not change SDL's own modifier state, so callers set that separately with SDL_SetModState.
void push_key(SDL_Scancode code, bool down) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.keysym.scancode = code;
  e.key.keysym.sym = SDL_GetKeyFromScancode(code);
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  push(e);
}

// The sign of button_change picks the event: 0 moves the pointer, above 0 presses the left button,
// below 0 releases it. Positions are cut to whole pixels.
void push_mouse(Window& w, Vec2 at, int button_change) {
  SDL_Event e{};
  int x = static_cast<int>(at.x), y = static_cast<int>(at.y);
  if (button_change == 0) {
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = SDL_GetWindowID(w.sdl_window());
    e.motion.x = x;
    e.motion.y = y;
  } else {
    e.type = button_change > 0 ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.windowID = SDL_GetWindowID(w.sdl_window());
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = button_change > 0 ? SDL_PRESSED : SDL_RELEASED;
    e.button.x = x;
    e.button.y = y;
  }
  push(e);
}

// Only queues the presses. The caller must run a frame before release_ctrl, so that the editor
// sees the keys held down.
void press_ctrl(SDL_Scancode key, bool shift = false) {
  SDL_SetModState(static_cast<SDL_Keymod>(KMOD_LCTRL | (shift ? KMOD_LSHIFT : 0)));
  push_key(SDL_SCANCODE_LCTRL, true);
  push_key(key, true);
}

void release_ctrl(SDL_Scancode key) {
  push_key(key, false);
  push_key(SDL_SCANCODE_LCTRL, false);
  // Without this, later keys in the same test would still count as pressed with Ctrl.
  SDL_SetModState(KMOD_NONE);
}

// The window as the user sees it, as a PNG in $PILLION_RENDER_DUMP: the next frame is kept.
void dump_window(Window& w, Editor& ed, const char* name) {
  const char* dir = std::getenv("PILLION_RENDER_DUMP");
  if (!dir) return;
  // Asked for before the frame is drawn. With the variable set, a dump therefore runs one more
  // frame than without it, and tests must not count on an exact number of frames around it.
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
      // With this variable set, a missing display fails the test, so a run that is meant to have
      // one cannot pass by skipping everything.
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
    // Two frames for each selection: one in which the panel first appears and one in which it is
    // already there.
    ASSERT_TRUE(ed.frame());
    ASSERT_TRUE(ed.frame());
  }
  ed.select(rt.find_by_path("/Root"));
  ASSERT_TRUE(ed.frame());
  dump_window(window, ed, "editor_root_selected");
  EXPECT_GT(window.renderer().stats().draw_calls, 2) << "the scene is drawn under the panels";
  // Probe alone draws 13 lines, one line and the 12 edges of a cube, so the editor must have added
  // some of its own.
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
  // Nothing is unsaved after the Ctrl+S above, and play and stop have not changed that, so the
  // quit goes through without a question.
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
  // Peeking finds a first byte, so the file has not been emptied while the question is open.
  EXPECT_NE(std::ifstream(file).peek(), EOF);
  {
    Runtime rt2;
    SceneSystem scenes2(rt2, {});
    scenes2.load_file(file, true);
    EXPECT_NE(rt2.find_by_path("/Root/Node"), nullptr) << "nothing written without asking";
  }
  ASSERT_TRUE(ed.save());
  // No second quit event is pushed: the editor has to remember the first one while it waits for
  // the save.
  EXPECT_FALSE(ed.frame()) << "saved: the pending close goes ahead";
}

// A scene in the generators' layout, a crate in front of the editor's camera.
class EditorHandlesInWindow : public EditorWindow {
 protected:
  void SetUp() override {
    EditorWindow::SetUp();
    // A skip in the base SetUp returns only from that function, so it is checked again here before
    // any file is touched.
    if (IsSkipped()) return;
    // copy_file refuses to overwrite, so the base fixture's scene has to go first.
    std::filesystem::remove(file);
    std::filesystem::copy_file(generated_scene(), file);
    original = read_text(file);
  }
  std::string original;
};

TEST_F(EditorHandlesInWindow, AHandleDragByMouseIsOneStepThatCtrlZUndoes) {
  Runtime rt;
  SceneSystem scenes(rt, {});
  Window window(rt, {.width = 1280, .height = 720, .vsync = false, .title = "editor test"});
  Editor ed(rt, scenes, file, &window);
  ed.open();
  GameObject* crate = rt.find_by_path("/Crate");
  ed.select(crate);
  View view;
  // From a height of 4, looking 20 degrees down, the middle of the view reaches about 4 - 10 x tan
  // 20° = 0.36 at z = 10, close to the crate at a height of 0.5.
  view.position = {0, 4, 0};
  view.rotation = Quat::euler(20, 0, 0);
  ed.set_camera_view(view);
  ASSERT_TRUE(ed.frame());
  ViewGeometry g{ed.camera_view(), window.width(), window.height()};
  Handles same_as_the_window;  // move, local axes
  // The arrow's pixel is worked out from the same camera and window size that the editor uses, so
  // the test does not depend on a fixed screen position.
  auto at = same_as_the_window.part_pixel(g, crate->transform(), HandlePart::X);
  ASSERT_TRUE(at);
  // Press on the x arrow, drag to the right over a few frames, let go.
  push_mouse(window, *at, 0);
  push_mouse(window, *at, +1);
  ASSERT_TRUE(ed.frame());
  for (int i = 1; i <= 5; ++i) {
    // Five moves of 25 pixels end at 125, where the button is then released.
    push_mouse(window, {at->x + 25.0f * i, at->y}, 0);
    ASSERT_TRUE(ed.frame());
  }
  push_mouse(window, {at->x + 125, at->y}, -1);
  ASSERT_TRUE(ed.frame());
  dump_window(window, ed, "editor_handle_dragged");
  Vec3 p = crate->transform().local_position();
  EXPECT_GT(p.x, 0.5f) << "dragged along x";
  EXPECT_FLOAT_EQ(p.y, 0.5f);
  EXPECT_FLOAT_EQ(p.z, 10.0f);
  EXPECT_EQ(ed.history().size(), 1u) << "one drag, one step";
  EXPECT_TRUE(ed.dirty());

  press_ctrl(SDL_SCANCODE_Z);
  ASSERT_TRUE(ed.frame());
  release_ctrl(SDL_SCANCODE_Z);
  ASSERT_TRUE(ed.frame());
  // Undoing the only step returns to the state on disk, so the scene no longer counts as changed.
  EXPECT_FALSE(ed.dirty()) << ed.status();
  press_ctrl(SDL_SCANCODE_S);
  ASSERT_TRUE(ed.frame());
  release_ctrl(SDL_SCANCODE_S);
  ASSERT_TRUE(ed.frame());
  EXPECT_EQ(read_text(file), original);
  // Ctrl+Shift+Z brings the drag back.
  press_ctrl(SDL_SCANCODE_Z, true);
  ASSERT_TRUE(ed.frame());
  release_ctrl(SDL_SCANCODE_Z);
  ASSERT_TRUE(ed.frame());
  EXPECT_EQ(crate->transform().local_position(), p);
}

TEST_F(EditorHandlesInWindow, StopGivesBackTheSelectionTheCameraAndTheHistory) {
  Runtime rt;
  SceneSystem scenes(rt, {});
  Window window(rt, {.width = 1280, .height = 720, .vsync = false, .title = "editor test"});
  Editor ed(rt, scenes, file, &window);
  ed.open();
  ASSERT_TRUE(ed.run_command("select /Crate"));
  ASSERT_TRUE(ed.run_command("move 0 1 2"));
  // The second of two objects named "Node" under /Root.
  GameObject* second = &rt.find_by_path("/Root")->transform().child(2)->game_object();
  ASSERT_EQ(second->name(), "Node");
  ed.select(second);
  View view;
  view.position = {3, 7, -9};
  view.rotation = Quat::euler(25, 40, 0);
  ed.set_camera_view(view);
  ASSERT_TRUE(ed.frame());
  View before = ed.camera_view();
  size_t steps = ed.history().size(), at = ed.history().position();

  press_ctrl(SDL_SCANCODE_P);  // Play
  ASSERT_TRUE(ed.frame());
  release_ctrl(SDL_SCANCODE_P);
  ASSERT_TRUE(ed.frame());
  ASSERT_TRUE(ed.playing());
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(ed.frame());
  dump_window(window, ed, "editor_play_no_panels");
  press_ctrl(SDL_SCANCODE_P);  // Stop
  ASSERT_TRUE(ed.frame());
  release_ctrl(SDL_SCANCODE_P);
  ASSERT_TRUE(ed.frame());
  ASSERT_FALSE(ed.playing());

  ASSERT_NE(ed.selected(), nullptr);
  // The objects were rebuilt, so the old pointer proves nothing; the id from the file shows that
  // the right one of the two is selected.
  EXPECT_EQ(ed.file_id(*ed.selected()), Json(5)) << ed.selected()->path();
  EXPECT_EQ(ed.selected()->transform().sibling_index(), 2);
  View after = ed.camera_view();
  EXPECT_EQ(after.position, before.position);
  // A quaternion and its negative are the same rotation, so the absolute dot product is compared
  // with 1.
  EXPECT_LT(std::fabs(dot(after.rotation, before.rotation)), 1.0001f);
  EXPECT_GT(std::fabs(dot(after.rotation, before.rotation)), 0.9999f);
  EXPECT_EQ(ed.history().size(), steps);
  EXPECT_EQ(ed.history().position(), at);
  // The kept history must also work on the rebuilt objects: one undo takes back the move, and the
  // save then gives the original bytes.
  ASSERT_TRUE(ed.undo());
  ASSERT_TRUE(ed.save());
  EXPECT_EQ(read_text(file), original);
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
  // Balances the init above; SDL counts how often each subsystem was started.
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  EXPECT_NE(rt.find_by_path("/Root"), nullptr);
}

}  // namespace
}  // namespace engine::test
