/*
 * Edits a scene in place and moves it between editing and playing by turning it into JSON,
 * destroying its objects and building them again. Since object pointers do not survive that, file
 * ids in ids_ carry the identity of objects across, the selection included. While editing, the
 * runtime is held in its building state and components get only the editor hooks; play() leaves
 * that state and stop() enters it again. Saving lays the current scene out against the document
 * read by open(), so open() has to come first.
 */
#include "engine/editor/editor.h"

#include <cmath>
#include <fstream>
#include <iostream>

#include "engine/core/log.h"
#include "engine/core/whole_file.h"
#include "engine/editor/edit_context.h"
#include "engine/editor/editor_ui.h"
#include "engine/editor/gizmo_collector.h"
#include "engine/render/components.h"
#include "engine/render/model_data.h"
#include "engine/render/window.h"
#include "engine/scene/json_limits.h"

namespace engine {

// The box a renderer's mesh fills before its object's scale: the primitives' own, a model's
// from its file (read once); a model that cannot be read counts as a unit box.
void mesh_box(const MeshRenderer& mr, Vec3& lo, Vec3& hi) {
  const std::string& mesh = mr.mesh;
  lo = {-0.5f, -0.5f, -0.5f};
  hi = {0.5f, 0.5f, 0.5f};
  if (mesh == "plane") {
    lo = {-5, 0, -5};
    hi = {5, 0, 5};
  } else if (mesh == "quad") {
    lo = {-0.5f, -0.5f, 0};
    hi = {0.5f, 0.5f, 0};
  } else if (mesh == "cylinder" || mesh == "capsule") {
    // Only the height changes: these two are 2 units tall and stay 1 unit wide.
    lo.y = -1;
    // A slash or a dot marks the name of a model file; any other name, such as "cube", keeps the
    // unit box set above.
    hi.y = 1;
  } else if (mesh.find('/') != std::string::npos || mesh.find('.') != std::string::npos) {
    static std::map<std::string, std::pair<Vec3, Vec3>> models;
    auto it = models.find(mesh);
    if (it == models.end()) {
      std::pair<Vec3, Vec3> box{lo, hi};
      try {
        ModelData m = load_gltf(Assets::global().resolve(mesh));
        if (!m.parts.empty()) box = {m.bounds_min, m.bounds_max};
      } catch (const std::exception&) {
        // drawn as nothing or a placeholder by the renderer: picked as a unit box
      }
      // The fallback box is stored as well, so a model that failed to load is not tried again on
      // each pick or redraw.
      it = models.emplace(mesh, box).first;
    }
    lo = it->second.first;
    hi = it->second.second;
  }
}

Editor::Editor(Runtime& runtime, SceneSystem& scenes, std::filesystem::path scene_file,
               Window* window)
    : runtime_(runtime), scenes_(scenes), file_(std::move(scene_file)), window_(window) {
  if (window_) ui_ = std::make_unique<Ui>(*this, *window_);
}

Editor::~Editor() {
  // Stopping comes first because it rebuilds the edit scene and enters the building state again,
  // which the check below then ends.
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
  // The flag keeps begin_building() and end_building() paired when open() is called a second time.
  if (!building_) {
    // Held for the whole edit session: objects loaded, added or copied in the editor get no
    // awake/on_enable, exactly as in a scene that is not playing.
    runtime_.begin_building();
    building_ = true;
  }
  runtime_.set_editing(true);
  materials_.clear();
  history_.clear();
  ids_.clear();
  untracked_changes_ = false;
  original_ = nullptr;
  if (!std::filesystem::exists(file_)) {
    set_status("New scene: " + file_.string() + " is written on the first save");
    return;
  }
  FileIdList ids;
  std::vector<GameObject*> roots = scenes_.load_file(file_, true, &ids);
  // The ids from the file go in before any fresh one is made. If the file uses 1, 2 and 9, the
  // first object without an id gets 10.
  for (auto& [obj, id] : ids) ids_.assign(*obj, id);
  for (GameObject* r : roots) ids_.fill(*r);
  try {
    original_ = read_ordered_json_file_checked(file_, "scene file");
  } catch (const std::runtime_error& e) {
    // Rethrown as SceneError so that run_editor() reports it as a scene that cannot be opened.
    throw SceneError(e.what());
  }
  if (original_.is_object() && original_.contains("materials") && original_["materials"].is_object())
    for (auto it = original_["materials"].begin(); it != original_["materials"].end(); ++it)
      if (auto m = scenes_.material(it.key())) materials_[it.key()] = m;
  start_edit_mode_components(roots);
  status_ = "Opened " + file_.string();
}

void Editor::start_edit_mode_components(const std::vector<GameObject*>& roots) {
  for (GameObject* root : roots) {
    if (!root->active_in_hierarchy()) continue;
    for (Component* c : root->get_components_in_children<Component>(false)) {
      const TypeInfo* info = registry().type_of(*c);
      // Only types registered to run in the editor are started. One that throws is named in the
      // status line and the rest still start.
      if (!info || !info->runs_in_editor || c->destroyed() || !c->enabled()) continue;
      try {
        c->start();
      } catch (const std::exception& e) {
        set_status(c->game_object().path() + ": " + info->name + ".start failed: " + e.what());
      }
    }
  }
}

void Editor::run_edit_hooks() {
  if (playing_) return;
  gizmos_.clear();
  GizmoCollector gizmos(gizmos_);
  // Gathered before any hook runs: components that a hook adds wait for the next pass, and those
  // it destroys are skipped by the checks in both loops.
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
  // A second loop, so that what is drawn shows the scene after all the editor updates and not
  // halfway through them.
  for (Component* c : live) {
    if (c->destroyed()) continue;
    // Set back for each component, so a colour chosen by one does not carry over to the next.
    gizmos.color = Color::white();
    try {
      c->on_draw_gizmos(gizmos);
    } catch (const std::exception& e) {
      set_status(c->game_object().path() + ": on_draw_gizmos failed: " + e.what());
    }
  }
  // The editor's own: the selection's box, the view of cameras, the reach of lamps (the
  // handles are drawn over everything by the window's panels).
  if (GameObject* sel = selected()) {
    Transform& t = sel->transform();
    Vec3 p = t.position();
    if (auto* mr = sel->get_component<MeshRenderer>()) {
      gizmos.color = Color(1, 0.8f, 0.2f);
      Vec3 lo, hi;
      mesh_box(*mr, lo, hi);
      Quat q = t.rotation();
      Vec3 s = t.lossy_scale();
      auto corner = [&](int i) {
        // The low three bits of i choose the high or low side per axis: i = 5 gives hi.x, lo.y,
        // hi.z.
        Vec3 local{(i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z};
        return p + q * scale(s, local);
      };
      // An edge joins two corners that differ in one bit. Drawing it only from the corner where
      // that bit is clear gives each of the 12 edges once.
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
    // The outline is drawn 2 units deep and always at 16:9, whatever the window's shape. A field
    // of view of 60 degrees gives a half height of about 1.15 and a half width of about 2.05.
    float d = 2.0f, half_h = d * std::tan(cam->field_of_view * kDeg2Rad * 0.5f),
          half_w = half_h * 16 / 9;
    Vec3 p = t.position();
    // The corners go round the rectangle in order, so joining each to the next, modulo 4, closes
    // it.
    Vec3 c[4] = {
        p + t.rotation() * Vec3{-half_w, -half_h, d}, p + t.rotation() * Vec3{half_w, -half_h, d},
        p + t.rotation() * Vec3{half_w, half_h, d}, p + t.rotation() * Vec3{-half_w, half_h, d}};
    gizmos.color = Color(0.8f, 0.8f, 0.8f);
    for (int i = 0; i < 4; ++i) {
      gizmos.draw_line(p, c[i]);
      gizmos.draw_line(c[i], c[(i + 1) % 4]);
    }
  }
}

void Editor::select(GameObject* obj) {
  selected_ = obj;
}

// Casts a ray through the pixel and returns the object whose mesh box it enters first, or null if
// it meets none before the far clip distance.
GameObject* Editor::pick(const View& view, float x, float y, int w, int h) const {
  float t = std::tan(view.field_of_view * kDeg2Rad * 0.5f);
  // Pixel x is mapped to -1..1 and widened by the aspect ratio; y is flipped because pixels count
  // downwards. In a 1600 by 900 view, pixel (800, 450) gives (0, 0), straight ahead.
  float nx =
      (2 * x / static_cast<float>(w) - 1) * t * static_cast<float>(w) / static_cast<float>(h);
  float ny = (1 - 2 * y / static_cast<float>(h)) * t;
  Vec3 dir = normalize(view.rotation * Vec3{nx, ny, 1});
  GameObject* best = nullptr;
  float best_t = view.far_clip;
  for (MeshRenderer* mr : runtime_.find_objects_of_type<MeshRenderer>()) {
    if (!mr->enabled() || !mr->game_object().active_in_hierarchy()) continue;
    const Transform& tr = mr->transform();
    // Slab test in the object's own axes, against the box of its mesh as drawn.
    Vec3 lo, hi;
    mesh_box(*mr, lo, hi);
    // The scale is applied to the box and not to the ray. The direction keeps its unit length, so
    // hit distances are in world units and can be compared between objects.
    Vec3 s = tr.lossy_scale();
    Quat inv = tr.rotation().inverse();
    Vec3 o = inv * (view.position - tr.position()), d = inv * dir;
    float t0 = 0, t1 = best_t;
    bool hit = true;
    for (int a = 0; a < 3 && hit; ++a) {
      float a_lo = lo[a] * s[a], a_hi = hi[a] * s[a];
      // A negative scale turns the bounds round, and the slab test needs them in order.
      if (a_lo > a_hi) std::swap(a_lo, a_hi);
      if (a_hi - a_lo < 0.02f) {  // a flat mesh still has a little thickness to hit
        a_lo -= 0.01f;
        a_hi += 0.01f;
      }
      // A ray parallel to this pair of faces never crosses them, so it can hit only if it starts
      // between them. This also avoids dividing by almost zero.
      if (std::fabs(d[a]) < 1e-8f) {
        hit = o[a] >= a_lo && o[a] <= a_hi;
        continue;
      }
      // Distances at which the ray crosses the two faces: bounds -0.5 and 0.5, origin -5 and
      // direction 1 give 4.5 and 5.5. The box is hit while the spans of all three axes still
      // overlap.
      float ta = (a_lo - o[a]) / d[a], tb = (a_hi - o[a]) / d[a];
      if (ta > tb) std::swap(ta, tb);
      t0 = std::max(t0, ta);
      t1 = std::min(t1, tb);
      hit = t0 <= t1;
    }
    // A view point inside a box gives distance 0, so that object wins. At equal distances the one
    // found first is kept.
    if (hit && t0 < best_t) {
      best_t = t0;
      best = &mr->game_object();
    }
  }
  return best;
}

void Editor::clear_scene() {
  // Loops over its own copy of the list, which destroying the roots cannot disturb.
  std::vector<GameObject*> roots = runtime_.roots();
  for (GameObject* r : roots) runtime_.destroy_immediate(r);
  selected_ = nullptr;
}

Json Editor::save_document(bool every_key) const {
  SaveOptions options;
  // Ids come from ids_ and not from the objects, so the table has to match the live scene when
  // this runs.
  options.file_id = [this](const GameObject& o) { return ids_.of(o); };
  options.every_key = every_key;
  return scenes_.save_roots(runtime_.roots(), options);
}

void Editor::load_document(const Json& doc, bool edit_mode) {
  FileIdList ids;
  std::vector<GameObject*> roots = scenes_.load_json(doc, file_.string(), edit_mode, &ids);
  // Loading for Play leaves ids_ as it was; stop() loads the snapshot in edit mode, which fills
  // the table with the rebuilt objects.
  if (!edit_mode) return;
  ids_.clear();
  for (auto& [obj, id] : ids) ids_.assign(*obj, id);
  for (GameObject* r : roots) ids_.fill(*r);
}

void Editor::play() {
  if (playing_) return;
  // The scene, the static values and the selected object's id are all taken before clear_scene(),
  // which destroys the objects and resets the selection.
  play_snapshot_ = save_document(false);
  statics_snapshot_ = Json::object();
  for (const TypeInfo* t : registry().types())
    for (const StaticFieldInfo& s : t->statics) statics_snapshot_[t->name][s.name] = s.get();
  selected_id_ = selected() ? file_id(*selected()) : Json();
  double time_scale = runtime_.time().time_scale;
  // Kept in the same JSON object as the static values, which are stored under their type names;
  // stop() reads it back by this key.
  statics_snapshot_["#time_scale"] = time_scale;
  clear_scene();
  // The building state has to end before the load below, or the played objects would get no awake
  // or on_enable.
  if (building_) {
    runtime_.end_building({}, false);
    building_ = false;
  }
  runtime_.set_editing(false);
  try {
    load_document(play_snapshot_, false);
  } catch (const std::exception& e) {
    set_status(std::string("Cannot play: ") + e.what());
    // The load failed, so the edit state is entered again first and the snapshot is then loaded as
    // an edit scene. playing_ was never set, so the editor goes on as before.
    runtime_.set_editing(true);
    runtime_.begin_building();
    building_ = true;
    load_document(play_snapshot_, true);
    selected_ = find_by_file_id(selected_id_);
    return;
  }
  // Points the map at the materials the scene system holds after the load. A name it no longer
  // finds keeps its earlier material.
  for (auto& [name, m] : materials_)
    if (auto now = scenes_.material(name)) m = now;
  if (window_) runtime_.add_system(&window_->renderer());
  playing_ = true;
  set_status("Playing: nothing done now is saved");
}

void Editor::stop() {
  if (!playing_) return;
  if (window_) runtime_.remove_system(&window_->renderer());
  // Cleared before the static values are restored, so anything the objects change while being
  // destroyed is overwritten too.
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
  // Entered before the snapshot is loaded, so that the rebuilt objects stay asleep as they were
  // after open().
  runtime_.begin_building();
  building_ = true;
  load_document(play_snapshot_, true);
  for (auto& [name, m] : materials_)
    if (auto now = scenes_.material(name)) m = now;
  start_edit_mode_components(runtime_.roots());
  // The same object as before, by its file id: a list position or a path would find another
  // object of the same name.
  selected_ = selected_id_.is_null() ? nullptr : find_by_file_id(selected_id_);
  playing_ = false;
  status_ = "Stopped";
}

bool Editor::save() {
  if (playing_) {
    set_status("Not saved: stop playing first");
    return false;
  }
  OrderedJson doc;
  std::string text;
  try {
    // Layout and text are both finished before the file is touched, so an exception here leaves it
    // unchanged.
    doc = keep_layout(original_, save_document(true), registry());
    text = scene_text(doc);
  } catch (const std::exception& e) {
    set_status(std::string("Not saved: ") + e.what());
    return false;
  }
  if (WriteResult r = write_whole_file(file_, text); !r) {
    set_status("Not saved: " + r.error);
    return false;
  }
  // original_ stays the file as opened: every save is laid out against it, so a change saved
  // and then undone is written as the opened file had it again.
  history_.mark_saved();
  // Reached only once the file is in place; after a failed write the changes still count as
  // unsaved.
  untracked_changes_ = false;
  set_status("Saved " + file_.string());
  return true;
}

bool Editor::panels_shown() const {
  return ui_ && ui_->panels_shown();
}

View Editor::camera_view() const {
  return ui_ ? ui_->camera().view() : View{};
}

void Editor::set_camera_view(const View& view) {
  if (ui_) ui_->camera().set(view);
}

bool Editor::frame() {
  // Without a window, each call advances the game or runs the edit hooks once and returns true, so
  // the caller has to decide when to end its loop.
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
    // window's renderer if it has to stop a running Play.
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
