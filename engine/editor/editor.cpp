/*
 * Drives an edit session over one Runtime and SceneSystem: open() loads the file with activation
 * held back, the commands change live objects and mark the scene dirty, and save() writes the
 * roots back. play() and stop() swap the edited scene for a running copy and back through a JSON
 * snapshot, so object pointers do not survive either switch. The building_ and playing_ flags
 * record which state the runtime is in and have to change together with it. Failures in component
 * hooks mostly end as a status line, so one bad component does not end the session.
 */
#include "engine/editor/editor.h"

#include <cmath>
#include <fstream>
#include <iostream>

#include "engine/core/log.h"
#include "engine/editor/edit_context.h"
#include "engine/editor/editor_ui.h"
#include "engine/editor/gizmo_collector.h"
#include "engine/render/components.h"
#include "engine/render/window.h"
#include "engine/scene/json_limits.h"

namespace engine {
namespace {
// Size of a mesh before scaling: the primitives' own; models count as a unit box.
Vec3 mesh_extent(const std::string& mesh) {
  // The result is multiplied by the object's scale for the selection box and for picking: a plane
  // scaled by (2, 1, 2) measures 20 x 0 x 20.
  if (mesh == "plane") return {10, 0, 10};
  if (mesh == "quad") return {1, 1, 0};
  if (mesh == "cylinder" || mesh == "capsule") return {1, 2, 1};
  return {1, 1, 1};
}
}  // namespace

Editor::Editor(Runtime& runtime, SceneSystem& scenes, std::filesystem::path scene_file,
               Window* window)
    : runtime_(runtime), scenes_(scenes), file_(std::move(scene_file)), window_(window) {
  if (window_) ui_ = std::make_unique<Ui>(*this, *window_);
}

Editor::~Editor() {
  // stop() comes first because it takes the building state again, which the end_building() below
  // then releases.
  if (playing_) stop();
  ui_.reset();
  if (building_) runtime_.end_building({}, false);
  runtime_.set_editing(false);
}

void Editor::set_status(std::string line) {
  status_ = std::move(line);
  log::info(status_);
}

void Editor::open() {
  // The flag keeps a second open() from taking the building state twice, as it is released only
  // once.
  if (!building_) {
    // Held for the whole edit session: objects loaded, added or copied in the editor get no
    // awake/on_enable, exactly as in a scene that is not playing.
    runtime_.begin_building();
    building_ = true;
  }
  runtime_.set_editing(true);
  materials_.clear();
  if (!std::filesystem::exists(file_)) {
    set_status("New scene: " + file_.string() + " is written on the first save");
    return;
  }
  scenes_.load_file(file_, true);
  // The file is read a second time just for its material names; the materials themselves come from
  // the scene system, so edits reach the instances it holds.
  Json doc = read_json_file_checked(file_, "scene file");
  if (doc.is_object() && doc.contains("materials") && doc["materials"].is_object())
    for (auto it = doc["materials"].begin(); it != doc["materials"].end(); ++it)
      if (auto m = scenes_.material(it.key())) materials_[it.key()] = m;
  start_edit_mode_components();
  dirty_ = false;
  status_ = "Opened " + file_.string();
}

void Editor::start_edit_mode_components() {
  for (GameObject* obj : all_objects(runtime_)) {
    if (!obj->active_in_hierarchy()) continue;
    for (const auto& c : obj->components()) {
      const TypeInfo* info = registry().type_of(*c);
      // Needs the scene fully loaded, since start() may look for other objects. The try is per
      // component, so a failing one does not keep the rest from starting.
      if (!info || !info->runs_in_editor || c->destroyed() || !c->enabled()) continue;
      try {
        c->start();
      } catch (const std::exception& e) {
        set_status(obj->path() + ": " + info->name + ".start failed: " + e.what());
      }
    }
  }
}

void Editor::run_edit_hooks() {
  if (playing_) return;
  gizmos_.clear();
  GizmoCollector gizmos(gizmos_);
  // The components are gathered before any hook runs, because a hook may change the lists being
  // walked. Those added by a hook get their first call next frame, and those destroyed by one are
  // skipped below.
  std::vector<Component*> live;
  for (GameObject* obj : all_objects(runtime_))
    if (obj->active_in_hierarchy())
      for (const auto& c : obj->components())
        if (!c->destroyed() && c->enabled()) live.push_back(c.get());
  for (Component* c : live) {
    if (c->destroyed()) continue;
    try {
      c->editor_update();
    } catch (const std::exception& e) {
      set_status(c->game_object().path() + ": editor_update failed: " + e.what());
    }
  }
  for (Component* c : live) {
    if (c->destroyed()) continue;
    // Reset for each component, so a colour set by one does not carry over to the next.
    gizmos.color = Color::white();
    try {
      c->on_draw_gizmos(gizmos);
    } catch (const std::exception& e) {
      set_status(c->game_object().path() + ": on_draw_gizmos failed: " + e.what());
    }
  }
  // The editor's own: the selection's axes and box, the view of cameras, the reach of lamps.
  if (GameObject* sel = selected()) {
    Transform& t = sel->transform();
    Vec3 p = t.position();
    gizmos.color = Color(1, 0.2f, 0.2f);
    gizmos.draw_line(p, p + t.right());
    gizmos.color = Color(0.2f, 1, 0.2f);
    gizmos.draw_line(p, p + t.up());
    gizmos.color = Color(0.3f, 0.5f, 1);
    gizmos.draw_line(p, p + t.forward());
    if (auto* mr = sel->get_component<MeshRenderer>()) {
      gizmos.color = Color(1, 0.8f, 0.2f);
      Vec3 s = scale(t.lossy_scale(), mesh_extent(mr->mesh));
      Quat q = t.rotation();
      Vec3 h = s * 0.5f;
      // Bits 0, 1 and 2 of i choose the positive side on x, y and z: corner 5 is (+x, -y, +z).
      auto corner = [&](int i) {
        return p + q * Vec3{(i & 1) ? h.x : -h.x, (i & 2) ? h.y : -h.y, (i & 4) ? h.z : -h.z};
      };
      // Joining a corner only to those with one more bit set draws each of the 12 edges once: 0
      // goes to 1, 2 and 4, while 7 starts none.
      for (int i = 0; i < 8; ++i)
        for (int bit : {1, 2, 4})
          if (!(i & bit)) gizmos.draw_line(corner(i), corner(i | bit));
    }
    if (auto* light = sel->get_component<Light>(); light && light->type != LightType::Directional) {
      gizmos.color = Color(1, 1, 0.4f);
      gizmos.draw_wire_sphere(p, light->range);
    }
  }
  for (Camera* cam : runtime_.components<Camera>()) {
    Transform& t = cam->transform();
    // The view is outlined 2 units ahead with a fixed 16:9 shape, whatever the window's. A field
    // of view of 60 degrees gives half_h = 2 * tan(30) = 1.155 and half_w = 2.053.
    float d = 2.0f, half_h = d * std::tan(cam->field_of_view * kDeg2Rad * 0.5f),
          half_w = half_h * 16 / 9;
    Vec3 p = t.position();
    Vec3 c[4] = {
        p + t.rotation() * Vec3{-half_w, -half_h, d}, p + t.rotation() * Vec3{half_w, -half_h, d},
        p + t.rotation() * Vec3{half_w, half_h, d}, p + t.rotation() * Vec3{-half_w, half_h, d}};
    gizmos.color = Color(0.8f, 0.8f, 0.8f);
    for (int i = 0; i < 4; ++i) {
      gizmos.draw_line(p, c[i]);
      // The modulo joins the last corner to the first and closes the rectangle.
      gizmos.draw_line(c[i], c[(i + 1) % 4]);
    }
  }
}

void Editor::select(GameObject* obj) {
  selected_ = obj;
}

GameObject* Editor::pick(const View& view, float x, float y, int w, int h) const {
  float t = std::tan(view.field_of_view * kDeg2Rad * 0.5f);
  // Maps the pixel to the plane one unit ahead, with y turned to point up. In an 800 x 600 picture
  // with a 90 degree view, the centre (400, 300) gives (0, 0) and the top right (800, 0) gives
  // (1.333, 1).
  float nx =
      (2 * x / static_cast<float>(w) - 1) * t * static_cast<float>(w) / static_cast<float>(h);
  float ny = (1 - 2 * y / static_cast<float>(h)) * t;
  Vec3 dir = normalize(view.rotation * Vec3{nx, ny, 1});
  GameObject* best = nullptr;
  float best_t = view.far_clip;
  for (MeshRenderer* mr : runtime_.find_objects_of_type<MeshRenderer>()) {
    if (!mr->enabled()) continue;
    const Transform& tr = mr->transform();
    // Slab test in the object's own axes, against its (scaled) box.
    Quat inv = tr.rotation().inverse();
    // Only position and rotation are undone, not scale, so distances along the ray stay in world
    // units and compare between objects.
    Vec3 o = inv * (view.position - tr.position()), d = inv * dir;
    Vec3 half = scale(tr.lossy_scale(), mesh_extent(mr->mesh)) * 0.5f;
    // Starting at 0 leaves out boxes behind the viewer; ending at best_t drops boxes beyond the
    // nearest hit so far, or beyond the far clip before any hit.
    float t0 = 0, t1 = best_t;
    bool hit = true;
    for (int a = 0; a < 3 && hit; ++a) {
      // The minimum half size gives flat meshes such as planes a thickness the ray can meet, and
      // fabs copes with negative scales.
      float hi = std::max(std::fabs(half[a]), 0.01f), lo = -hi;
      if (std::fabs(d[a]) < 1e-8f) {
        // A ray parallel to this pair of faces never crosses them, so it can hit only if it starts
        // between them; this also avoids dividing by nearly zero.
        hit = o[a] >= lo && o[a] <= hi;
        continue;
      }
      float ta = (lo - o[a]) / d[a], tb = (hi - o[a]) / d[a];
      if (ta > tb) std::swap(ta, tb);
      // t0 is the latest entry and t1 the earliest exit over the axes. Entering x at 2 and leaving
      // at 5, then crossing y from 4 to 8, leaves 4 to 5, a hit at 4; crossing y from 6 to 8 would
      // leave nothing.
      t0 = std::max(t0, ta);
      t1 = std::min(t1, tb);
      hit = t0 <= t1;
    }
    // With the strict comparison, the renderer visited first wins a tie.
    if (hit && t0 < best_t) {
      best_t = t0;
      best = &mr->game_object();
    }
  }
  return best;
}

Json Editor::field_value(const Component& c, std::string_view field) const {
  const TypeInfo* info = registry().type_of(c);
  const FieldInfo* f = info ? info->find_field(field) : nullptr;
  // Null stands for an unregistered type or an unknown field, but an empty object reference also
  // saves as null, so callers cannot tell these apart.
  if (!f) return nullptr;
  EditSaveContext ctx;
  return f->save(c, ctx);
}

bool Editor::set_field(Component& c, std::string_view field, const Json& value) {
  const TypeInfo* info = registry().type_of(c);
  const FieldInfo* f = info ? info->find_field(field) : nullptr;
  std::string where =
      c.game_object().path() + ": " + (info ? info->name : "?") + "." + std::string(field);
  if (!f) {
    set_status(where + ": no such field");
    return false;
  }
  EditLoadContext ctx(runtime_, materials_);
  try {
    f->load(c, value, ctx);
  } catch (const std::exception& e) {
    set_status(where + ": " + e.what());
    return false;
  }
  // From here the value is stored, so a throwing on_validate() only sets the status; the scene
  // still becomes dirty and the result is still true.
  mark_dirty();
  try {
    c.on_validate();
  } catch (const std::exception& e) {
    set_status(where + ": on_validate failed: " + e.what());
  }
  return true;
}

Component* Editor::add_component(GameObject& obj, std::string_view type) {
  const TypeInfo* info = registry().find(type);
  // An unknown type and one registered without a create function both end in the same message.
  std::unique_ptr<Component> made = info && info->create ? info->create() : nullptr;
  if (!made) {
    set_status("No component type '" + std::string(type) + "'");
    return nullptr;
  }
  Component* c = obj.add_component(std::move(made));
  mark_dirty();
  try {
    c->on_validate();
    // Shares the try with on_validate(), so start() is skipped if validation throws. The component
    // stays on the object and is returned either way.
    if (info->runs_in_editor && obj.active_in_hierarchy() && !playing_) c->start();
  } catch (const std::exception& e) {
    set_status(obj.path() + ": new " + info->name + " failed: " + e.what());
  }
  return c;
}

void Editor::remove_component(Component& c) {
  runtime_.destroy_immediate(&c);
  mark_dirty();
}

GameObject* Editor::add_object(const std::string& name, GameObject* parent) {
  GameObject* obj = runtime_.create_object(name, parent ? &parent->transform() : nullptr);
  select(obj);
  mark_dirty();
  return obj;
}

GameObject* Editor::duplicate_object(GameObject& obj) {
  GameObject* copy = nullptr;
  try {
    copy = runtime_.instantiate(obj, obj.transform().parent());
  } catch (const std::exception& e) {
    set_status(obj.path() + ": cannot be copied: " + e.what());
    return nullptr;
  }
  if (!copy) return nullptr;
  // The copy takes the original's exact name, whatever instantiate() called it.
  copy->set_name(obj.name());
  // In edit mode no game frame will start the copied components, so those that run in the editor
  // are started here, children included.
  if (!playing_) {
    for (auto* c : copy->get_components_in_children<Component>(true)) {
      const TypeInfo* info = registry().type_of(*c);
      if (info && info->runs_in_editor && c->game_object().active_in_hierarchy()) c->start();
    }
  }
  select(copy);
  mark_dirty();
  return copy;
}

void Editor::delete_object(GameObject& obj) {
  // The selection is dropped when it is the object or lies below it, and this is tested first
  // because is_child_of() needs both transforms alive.
  if (GameObject* sel = selected();
      sel && (sel == &obj || sel->transform().is_child_of(obj.transform())))
    select(nullptr);
  runtime_.destroy_immediate(&obj);
  mark_dirty();
}

void Editor::rename_object(GameObject& obj, const std::string& name) {
  obj.set_name(name);
  mark_dirty();
}

void Editor::set_object_active(GameObject& obj, bool active) {
  obj.set_active(active);
  mark_dirty();
}

void Editor::set_local_transform(GameObject& obj, Vec3 position, Vec3 euler, Vec3 scale) {
  Transform& t = obj.transform();
  t.set_local_position(position);
  t.set_local_rotation(Quat::euler(euler));
  t.set_local_scale(scale);
  mark_dirty();
}

bool Editor::call_method(Component& c, std::string_view method, std::optional<int> arg) {
  bool ok = false;
  try {
    ok = runtime_.call_method(c, method, arg);
  } catch (const std::exception& e) {
    set_status(c.game_object().path() + ": " + std::string(method) + " failed: " + e.what());
    return false;
  }
  if (!ok) set_status(c.game_object().path() + ": no command '" + std::string(method) + "'");
  // Commands run during play change only the temporary copy, so they do not make the scene dirty.
  if (ok && !playing_) mark_dirty();
  return ok;
}

void Editor::clear_scene() {
  // Walks its own copy of the root list, since destroying a root changes the runtime's.
  std::vector<GameObject*> roots = runtime_.roots();
  for (GameObject* r : roots) runtime_.destroy_immediate(r);
  selected_ = nullptr;
}

void Editor::play() {
  if (playing_) return;
  // Everything to be restored has to be captured before clear_scene(): the objects as JSON, the
  // class-wide values by type and field name, and the selection as a path, since its object is
  // about to be destroyed.
  play_snapshot_ = scenes_.save_roots(runtime_.roots());
  statics_snapshot_ = Json::object();
  for (const TypeInfo* t : registry().types())
    for (const StaticFieldInfo& s : t->statics) statics_snapshot_[t->name][s.name] = s.get();
  selected_path_ = selected() ? selected()->path() : "";
  double time_scale = runtime_.time().time_scale;
  statics_snapshot_["#time_scale"] = time_scale;
  clear_scene();
  // Released before the load, so that the loaded objects get awake and on_enable as in the game.
  if (building_) {
    runtime_.end_building({}, false);
    building_ = false;
  }
  runtime_.set_editing(false);
  try {
    scenes_.load_json(play_snapshot_, file_.string(), false);
  } catch (const std::exception& e) {
    set_status(std::string("Cannot play: ") + e.what());
    runtime_.set_editing(true);
    // Building is held again before the reload, so the edit scene returns without activation
    // hooks.
    runtime_.begin_building();
    building_ = true;
    scenes_.load_json(play_snapshot_, file_.string(), true);
    return;
  }
  // Loading may have created new material instances, so each name is pointed at the current one; a
  // name the scene system does not find keeps its old entry.
  for (auto& [name, m] : materials_)
    if (auto now = scenes_.material(name)) m = now;
  if (window_) runtime_.add_system(&window_->renderer());
  playing_ = true;
  set_status("Playing: nothing done now is saved");
}

void Editor::stop() {
  if (!playing_) return;
  // Undoes the add_system() in play(), so the two calls must stay paired under the same window_
  // condition.
  if (window_) runtime_.remove_system(&window_->renderer());
  clear_scene();
  // Class-wide values go back to what they were before Play, like the scene itself.
  for (const TypeInfo* t : registry().types())
    for (const StaticFieldInfo& s : t->statics)
      if (statics_snapshot_.contains(t->name) && statics_snapshot_[t->name].contains(s.name)) {
        try {
          s.set(statics_snapshot_[t->name][s.name]);
        } catch (const std::exception&) {
          // A value that cannot be put back (a reference to a destroyed object) stays.
        }
      }
  runtime_.time().time_scale = statics_snapshot_.value("#time_scale", 1.0);
  if (runtime_.app_paused()) runtime_.set_app_paused(false);
  runtime_.set_editing(true);
  // Has to precede load_json(), or the restored objects would be activated as if playing.
  runtime_.begin_building();
  building_ = true;
  scenes_.load_json(play_snapshot_, file_.string(), true);
  for (auto& [name, m] : materials_)
    if (auto now = scenes_.material(name)) m = now;
  start_edit_mode_components();
  // Looked up by path because the reload made new objects; this works only after load_json().
  selected_ = selected_path_.empty() ? nullptr : runtime_.find_by_path(selected_path_);
  playing_ = false;
  status_ = "Stopped";
}

bool Editor::save() {
  // While playing, the runtime holds the running copy, and saving it would overwrite the edited
  // scene with game state.
  if (playing_) {
    set_status("Stop playing before saving");
    return false;
  }
  try {
    scenes_.save_file(file_, runtime_.roots());
  } catch (const std::exception& e) {
    set_status(std::string("Not saved: ") + e.what());
    return false;
  }
  // Cleared only after the write went through, so a failed save leaves the scene marked as
  // changed.
  dirty_ = false;
  set_status("Saved " + file_.string());
  return true;
}

bool Editor::frame() {
  // Without a window each call does one game frame or one round of edit hooks and returns true, so
  // a caller's loop needs its own end.
  if (!ui_) {
    if (playing_)
      runtime_.frame();
    else
      run_edit_hooks();
    return true;
  }
  return ui_->frame();
}

int run_editor(Runtime& runtime, SceneSystem& scenes, const std::filesystem::path& scene_file) {
  if (!Window::display_available()) {
    std::cerr << "pillion editor: no display here; the editor needs a desktop window" << std::endl;
    return 1;
  }
  try {
    Window::Options options;
    options.title = "Pillion editor - " + scene_file.filename().string();
    // Declared before the editor and so destroyed after it: the editor's destructor still uses the
    // window when it stops play and drops its panels.
    Window window(runtime, options);
    Editor editor(runtime, scenes, scene_file, &window);
    editor.open();
    while (editor.frame()) {
    }
    return 0;
  } catch (const SceneError& e) {
    std::cerr << "pillion editor: the scene cannot be opened: " << e.what() << std::endl;
    return 1;
  } catch (const std::exception& e) {
    std::cerr << "pillion editor: " << e.what() << std::endl;
    return 1;
  }
}

}  // namespace engine
