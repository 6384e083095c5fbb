#pragma once
// The editor's Dear ImGui panels and its own fly-through view (internal to the editor module).
#include <chrono>
#include <map>
#include <optional>
#include <string>

#include "engine/editor/editor.h"
#include "engine/editor/handles.h"
#include "engine/render/window.h"

namespace engine {

// A free camera for looking around the scene: right mouse button turns it, WASD/QE move it
// while turning, the wheel moves it forward, F frames the selection.
struct EditorCamera {
  Vec3 position{0, 10, -20};
  float yaw = 0, pitch = 25;  // degrees
  View view() const;
  void turn(float dx, float dy);
  void move(Vec3 local_delta);
  void frame(Vec3 target, float distance);
  void set(const View& v);
};

struct Editor::Ui {
  Ui(Editor& editor, Window& window);
  ~Ui();
  bool frame();
  EditorCamera& camera() { return camera_; }
  Handles& handles() { return handles_; }
  bool panels_shown() const { return !ed_.playing() || panels_in_play_; }

 private:
  ViewGeometry view_geometry() const;
  Vec2 mouse_pixel() const;
  void handle_keys();
  void handle_camera(float dt);
  void handle_view_mouse();
  void track_mouse(const SDL_Event& e);
  void draw_handles();
  void update_title();
  void draw_toolbar();
  void draw_tree();
  void draw_tree_node(GameObject& obj);
  void draw_inspector();
  void draw_component(Component& c);
  void draw_materials();
  void draw_status();
  void draw_close_prompt();
  // One value of `field` (or of one element of it, for lists), by kind.
  bool edit_value(const char* label, const FieldInfo& field, FieldKind kind, Json& value);
  bool object_combo(const char* label, Json& value);
  bool enum_combo(const char* label, const EnumValues* names, Json& value);
  bool material_combo(const char* label, Json& value);
  bool edit_binding(const char* label, Json& value);
  bool edit_list(const char* label, const FieldInfo& field, Json& value);
  bool edit_as_json(const char* label, Json& value);

  Editor& ed_;
  Window& window_;
  EditorCamera camera_;
  Handles handles_;
  Vec2 mouse_;  // window coordinates, from its events
  bool left_down_ = false, left_pressed_ = false;
  bool panels_in_play_ = false;  // F1 while playing
  std::string title_;
  bool game_view_ = false;
  bool close_requested_ = false;
  bool quit_ = false;
  std::chrono::steady_clock::time_point last_;
  // Deferred so the tree is never changed while it is being drawn.
  GameObject* pending_delete_ = nullptr;
  GameObject* pending_duplicate_ = nullptr;
  GameObject* pending_add_child_ = nullptr;
  GameObject* pending_parent_child_ = nullptr;
  GameObject* pending_parent_target_ = nullptr;
  bool pending_unparent_ = false;
  bool pending_play_toggle_ = false;
  Component* pending_remove_ = nullptr;
  std::map<std::string, int> method_args_;
  std::map<unsigned, std::string> text_buffers_;
  std::optional<std::pair<float, float>> range_;  // of the field being drawn
  std::string filter_;
  std::string component_filter_;
};

}  // namespace engine
