/*
 * Runs the scene editor's window: the scene is rendered first, then ImGui panels and drag handles
 * go on top, and user input becomes calls on the Editor. One call of frame() pumps events, draws,
 * reads keys and mouse, draws the panels and presents. Requests that change the object tree while
 * it is being drawn are parked in the pending members and applied after presenting. Component
 * fields travel as Json: draw_component saves a field, edit_value and its helpers alter that copy,
 * and a reported change goes back through set_field. The camera, the handles and the game view
 * switch are shared by the input and drawing steps.
 */
#include "engine/editor/editor_ui.h"

#include <SDL2/SDL.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <imgui.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <cmath>

#include "engine/editor/edit_context.h"
#include "engine/render/components.h"

namespace engine {

// --- the editor's own camera ----------------------------------------------------------------

View EditorCamera::view() const {
  View v;
  v.position = position;
  v.rotation = Quat::euler(pitch, yaw, 0);
  v.far_clip = 2000;
  return v;
}

// A quarter of a degree per unit of movement, so 100 units turn by 25 degrees. Yaw wraps and keeps
// its sign, staying between -360 and 360. Pitch stops at 89 degrees because looking straight up or
// down would make yaw and roll the same turn.
void EditorCamera::turn(float dx, float dy) {
  yaw = std::fmod(yaw + dx * 0.25f, 360.0f);
  pitch = std::clamp(pitch + dy * 0.25f, -89.0f, 89.0f);
}

// The offset is in the camera's own axes and is rotated by pitch as well as yaw, so moving along z
// while looking down also loses height.
void EditorCamera::move(Vec3 local) {
  position += Quat::euler(pitch, yaw, 0) * local;
}

// Keeps the present rotation and steps back from the target along the view direction, which puts
// the target in the middle of the picture.
void EditorCamera::frame(Vec3 target, float distance) {
  position = target - Quat::euler(pitch, yaw, 0) * Vec3::forward() * distance;
}

// Takes over position, yaw and pitch; roll is dropped because this camera has none.
void EditorCamera::set(const View& v) {
  position = v.position;
  Vec3 e = v.rotation.euler_angles();
  yaw = e.y;
  // Folds the upper half of the circle to negative angles: 350 becomes -10. Left at 350, the pitch
  // would be clamped to 89 by the next turn().
  pitch = e.x > 180 ? e.x - 360 : e.x;
}

// --- setup ------------------------------------------------------------------------------------

Editor::Ui::Ui(Editor& editor, Window& window) : ed_(editor), window_(window) {
  IMGUI_CHECKVERSION();
  // The context has to exist before GetIO and before both backends are set up.
  ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;  // panel places are not worth a file in the working folder
  ImGui::StyleColorsDark();
  ImGui_ImplSDL2_InitForOpenGL(window_.sdl_window(), window_.gl_context());
  // This line heads ImGui's own shaders, so it has to suit the kind of context the window was made
  // with, ES or desktop.
  ImGui_ImplOpenGL3_Init(window_.renderer().is_es() ? "#version 300 es" : "#version 330 core");
  // A result of true keeps the event from the game. ImGui and track_mouse see each event before
  // that is decided. The lambda holds this, so the destructor has to take the filter out again.
  window_.set_event_filter([this](const SDL_Event& e) {
    ImGui_ImplSDL2_ProcessEvent(&e);
    track_mouse(e);
    if (!ed_.playing()) return e.type != SDL_WINDOWEVENT && e.type != SDL_QUIT;  // no game input
    // The editor's own keys while playing: F1 shows the panels, Ctrl+P stops. Their releases
    // still reach the game (a press it never saw is harmless; a lost release is not).
    if (e.type == SDL_KEYDOWN && !e.key.repeat) {
      if (e.key.keysym.scancode == SDL_SCANCODE_F1) {
        panels_in_play_ = !panels_in_play_;
        return true;
      }
      // Ctrl counts if either the event or the current keyboard state reports it. The toggle is
      // only noted here, since stopping now would happen in the middle of event handling; frame()
      // does it at its end.
      if (e.key.keysym.scancode == SDL_SCANCODE_P && ((e.key.keysym.mod | SDL_GetModState()) & KMOD_CTRL)) {
        pending_play_toggle_ = true;
        return true;
      }
    }
    const ImGuiIO& io = ImGui::GetIO();
    // With the panels hidden the game gets the event whatever ImGui would like to capture.
    if (!panels_shown()) return false;
    switch (e.type) {
      case SDL_MOUSEMOTION:
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
      case SDL_MOUSEWHEEL:
        // ImGui works this flag out in NewFrame, so an event is judged by the panels as they stood
        // in the previous frame.
        return io.WantCaptureMouse;
      case SDL_KEYDOWN:
      case SDL_KEYUP:
      case SDL_TEXTINPUT:
        return io.WantCaptureKeyboard;
      default:
        return false;
    }
  });
  // Start where the scene's own camera looks from, when it has one.
  if (Camera* cam = window_.renderer().window_camera()) {
    camera_.position = cam->transform().position();
    Vec3 e = cam->transform().euler_angles();
    camera_.yaw = e.y;
    camera_.pitch = e.x > 180 ? e.x - 360 : e.x;
  }
  // Taken last, so the first frame's time step does not include the setup above.
  last_ = std::chrono::steady_clock::now();
}

Editor::Ui::~Ui() {
  // The filter goes first because it uses this object and the ImGui context. The backends then
  // shut down in reverse order of their setup, while the context they belong to still exists.
  window_.set_event_filter(nullptr);
  ImGui_ImplOpenGL3_Shutdown();
  ImGui_ImplSDL2_Shutdown();
  ImGui::DestroyContext();
}

// --- one frame --------------------------------------------------------------------------------

bool Editor::Ui::frame() {
  // A close request stays set across frames. With unsaved changes the window lives on until
  // draw_close_prompt gets an answer, and as soon as the editor is no longer dirty the next frame
  // quits.
  if (!window_.pump_events()) close_requested_ = true;
  if (close_requested_ && !ed_.dirty()) quit_ = true;
  if (quit_) return false;

  auto now = std::chrono::steady_clock::now();
  // Capped so that a stall does not fling the camera: after a two second pause, flying at 10 units
  // per second moves it 1 unit instead of 20.
  float dt = std::min(std::chrono::duration<float>(now - last_).count(), 0.1f);
  last_ = now;

  Renderer& renderer = window_.renderer();
  const int w = window_.width(), h = window_.height();
  if (ed_.playing()) {
    ed_.runtime().frame();  // draws into the window through the renderer system
  } else {
    ed_.run_edit_hooks();
    Renderer::DrawOptions options;
    // Without a window camera the game view falls back to the editor's own camera below.
    Camera* cam = game_view_ ? renderer.window_camera() : nullptr;
    if (cam) {
      renderer.draw(View::of(*cam), w, h, options);
    } else {
      // The editor's view leaves out the UI and adds the gizmos; the game view above keeps the
      // default options.
      options.ui = false;
      options.debug = &ed_.gizmos();
      renderer.draw(camera_.view(), w, h, options);
    }
  }

  // Both backends come before ImGui::NewFrame, which works from the display size and input they
  // hand over.
  ImGui_ImplOpenGL3_NewFrame();
  ImGui_ImplSDL2_NewFrame();
  ImGui::NewFrame();
  // Everything a dragged number or handle changes from now until it is let go is one step.
  ed_.set_interacting(ImGui::IsAnyItemActive() || handles_.dragging());
  handle_keys();
  handle_camera(dt);
  handle_view_mouse();
  if (!ed_.playing() && !game_view_) draw_handles();
  if (panels_shown()) {
    // While playing the panels are shown on F1 only, so nothing covers the game's picture.
    draw_toolbar();
    draw_tree();
    draw_inspector();
    draw_materials();
    draw_status();
  }
  // Outside the panels_shown() test, so the question also appears while playing with the panels
  // hidden.
  draw_close_prompt();
  update_title();
  ImGui::Render();
  ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
  window_.present();

  // Tree changes asked for while drawing.
  if (pending_remove_) ed_.remove_component(*pending_remove_);
  if (pending_delete_) ed_.delete_object(*pending_delete_);
  if (pending_duplicate_) ed_.duplicate_object(*pending_duplicate_);
  if (pending_add_child_) ed_.add_object("GameObject", pending_add_child_);
  // A null parent makes the object a root; that is what a drop on the empty space of the tree asks
  // for through pending_unparent_.
  if (pending_parent_child_)
    ed_.reparent(*pending_parent_child_, pending_unparent_ ? nullptr : pending_parent_target_);
  // Comes after the tree changes, so those requested in this frame are applied before the mode
  // switches.
  if (pending_play_toggle_) {
    if (ed_.playing())
      ed_.stop();
    else
      ed_.play();
  }
  // Cleared every frame, so a request acts once and no pointer to an object that may since be gone
  // is carried into the next frame.
  pending_play_toggle_ = false;
  pending_remove_ = nullptr;
  pending_delete_ = pending_duplicate_ = pending_add_child_ = nullptr;
  pending_parent_child_ = pending_parent_target_ = nullptr;
  pending_unparent_ = false;
  // Asked again because the close prompt may have set quit_ during this frame.
  return !quit_;
}

// Sizes are in window pixels, the same unit mouse_pixel() gives, so that picking and dragging
// compare like with like.
ViewGeometry Editor::Ui::view_geometry() const {
  return {camera_.view(), window_.width(), window_.height()};
}

Vec2 Editor::Ui::mouse_pixel() const {
  // The window's pixels may be more than its coordinates (HiDPI).
  const ImGuiIO& io = ImGui::GetIO();
  // For a window 2560 pixels wide that ImGui sees as 1280, the factor is 2 and a mouse x of 100
  // becomes pixel 200. The lower bound of 1 avoids dividing by a display size of zero.
  float sx = static_cast<float>(window_.width()) / std::max(io.DisplaySize.x, 1.0f);
  float sy = static_cast<float>(window_.height()) / std::max(io.DisplaySize.y, 1.0f);
  return {mouse_.x * sx, mouse_.y * sy};
}

void Editor::Ui::handle_keys() {
  ImGuiIO& io = ImGui::GetIO();
  if (io.KeyCtrl && ImGui::IsKeyPressed(SDL_SCANCODE_S, false)) ed_.save();
  if (ed_.playing()) return;
  // Starts play only. While playing, the event filter catches Ctrl+P and this function has already
  // returned, so one press cannot toggle twice.
  if (io.KeyCtrl && ImGui::IsKeyPressed(SDL_SCANCODE_P, false)) pending_play_toggle_ = true;
  // Undo and redo also while a text field has the keyboard: ImGui's own undo there is per
  // field and lost when it closes.
  if (io.KeyCtrl && !handles_.dragging() && !ImGui::IsAnyItemActive()) {
    // The last argument allows key repeat: holding Ctrl+Z keeps undoing, while saving and
    // duplicating need a new press each time.
    if (ImGui::IsKeyPressed(SDL_SCANCODE_Z, true)) {
      if (io.KeyShift)
        ed_.redo();
      else
        ed_.undo();
    }
    if (ImGui::IsKeyPressed(SDL_SCANCODE_Y, true)) ed_.redo();
    if (ImGui::IsKeyPressed(SDL_SCANCODE_D, false) && ed_.selected())
      pending_duplicate_ = ed_.selected();
  }
  // Single-letter keys follow, so they must not fire while text is being typed or as part of a
  // Ctrl combination.
  if (io.WantCaptureKeyboard || io.KeyCtrl || game_view_) return;
  if (!ImGui::IsMouseDown(ImGuiMouseButton_Right)) {  // with it held, W/E/S/D/Q fly the camera
    if (ImGui::IsKeyPressed(SDL_SCANCODE_W, false)) handles_.mode = HandleMode::Move;
    if (ImGui::IsKeyPressed(SDL_SCANCODE_E, false)) handles_.mode = HandleMode::Rotate;
    if (ImGui::IsKeyPressed(SDL_SCANCODE_R, false)) handles_.mode = HandleMode::Scale;
    if (ImGui::IsKeyPressed(SDL_SCANCODE_X, false)) handles_.local = !handles_.local;
  }
  if (ImGui::IsKeyPressed(SDL_SCANCODE_F, false) && ed_.selected()) {
    // Far enough back to see the whole of the selection's box.
    GameObject* sel = ed_.selected();
    // Used when the selection has no mesh to measure.
    float radius = 1;
    if (auto* mr = sel->get_component<MeshRenderer>()) {
      Vec3 lo, hi;
      mesh_box(*mr, lo, hi);
      // Half the diagonal of the scaled box. A 2 by 2 by 1 box at scale 1 has a diagonal of 3 and
      // so a radius of 1.5. Mirrored (negative) scales do no harm because the length squares them.
      radius = std::max(0.5f, length(scale(sel->transform().lossy_scale(), hi - lo)) * 0.5f);
    }
    float half = camera_.view().field_of_view * kDeg2Rad * 0.5f;
    // A sphere just touches the edges of the view at radius / sin(half the field of view); the
    // factor 1.2 leaves a margin. Radius 1.5 with a 60 degree view gives 1.5 / 0.5 * 1.2 = 3.6.
    // Tiny objects are still viewed from at least 2 units away.
    camera_.frame(sel->transform().position(), std::max(2.0f, radius / std::sin(half) * 1.2f));
  }
  if (ImGui::IsKeyPressed(SDL_SCANCODE_DELETE, false) && ed_.selected())
    pending_delete_ = ed_.selected();
}

void Editor::Ui::handle_camera(float dt) {
  ImGuiIO& io = ImGui::GetIO();
  if (ed_.playing() || game_view_) return;
  if (!io.WantCaptureMouse) {
    if (ImGui::IsMouseDown(ImGuiMouseButton_Right)) camera_.turn(io.MouseDelta.x, io.MouseDelta.y);
    // Pans against the mouse so the scene seems to be held by the cursor. Screen y grows
    // downwards, so dragging down raises the camera and x alone needs the minus sign.
    if (ImGui::IsMouseDown(ImGuiMouseButton_Middle))
      camera_.move({-io.MouseDelta.x * 0.03f, io.MouseDelta.y * 0.03f, 0});
    if (io.MouseWheel != 0) camera_.move({0, 0, io.MouseWheel * 2.0f});
  }
  // Flying needs the right button held, which is also when handle_keys leaves W and E alone as
  // mode keys.
  if (!io.WantCaptureKeyboard && ImGui::IsMouseDown(ImGuiMouseButton_Right)) {
    // Units per second times the frame's seconds, so the speed does not depend on the frame rate:
    // 10 units per second at 0.02 s is a step of 0.2.
    float speed = (io.KeyShift ? 40.0f : 10.0f) * dt;
    // Keys add up, so opposite ones cancel and two at right angles move about 1.4 times as fast as
    // one.
    Vec3 d;
    if (ImGui::IsKeyDown(SDL_SCANCODE_W)) d.z += speed;
    if (ImGui::IsKeyDown(SDL_SCANCODE_S)) d.z -= speed;
    if (ImGui::IsKeyDown(SDL_SCANCODE_D)) d.x += speed;
    if (ImGui::IsKeyDown(SDL_SCANCODE_A)) d.x -= speed;
    if (ImGui::IsKeyDown(SDL_SCANCODE_E)) d.y += speed;
    if (ImGui::IsKeyDown(SDL_SCANCODE_Q)) d.y -= speed;
    camera_.move(d);
  }
}

// The view's mouse from the window's events, so that a press and release shorter than a frame
// is still a click and a drag follows every motion.
void Editor::Ui::track_mouse(const SDL_Event& e) {
  switch (e.type) {
    case SDL_MOUSEMOTION:
      mouse_ = {static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)};
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      mouse_ = {static_cast<float>(e.button.x), static_cast<float>(e.button.y)};
      if (e.button.button == SDL_BUTTON_LEFT) {
        left_down_ = e.type == SDL_MOUSEBUTTONDOWN;
        // A latch that the release does not clear; handle_view_mouse takes it. A press and release
        // pumped together thus leave left_down_ false but left_pressed_ true.
        if (left_down_) left_pressed_ = true;
      }
      break;
    case SDL_WINDOWEVENT:
      // The release may go to another window once focus is lost, and the drag would then stay
      // stuck to the cursor.
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) left_down_ = false;
      break;
    default: break;
  }
}

// Left button in the view: a handle part under the cursor is dragged, else the nearest
// object under it is selected. Ctrl held while dragging snaps.
void Editor::Ui::handle_view_mouse() {
  bool pressed = left_pressed_;
  // Cleared before any early return, so a click made while playing or on a panel is not acted on
  // in a later frame.
  left_pressed_ = false;
  ImGuiIO& io = ImGui::GetIO();
  if (ed_.playing() || game_view_) {
    // Switching to play or game view in the middle of a drag lets the handle go.
    handles_.end_drag();
    return;
  }
  GameObject* sel = ed_.selected();
  ViewGeometry g = view_geometry();
  Vec2 mouse = mouse_pixel();
  if (handles_.dragging()) {
    // The selection can go away during a drag, and then there is nothing left to move.
    if (!sel) {
      handles_.end_drag();
      return;
    }
    LocalPose pose = handles_.drag_to(g, mouse, io.KeyCtrl);
    ed_.set_local_pose(*sel, pose.position, pose.rotation, pose.scale);
    // Tested after the pose is applied, so the last motion counts even when the release arrived in
    // the same frame.
    if (!left_down_) handles_.end_drag();
    return;
  }
  if (io.WantCaptureMouse || !pressed) return;
  if (sel) {
    // Handles are tried before objects, so a handle drawn over another object can still be
    // grabbed.
    HandlePart part = handles_.pick(g, sel->transform(), mouse);
    if (part != HandlePart::None) {
      handles_.begin_drag(g, sel->transform(), part, mouse);
      // frame() told the editor whether something was being dragged before this drag existed, so
      // its start has to be announced here.
      ed_.begin_interaction();
      return;
    }
  }
  ed_.select(ed_.pick(g.view, mouse.x, mouse.y, g.width, g.height));
}

void Editor::Ui::draw_handles() {
  GameObject* sel = ed_.selected();
  if (!sel) return;
  ImDrawList* draw = ImGui::GetBackgroundDrawList();  // over the scene, under the panels
  const ImGuiIO& io = ImGui::GetIO();
  // The reverse of mouse_pixel(): handle lines come in window pixels and ImGui draws in its own
  // coordinates, so with 2560 pixels over 1280 units pixel 200 is drawn at 100.
  float sx = io.DisplaySize.x / std::max(1.0f, static_cast<float>(window_.width()));
  float sy = io.DisplaySize.y / std::max(1.0f, static_cast<float>(window_.height()));
  ViewGeometry g = view_geometry();
  // During a drag the grabbed part stays lit even when the cursor slips off it.
  HandlePart hover = handles_.dragging() ? handles_.dragged_part()
                                         : handles_.pick(g, sel->transform(), mouse_pixel());
  for (const Handles::Line& l : handles_.lines(g, sel->transform())) {
    Color c = l.part == hover ? Color(1, 0.9f, 0.2f) : l.color;
    draw->AddLine({l.from.x * sx, l.from.y * sy}, {l.to.x * sx, l.to.y * sy},
                  ImGui::ColorConvertFloat4ToU32({c.r, c.g, c.b, 1}), 3.0f);
  }
}

void Editor::Ui::update_title() {
  std::string title = "Pillion editor - " + ed_.scene_file().filename().string() +
                      (ed_.dirty() ? " *" : "") + (ed_.playing() ? " (playing)" : "");
  // Called every frame; the comparison limits calls to SDL to real changes of name, dirty mark or
  // mode.
  if (title == title_) return;
  title_ = title;
  SDL_SetWindowTitle(window_.sdl_window(), title.c_str());
}

// --- panels -----------------------------------------------------------------------------------

void Editor::Ui::draw_toolbar() {
  const float w = static_cast<float>(window_.width());
  ImGui::SetNextWindowPos({0, 0});
  // A height of 0 lets ImGui fit the bar to its contents.
  ImGui::SetNextWindowSize({w, 0});
  ImGui::Begin("##toolbar", nullptr,
               ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                   ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoScrollbar);
  if (!ed_.playing()) {
    if (ImGui::Button("Play")) ed_.play();
  } else if (ImGui::Button("Stop")) {
    ed_.stop();
  }
  ImGui::SameLine();
  // Disabled blocks nest: while playing, Undo stays grey even when the history has something to
  // undo. Each begin needs its end whatever the state, so the ends are not conditional.
  ImGui::BeginDisabled(ed_.playing());
  if (ImGui::Button("Save")) ed_.save();
  ImGui::SameLine();
  ImGui::BeginDisabled(!ed_.history().can_undo());
  if (ImGui::Button("Undo")) ed_.undo();
  ImGui::EndDisabled();
  ImGui::SameLine();
  ImGui::BeginDisabled(!ed_.history().can_redo());
  if (ImGui::Button("Redo")) ed_.redo();
  ImGui::EndDisabled();
  ImGui::SameLine();
  if (ImGui::Button("Add object")) ed_.add_object("GameObject", nullptr);
  ImGui::SameLine();
  ImGui::Checkbox("Game view", &game_view_);
  ImGui::SameLine();
  // The radio buttons need an int, so the numbers 0, 1 and 2 below have to match the values of
  // Move, Rotate and Scale in HandleMode.
  int mode = static_cast<int>(handles_.mode);
  ImGui::RadioButton("Move (W)", &mode, 0);
  ImGui::SameLine();
  ImGui::RadioButton("Rotate (E)", &mode, 1);
  ImGui::SameLine();
  ImGui::RadioButton("Scale (R)", &mode, 2);
  handles_.mode = static_cast<HandleMode>(mode);
  ImGui::SameLine();
  if (ImGui::Button(handles_.local ? "Local (X)" : "World (X)")) handles_.local = !handles_.local;
  ImGui::EndDisabled();
  if (ed_.playing()) {
    ImGui::SameLine();
    ImGui::TextDisabled("F1: panels  Ctrl+P: stop");
  }
  ImGui::SameLine();
  ImGui::TextDisabled("%s%s", ed_.scene_file().filename().string().c_str(),
                      ed_.dirty() ? " *" : "");
  ImGui::End();
}

void Editor::Ui::draw_tree() {
  // Applied the first time the panel appears; after that the user may move it. No ini file is
  // kept, so each run starts from this place again.
  ImGui::SetNextWindowPos({0, 40}, ImGuiCond_FirstUseEver);
  ImGui::SetNextWindowSize({280, static_cast<float>(window_.height()) - 80},
                           ImGuiCond_FirstUseEver);
  ImGui::Begin("Scene");
  ImGui::InputTextWithHint("##filter", "filter by name", &filter_);
  // Walks a copy of the list, so a change to the roots during the walk cannot invalidate the loop.
  for (GameObject* root : std::vector<GameObject*>(ed_.runtime().roots())) draw_tree_node(*root);
  // Dropping an object on the empty space below makes it a root.
  ImGui::Dummy(ImGui::GetContentRegionAvail());
  if (ImGui::BeginDragDropTarget()) {
    if (const ImGuiPayload* p = ImGui::AcceptDragDropPayload("PILLION_OBJECT")) {
      pending_parent_child_ = *static_cast<GameObject* const*>(p->Data);
      pending_unparent_ = true;
    }
    ImGui::EndDragDropTarget();
  }
  ImGui::End();
}

// Draws one object and, when its node is open, its children by recursion. The filter is
// case-sensitive. An object that does not match is left out, and matching descendants move up to
// its level: with the filter "Lamp", a Lamp inside House is listed without House.
void Editor::Ui::draw_tree_node(GameObject& obj) {
  bool matches = filter_.empty() || obj.name().find(filter_) != std::string::npos;
  const auto& children = obj.transform().children();
  if (!matches) {  // still show matching descendants
    for (Transform* c : std::vector<Transform*>(children)) draw_tree_node(c->game_object());
    return;
  }
  ImGuiTreeNodeFlags flags = ImGuiTreeNodeFlags_OpenOnArrow | ImGuiTreeNodeFlags_SpanAvailWidth;
  if (children.empty()) flags |= ImGuiTreeNodeFlags_Leaf;
  if (ed_.selected() == &obj) flags |= ImGuiTreeNodeFlags_Selected;
  if (!obj.active_self())
    ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
  // The object's address serves as the id, so siblings with equal names stay apart and a rename
  // does not close the node.
  bool open = ImGui::TreeNodeEx(static_cast<void*>(&obj), flags, "%s", obj.name().c_str());
  if (!obj.active_self()) ImGui::PopStyleColor();
  // A click on the arrow opens or closes the node without changing the selection.
  if (ImGui::IsItemClicked() && !ImGui::IsItemToggledOpen()) ed_.select(&obj);
  if (ImGui::BeginPopupContextItem()) {
    if (ImGui::MenuItem("Add child")) pending_add_child_ = &obj;
    if (ImGui::MenuItem("Duplicate")) pending_duplicate_ = &obj;
    if (ImGui::MenuItem("Delete")) pending_delete_ = &obj;
    ImGui::EndPopup();
  }
  if (ImGui::BeginDragDropSource()) {
    GameObject* ptr = &obj;
    // ImGui copies the bytes it is given, so the payload is the pointer itself; that is why the
    // receivers read a GameObject* out of p->Data.
    ImGui::SetDragDropPayload("PILLION_OBJECT", &ptr, sizeof ptr);
    ImGui::Text("%s", obj.name().c_str());
    ImGui::EndDragDropSource();
  }
  if (ImGui::BeginDragDropTarget()) {
    if (const ImGuiPayload* p = ImGui::AcceptDragDropPayload("PILLION_OBJECT")) {
      pending_parent_child_ = *static_cast<GameObject* const*>(p->Data);
      pending_parent_target_ = &obj;
    }
    ImGui::EndDragDropTarget();
  }
  if (open) {
    for (Transform* c : std::vector<Transform*>(children)) draw_tree_node(c->game_object());
    // Needed only for an open node, because a closed one has pushed nothing.
    ImGui::TreePop();
  }
}

void Editor::Ui::draw_inspector() {
  const float w = static_cast<float>(window_.width());
  ImGui::SetNextWindowPos({w - 380, 40}, ImGuiCond_FirstUseEver);
  ImGui::SetNextWindowSize({380, static_cast<float>(window_.height()) * 0.65f},
                           ImGuiCond_FirstUseEver);
  ImGui::Begin("Properties");
  GameObject* obj = ed_.selected();
  if (!obj) {
    ImGui::TextDisabled("Select an object in the scene tree");
    // End() pairs with Begin() on this path too.
    ImGui::End();
    return;
  }
  // Makes the widget ids belong to this object, so a field being edited does not carry its state
  // over to the next selection.
  ImGui::PushID(obj);
  // Widgets here work on copies, and a change goes through the editor's setters instead of
  // straight into the object.
  std::string name = obj->name();
  if (ImGui::InputText("Name", &name)) ed_.rename_object(*obj, name);
  bool active = obj->active_self();
  if (ImGui::Checkbox("Active", &active)) ed_.set_object_active(*obj, active);
  ImGui::SameLine();
  std::string tag = obj->tag();
  ImGui::SetNextItemWidth(140);
  if (ImGui::InputText("Tag", &tag)) ed_.set_tag(*obj, tag);
  int layer = obj->layer();
  if (ImGui::InputInt("Layer", &layer)) ed_.set_layer(*obj, layer);
  Transform& t = obj->transform();
  Vec3 p = t.local_position(), e = t.local_euler_angles(), s = t.local_scale();
  // ImGui reads three floats in a row from the address of x, so Vec3 has to keep x, y and z side
  // by side.
  bool moved = ImGui::DragFloat3("Position", &p.x, 0.05f);
  // With |= the widget call still runs when an earlier one has changed; a short-circuiting ||
  // would leave the later rows undrawn for that frame.
  moved |= ImGui::DragFloat3("Rotation", &e.x, 0.5f);
  moved |= ImGui::DragFloat3("Scale", &s.x, 0.02f);
  if (moved) ed_.set_local_transform(*obj, p, e, s);
  ImGui::Separator();

  // A component already marked destroyed can still be in the list and is passed over.
  for (const auto& c : obj->components())
    if (!c->destroyed()) draw_component(*c);

  ImGui::Separator();
  ImGui::SetNextItemWidth(-1);
  if (ImGui::BeginCombo("##add", "Add component")) {
    ImGui::InputTextWithHint("##cfilter", "type name", &component_filter_);
    std::vector<const TypeInfo*> types = ed_.registry().types();
    std::sort(types.begin(), types.end(), [](auto* a, auto* b) { return a->name < b->name; });
    for (const TypeInfo* type : types) {
      // A type without a create function cannot be added by name, so it is not offered.
      if (!type->create) continue;
      if (!component_filter_.empty() && type->name.find(component_filter_) == std::string::npos)
        continue;
      // Can act at once, since the walk over the object's components is already finished.
      if (ImGui::Selectable(type->name.c_str())) ed_.add_component(*obj, type->name);
    }
    ImGui::EndCombo();
  }
  ImGui::PopID();
  ImGui::End();
}

void Editor::Ui::draw_component(Component& c) {
  // Null for a type the registry does not know. Such a component can still be switched on or off
  // and removed, but shows no fields or methods.
  const TypeInfo* info = ed_.registry().type_of(c);
  ImGui::PushID(&c);
  bool enabled = c.enabled();
  if (ImGui::Checkbox("##enabled", &enabled)) ed_.set_component_enabled(c, enabled);
  ImGui::SameLine();
  // The overlap flag lets the Remove button, placed on the same row, receive its own clicks.
  bool open =
      ImGui::CollapsingHeader(info ? info->name.c_str() : "(unregistered component)",
                              ImGuiTreeNodeFlags_DefaultOpen | ImGuiTreeNodeFlags_AllowItemOverlap);
  ImGui::SameLine(ImGui::GetWindowContentRegionMax().x - 60);
  if (ImGui::SmallButton("Remove")) pending_remove_ = &c;
  if (open && info) {
    EditSaveContext save(ed_.ids_);
    for (const FieldInfo& f : info->fields) {
      if (f.hidden_in_editor) continue;
      Json value;
      try {
        // A field that fails to save shows its message in place of a widget and the others still
        // appear. The skip comes before PushID, so the id stack stays balanced.
        value = f.save(c, save);
      } catch (const std::exception& ex) {
        ImGui::TextDisabled("%s: %s", f.name.c_str(), ex.what());
        continue;
      }
      ImGui::PushID(f.name.c_str());
      // Hands the slider limits to edit_value through a member, so list elements, edited by a
      // nested call, get them too. Reset afterwards so that they do not leak into the next field.
      range_ = f.editor_range;
      ImGui::BeginDisabled(f.read_only);  // shown greyed: nothing sets it from outside
      if (edit_value(f.name.c_str(), f, f.kind, value)) ed_.set_field(c, f.name, value);
      ImGui::EndDisabled();
      range_.reset();
      if (!f.editor_hint.empty()) ImGui::TextDisabled("%s", f.editor_hint.c_str());
      ImGui::PopID();
    }
    // Component commands, as buttons (with their number when they take one).
    for (const MethodInfo& m : info->methods) {
      ImGui::PushID(m.name.c_str());
      if (m.takes_int) {
        // Kept per type and method name, so all components of a type share the number. It starts
        // at 0 the first time it is looked up.
        int& arg = method_args_[info->name + "." + m.name];
        ImGui::SetNextItemWidth(90);
        ImGui::InputInt("##arg", &arg);
        ImGui::SameLine();
        if (ImGui::Button(m.name.c_str())) ed_.call_method(c, m.name, arg);
      } else if (ImGui::Button(m.name.c_str())) {
        ed_.call_method(c, m.name);
      }
      ImGui::PopID();
    }
  }
  ImGui::PopID();
}

void Editor::Ui::draw_materials() {
  if (ed_.materials().empty()) return;
  const float w = static_cast<float>(window_.width()), h = static_cast<float>(window_.height());
  // Sits below the Properties panel. At a height of 1000 that panel ends at 690, this one starts
  // at 698 and is 260 high, ending at 958, above the status bar at 970.
  ImGui::SetNextWindowPos({w - 380, 40 + h * 0.65f + 8}, ImGuiCond_FirstUseEver);
  ImGui::SetNextWindowSize({380, h * 0.35f - 90}, ImGuiCond_FirstUseEver);
  ImGui::Begin("Materials");
  for (auto& [name, m] : ed_.materials()) {
    ImGui::PushID(name.c_str());
    if (ImGui::TreeNode(name.c_str())) {
      // Edited as a copy and handed over whole, so the editor receives each change as one new
      // material.
      Material v = *m;
      bool changed = ImGui::ColorEdit4("Colour", &v.color.r);
      changed |= ImGui::ColorEdit3("Emission", &v.emission.r);
      std::string path = v.main_texture ? v.main_texture->path : "";
      // Reports on Enter only, so a half-typed path is not looked up as a texture. An empty path
      // takes the texture away.
      if (ImGui::InputText("Texture", &path, ImGuiInputTextFlags_EnterReturnsTrue)) {
        v.main_texture = path.empty() ? nullptr : Assets::global().texture(path);
        changed = true;
      }
      changed |= ImGui::Checkbox("Transparent", &v.transparent);
      if (changed) ed_.set_material(name, v);
      ImGui::TreePop();
    }
    ImGui::PopID();
  }
  ImGui::End();
}

void Editor::Ui::draw_status() {
  const float w = static_cast<float>(window_.width()), h = static_cast<float>(window_.height());
  // Set every frame, unlike the movable panels, so the bar stays at the bottom when the window is
  // resized.
  ImGui::SetNextWindowPos({0, h - 30});
  ImGui::SetNextWindowSize({w, 30});
  ImGui::Begin("##status", nullptr,
               ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                   ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoScrollbar);
  const Renderer::Stats& st = window_.renderer().stats();
  ImGui::Text("%s  |  %s  |  %d draw calls, %.0f fps", ed_.playing() ? "Playing" : "Editing",
              ed_.status().c_str(), st.draw_calls, ImGui::GetIO().Framerate);
  ImGui::End();
}

void Editor::Ui::draw_close_prompt() {
  // Opens the popup once per request; the test for an open popup keeps it from being reopened each
  // frame.
  if (close_requested_ && ed_.dirty() && !ImGui::IsPopupOpen("Unsaved changes"))
    ImGui::OpenPopup("Unsaved changes");
  if (ImGui::BeginPopupModal("Unsaved changes", nullptr, ImGuiWindowFlags_AlwaysAutoResize)) {
    ImGui::Text("%s has changes that are not saved.", ed_.scene_file().filename().string().c_str());
    if (ImGui::Button("Save and close")) {
      if (ed_.playing()) ed_.stop();
      // If saving fails, quit_ stays false and the close request stands, so while the changes
      // remain unsaved the question returns in the next frame.
      if (ed_.save()) quit_ = true;
      ImGui::CloseCurrentPopup();
    }
    ImGui::SameLine();
    if (ImGui::Button("Close without saving")) {
      quit_ = true;
      ImGui::CloseCurrentPopup();
    }
    ImGui::SameLine();
    if (ImGui::Button("Cancel")) {
      // Without this the check at the top would open the prompt again.
      close_requested_ = false;
      ImGui::CloseCurrentPopup();
    }
    ImGui::EndPopup();
  }
}

// --- field values -----------------------------------------------------------------------------

namespace {

// Reads one number from a Json array and tolerates short or malformed ones: [1, 2] read as a Vec3
// with fallback 0 gives z = 0, and a colour without alpha gets 1 from its caller's fallback.
float num(const Json& j, size_t i, float fallback) {
  return j.is_array() && j.size() > i && j[i].is_number() ? j[i].get<float>() : fallback;
}

// A new list element of the given type.
Json default_value(FieldKind kind, const EnumValues* names) {
  switch (kind) {
    case FieldKind::Bool: return false;
    case FieldKind::Int: return 0;
    case FieldKind::Float: return 0.0;
    case FieldKind::String: return "";
    case FieldKind::Vec2: return Json::array({0, 0});
    case FieldKind::Vec3: return Json::array({0, 0, 0});
    // The identity rotation; all zeros would not be a rotation.
    case FieldKind::Quat: return Json::array({0, 0, 0, 1});
    case FieldKind::Color: return Json::array({1, 1, 1, 1});
    case FieldKind::Binding: return Json{{"target", nullptr}, {"method", ""}};
    case FieldKind::List: return Json::array();
    case FieldKind::Enum:
      // Enum values are written by name, with 0 standing in when no names are known.
      return names && !names->values.empty() ? Json(names->values.front().first) : Json(0);
    default: return nullptr;
  }
}

// Null for anything that is not an object with a "ref", and callers must expect null.
GameObject* object_by_ref(const Editor& ed, const Json& v) {
  if (!v.is_object() || !v.contains("ref")) return nullptr;
  return ed.find_by_file_id(v["ref"]);
}

}  // namespace

bool Editor::Ui::object_combo(const char* label, Json& value) {
  GameObject* current = object_by_ref(ed_, value);
  // A reference that leads to no object shows its raw JSON, which keeps it distinct from "None".
  std::string preview = current ? current->path() : (value.is_null() ? "None" : value.dump());
  bool changed = false;
  if (ImGui::BeginCombo(label, preview.c_str())) {
    // Static, so every object list shares this filter and it is still set when another one is
    // opened.
    static std::string filter;
    ImGui::InputTextWithHint("##objfilter", "filter", &filter);
    if (ImGui::Selectable("None", !current)) {
      value = nullptr;
      changed = true;
    }
    for (GameObject* o : all_objects(ed_.runtime())) {
      std::string path = o->path();
      if (!filter.empty() && path.find(filter) == std::string::npos) continue;
      ImGui::PushID(o);
      if (ImGui::Selectable(path.c_str(), o == current)) {
        // Read before value is overwritten, so a new target keeps the wanted component type: ref 5
        // with type "Door" becomes ref 9 with type "Door".
        Json keep_type = value.is_object() && value.contains("type") ? value["type"] : Json();
        value = Json{{"ref", ed_.file_id(*o)}};
        if (!keep_type.is_null()) value["type"] = keep_type;
        changed = true;
      }
      ImGui::PopID();
    }
    ImGui::EndCombo();
  }
  return changed;
}

// Draws the widget for one value and returns true when the user changed it. A value of the wrong
// JSON type is displayed as a default and is not replaced until edited. The kind is separate from
// the field because edit_list passes the element's kind together with the list's own field.
bool Editor::Ui::edit_value(const char* label, const FieldInfo& field, FieldKind kind, Json& v) {
  switch (kind) {
    case FieldKind::Bool: {
      bool b = v.is_boolean() && v.get<bool>();
      if (!ImGui::Checkbox(label, &b)) return false;
      v = b;
      return true;
    }
    case FieldKind::Int: {
      int i = v.is_number_integer() ? v.get<int>() : 0;
      // A field with a range gets a slider, one without gets a free input. The limits are floats
      // and lose their fraction here.
      if (range_ ? !ImGui::SliderInt(label, &i, static_cast<int>(range_->first),
                                     static_cast<int>(range_->second))
                 : !ImGui::InputInt(label, &i))
        return false;
      v = i;
      return true;
    }
    case FieldKind::Float: {
      float f = v.is_number() ? v.get<float>() : 0.0f;
      if (range_ ? !ImGui::SliderFloat(label, &f, range_->first, range_->second)
                 : !ImGui::DragFloat(label, &f, 0.05f))
        return false;
      v = f;
      return true;
    }
    case FieldKind::String: {
      std::string s = v.is_string() ? v.get<std::string>() : "";
      if (!ImGui::InputText(label, &s)) return false;
      v = s;
      return true;
    }
    case FieldKind::Vec2: {
      float a[2] = {num(v, 0, 0), num(v, 1, 0)};
      if (!ImGui::DragFloat2(label, a, 0.05f)) return false;
      v = Json::array({a[0], a[1]});
      return true;
    }
    case FieldKind::Vec3: {
      float a[3] = {num(v, 0, 0), num(v, 1, 0), num(v, 2, 0)};
      if (!ImGui::DragFloat3(label, a, 0.05f)) return false;
      v = Json::array({a[0], a[1], a[2]});
      return true;
    }
    case FieldKind::Quat: {  // shown as Euler degrees
      Quat q{num(v, 0, 0), num(v, 1, 0), num(v, 2, 0), num(v, 3, 1)};
      // The angles are worked out anew from the quaternion each frame, so after an edit an
      // equivalent set of angles may appear in place of the ones entered.
      Vec3 e = q.euler_angles();
      if (!ImGui::DragFloat3(label, &e.x, 0.5f)) return false;
      Quat n = Quat::euler(e);
      v = Json::array({n.x, n.y, n.z, n.w});
      return true;
    }
    case FieldKind::Color: {
      float c[4] = {num(v, 0, 1), num(v, 1, 1), num(v, 2, 1), num(v, 3, 1)};
      if (!ImGui::ColorEdit4(label, c)) return false;
      v = Json::array({c[0], c[1], c[2], c[3]});
      return true;
    }
    case FieldKind::Object:
    case FieldKind::Component: return object_combo(label, v);
    case FieldKind::Texture:
    case FieldKind::Clip: {
      std::string path = v.is_string() ? v.get<std::string>() : "";
      if (!ImGui::InputTextWithHint(label, "path under assets/", &path,
                                    ImGuiInputTextFlags_EnterReturnsTrue))
        return false;
      // An empty path is stored as null, which means no asset.
      v = path.empty() ? Json(nullptr) : Json(path);
      return true;
    }
    case FieldKind::Material: return material_combo(label, v);
    case FieldKind::Enum: return enum_combo(label, field.enum_values, v);
    case FieldKind::Binding: return edit_binding(label, v);
    case FieldKind::List: return edit_list(label, field, v);
    default: return edit_as_json(label, v);
  }
}

bool Editor::Ui::enum_combo(const char* label, const EnumValues* names, Json& v) {
  std::string current = v.is_string() ? v.get<std::string>() : v.dump();
  // A stored number is shown by its name when it has one, else as digits. Picking an entry writes
  // the name, so the value turns from number to string.
  if (names && v.is_number_integer())
    if (const std::string* n = names->name_of(v.get<long long>())) current = *n;
  bool changed = false;
  if (ImGui::BeginCombo(label, current.c_str())) {
    if (names)
      for (const auto& [name, value] : names->values)
        if (ImGui::Selectable(name.c_str(), name == current)) {
          v = name;
          changed = true;
        }
    ImGui::EndCombo();
  }
  return changed;
}

// Materials are referred to by name, and null means none. A name that is not in the list is still
// displayed.
bool Editor::Ui::material_combo(const char* label, Json& v) {
  std::string current = v.is_string() ? v.get<std::string>() : "";
  bool changed = false;
  if (ImGui::BeginCombo(label, current.empty() ? "None" : current.c_str())) {
    if (ImGui::Selectable("None", current.empty())) {
      v = nullptr;
      changed = true;
    }
    for (const auto& [name, m] : ed_.materials())
      if (ImGui::Selectable(name.c_str(), name == current)) {
        v = name;
        changed = true;
      }
    ImGui::EndCombo();
  }
  return changed;
}

bool Editor::Ui::edit_binding(const char* label, Json& v) {
  // Replaces an unusable value in this copy without reporting a change, so merely looking at the
  // field is not an edit.
  if (!v.is_object()) v = default_value(FieldKind::Binding, nullptr);
  bool changed = false;
  // The id is the label alone, so the node stays open when the method in its text changes.
  if (ImGui::TreeNodeEx(label, ImGuiTreeNodeFlags_DefaultOpen, "%s: %s", label,
                        v.value("method", std::string()).c_str())) {
    Json target = v.value("target", Json());
    if (object_combo("target", target)) {
      v["target"] = target;
      changed = true;
    }
    // The component and handler to call, from what the target object carries.
    if (GameObject* obj = object_by_ref(ed_, target)) {
      std::string type_name = target.value("type", std::string());
      std::string method = v.value("method", std::string());
      if (ImGui::BeginCombo("method",
                            method.empty() ? "(choose)" : (type_name + "." + method).c_str())) {
        for (const auto& c : obj->components()) {
          const TypeInfo* info = ed_.registry().type_of(*c);
          if (!info) continue;
          for (const MethodInfo& m : info->methods) {
            std::string item = info->name + "." + m.name;
            if (ImGui::Selectable(item.c_str(), m.name == method && info->name == type_name)) {
              // Target type and method are written together, since a method name alone would not
              // tell which component it belongs to.
              v["target"]["type"] = info->name;
              v["method"] = m.name;
              // The argument exists only for methods that take a number. Going from one such
              // method to another keeps an arg of 5; choosing one without a number erases it, and
              // coming back starts at 0.
              if (m.takes_int && !v.contains("arg")) v["arg"] = 0;
              if (!m.takes_int) v.erase("arg");
              changed = true;
            }
          }
        }
        ImGui::EndCombo();
      }
    }
    if (v.contains("arg")) {
      int arg = v["arg"].is_number_integer() ? v["arg"].get<int>() : 0;
      if (ImGui::InputInt("arg", &arg)) {
        v["arg"] = arg;
        changed = true;
      }
    }
    ImGui::TreePop();
  }
  return changed;
}

bool Editor::Ui::edit_list(const char* label, const FieldInfo& field, Json& v) {
  if (!v.is_array()) v = Json::array();
  bool changed = false;
  if (ImGui::TreeNode(label, "%s (%zu)", label, v.size())) {
    // The removal waits until the loop is done, so indexes and widgets stay in step with the list
    // while it is drawn.
    std::optional<size_t> erase;
    for (size_t i = 0; i < v.size(); ++i) {
      // The index is the id, which keeps the equally named buttons of different rows apart.
      ImGui::PushID(static_cast<int>(i));
      if (ImGui::SmallButton("-")) erase = i;
      ImGui::SameLine();
      std::string item = std::to_string(i);
      // A list inside a list is edited as JSON text.
      FieldKind element = field.element_kind == FieldKind::List ? FieldKind::Record
                                                                : field.element_kind;
      changed |= edit_value(item.c_str(), field, element, v[i]);
      ImGui::PopID();
    }
    if (erase) {
      v.erase(*erase);
      changed = true;
    }
    if (ImGui::SmallButton("+")) {
      // A new element repeats the last one, so [3, 7] becomes [3, 7, 7]; an empty list starts from
      // the type's default.
      v.push_back(v.empty() ? default_value(field.element_kind, field.enum_values) : v.back());
      changed = true;
    }
    ImGui::TreePop();
  }
  return changed;
}

// Anything else (records of the game's own types): edited as JSON text, applied on Enter.
bool Editor::Ui::edit_as_json(const char* label, Json& v) {
  // ImGui's id includes everything pushed around this label, so fields with the same label in
  // different components have separate buffers.
  std::string& text = text_buffers_[ImGui::GetID(label)];
  if (!ImGui::IsItemActive() && text.empty()) text = v.dump();
  if (ImGui::InputText(label, &text, ImGuiInputTextFlags_EnterReturnsTrue)) {
    // The false turns off exceptions: bad text gives a discarded value, which is reported in the
    // status line while v stays as it was.
    Json parsed = Json::parse(text, nullptr, false);
    text.clear();
    if (parsed.is_discarded()) {
      ed_.set_status(std::string(label) + ": not valid JSON");
      return false;
    }
    v = parsed;
    return true;
  }
  // Dropping the text once the field is left makes the next frame refill it from the current
  // value, so typing that was not confirmed with Enter is lost.
  if (!ImGui::IsItemActive()) text.clear();
  return false;
}

}  // namespace engine
