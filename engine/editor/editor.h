#pragma once
// The level editor: `pillion editor SCENE` opens a scene file in edit mode in the game window,
// with Dear ImGui panels over the 3D view: the object tree, a property panel generated from the
// type registry (every field editable, components added and removed, their commands as
// buttons), gizmos drawn by components, play/stop, and saving back to the file.
//
// Edit mode: no game frame runs. Components get on_validate after each change made to them,
// on_draw_gizmos and editor_update each drawn frame, and `start` once after loading when their
// type runs in the editor (TypeBuilder::runs_in_editor); awake, on_enable and update never run.
// Play copies the scene, runs it as the game would, and Stop puts the copy back, so nothing done
// while playing reaches the file.
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/render/renderer.h"
#include "engine/scene/scene_system.h"

namespace engine {

class Window;

// Opens the window and runs the editor until it is closed. Returns 0, or 1 with a message on
// standard error when the scene cannot be opened (the file is left as it was) or there is no
// display.
int run_editor(Runtime& runtime, SceneSystem& scenes, const std::filesystem::path& scene_file);

class Editor {
 public:
  // window may be null: the commands and edit hooks then work without drawing (tests).
  Editor(Runtime& runtime, SceneSystem& scenes, std::filesystem::path scene_file, Window* window);
  ~Editor();
  Editor(const Editor&) = delete;
  Editor& operator=(const Editor&) = delete;

  // Loads the scene file in edit mode; a file that does not exist yet starts an empty scene.
  // Throws SceneError for a broken file.
  void open();
  // One window frame: events, edit hooks (or a game frame while playing), the view and the
  // panels. False once the window is closed.
  bool frame();

  // --- commands (the panels call these) ---
  void select(GameObject* obj);
  GameObject* selected() const { return selected_.get(); }
  // A field's value as JSON (references as {"ref": object id}).
  Json field_value(const Component& c, std::string_view field) const;
  // Sets a field from JSON and calls the component's on_validate. False (and a status line
  // naming the field) when the value does not fit.
  bool set_field(Component& c, std::string_view field, const Json& value);
  Component* add_component(GameObject& obj, std::string_view type);
  void remove_component(Component& c);
  GameObject* add_object(const std::string& name, GameObject* parent);
  GameObject* duplicate_object(GameObject& obj);
  void delete_object(GameObject& obj);
  void rename_object(GameObject& obj, const std::string& name);
  void set_object_active(GameObject& obj, bool active);
  void set_local_transform(GameObject& obj, Vec3 position, Vec3 euler, Vec3 scale);
  // Calls a component command (a registered handler); false when it is unknown or it threw.
  bool call_method(Component& c, std::string_view method, std::optional<int> arg = std::nullopt);
  // The drawn object under a point of a w x h picture seen through view (pixels from the
  // top-left): the nearest renderer whose box the ray through the point meets. Null for none.
  GameObject* pick(const View& view, float x, float y, int w, int h) const;
  void play();
  void stop();
  bool playing() const { return playing_; }
  // Writes the scene back to its file (not while playing). False with a status line on failure.
  bool save();
  bool dirty() const { return dirty_; }
  const std::string& status() const { return status_; }
  const std::filesystem::path& scene_file() const { return file_; }

  // Edit hooks of one editor frame: editor_update of every component, then gizmos.
  void run_edit_hooks();
  const DebugShapes& gizmos() const { return gizmos_; }
  std::map<std::string, std::shared_ptr<Material>>& materials() { return materials_; }
  Runtime& runtime() const { return runtime_; }
  SceneSystem& scenes() const { return scenes_; }
  Registry& registry() const { return scenes_.registry(); }

  struct Ui;  // the ImGui panels (editor_ui.cpp)

 private:
  friend struct Ui;
  void start_edit_mode_components();
  void clear_scene();
  void set_status(std::string line);
  void mark_dirty() { dirty_ = true; }

  Runtime& runtime_;
  SceneSystem& scenes_;
  std::filesystem::path file_;
  Window* window_;
  Ref<GameObject> selected_;
  std::map<std::string, std::shared_ptr<Material>> materials_;
  DebugShapes gizmos_;
  std::string status_;
  bool dirty_ = false;
  bool playing_ = false;
  bool building_ = false;  // holding the runtime's building state: no activation hooks
  Json play_snapshot_;
  Json statics_snapshot_;
  std::string selected_path_;
  std::unique_ptr<Ui> ui_;
};

}  // namespace engine
