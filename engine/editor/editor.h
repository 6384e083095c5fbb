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
// while playing reaches the file; the selection, the view's camera and the undo history are
// the same after Stop as before Play.
//
// Every change goes through the commands below, each recorded as one undo step (history.h).
// Objects are named by their file ids (edit_context.h), and a save writes the file in the
// layout it was read in (engine/scene/scene_layout.h).
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "engine/editor/edit_context.h"
#include "engine/editor/history.h"
#include "engine/render/renderer.h"
#include "engine/scene/scene_layout.h"
#include "engine/scene/scene_system.h"

namespace engine {

class Window;
class MeshRenderer;

// The box a renderer's mesh fills in its object's own axes, before the object's scale.
void mesh_box(const MeshRenderer& mr, Vec3& lo, Vec3& hi);

// Opens the window and runs the editor until it is closed. Returns 0, or 1 with a message on
// standard error when the scene cannot be opened (the file is left as it was) or there is no
// display.
int run_editor(Runtime& runtime, SceneSystem& scenes, const std::filesystem::path& scene_file);

// Runs editor commands from a script with no window (`pillion editor SCENE --script FILE`),
// one a line; with save_at_end the scene is saved after the last one. Returns 0, or 1 with
// "FILE:LINE: reason" on `err` at the first command that fails (nothing more is run or saved).
int run_editor_script(Runtime& runtime, SceneSystem& scenes, const std::filesystem::path& scene_file,
                      const std::filesystem::path& script_file, bool save_at_end, std::ostream& err);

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

  // --- commands (the panels and scripts call these; each change is one undo step) ---
  void select(GameObject* obj);
  GameObject* selected() const { return selected_.get(); }
  // One script line (see run_editor_script); false with the reason in status().
  bool run_command(std::string_view line);
  // The object's id in the file (null for none) and the object with an id.
  Json file_id(const GameObject& obj) const { return ids_.of(obj); }
  GameObject* find_by_file_id(const Json& id) const { return ids_.find(id); }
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
  void set_local_pose(GameObject& obj, Vec3 position, Quat rotation, Vec3 scale);
  void set_tag(GameObject& obj, const std::string& tag);
  void set_layer(GameObject& obj, int layer);
  void set_component_enabled(Component& c, bool enabled);
  // Moves obj under parent (null: a root) at the given place among its siblings (-1: last),
  // keeping where it is in the world. False when parent is obj or inside it.
  bool reparent(GameObject& obj, GameObject* parent, int index = -1);

  // --- undo ---
  bool undo();
  bool redo();
  const History& history() const { return history_; }
  // While set (a handle or a number is being dragged), changes of the same kind to the same
  // object join the step before them.
  // (Set from the frame after a widget became active: the change of that first frame is a
  // step of its own that the rest of the drag joins.)
  void set_interacting(bool on) {
    if (!on && interacting_) ++interaction_;
    interacting_ = on;
  }
  // A new interaction starts now (a handle drag): nothing before it joins its steps.
  void begin_interaction() {
    ++interaction_;
    interacting_ = true;
  }
  // A material's values (colour, emission, texture, transparency), as one undo step.
  void set_material(const std::string& name, const Material& values);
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
  // Unsaved changes: the undo history is away from the saved step.
  bool dirty() const { return !history_.at_saved() || untracked_changes_; }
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
  // Whether the panels are drawn: always in edit mode, while playing only after F1.
  bool panels_shown() const;
  // The editor's camera in the window (the identity view without one).
  View camera_view() const;
  void set_camera_view(const View& view);

 private:
  friend struct Ui;
  struct ObjectState;
  struct Subtree;
  struct FieldValue;
  void start_edit_mode_components(const std::vector<GameObject*>& roots);
  void clear_scene();
  void set_status(std::string line);
  // A change outside the undo history (materials): unsaved until the next save.
  void mark_dirty() { untracked_changes_ = true; }
  void record(EditStep step);
  void load_document(const Json& doc, bool edit_mode);
  Json save_document(bool every_key) const;
  // Components named by their object's file id and their place on it.
  Component* component_at(const Json& obj_id, int index) const;
  static int component_index(const Component& c);
  bool apply_field(Component& c, const std::string& field, const Json& value);
  ObjectState state_of(const GameObject& obj) const;
  void apply_state(const Json& id, const ObjectState& state);
  void record_state_change(GameObject& obj, const ObjectState& before, const std::string& label,
                           const std::string& kind);
  Subtree capture_subtree(GameObject& obj) const;
  void remove_subtree(const Subtree& s);
  void restore_subtree(const Subtree& s);
  std::vector<FieldValue> references_into(const std::vector<Json>& ids, GameObject* skip_tree,
                                          bool components_only) const;
  void restore_references(const std::vector<FieldValue>& refs);

  Runtime& runtime_;
  SceneSystem& scenes_;
  std::filesystem::path file_;
  Window* window_;
  Ref<GameObject> selected_;
  std::map<std::string, std::shared_ptr<Material>> materials_;
  DebugShapes gizmos_;
  std::string status_;
  FileIds ids_;
  OrderedJson original_;  // the file as opened: the layout every save keeps
  History history_;
  bool interacting_ = false;
  unsigned interaction_ = 0;
  bool untracked_changes_ = false;
  bool playing_ = false;
  bool building_ = false;  // holding the runtime's building state: no activation hooks
  Json play_snapshot_;
  Json statics_snapshot_;
  Json selected_id_;  // across Play/Stop
  std::unique_ptr<Ui> ui_;
};

}  // namespace engine
