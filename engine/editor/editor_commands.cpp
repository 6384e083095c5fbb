// The editor's commands: each change is made and recorded as one undo step that names its
// objects by file id, so it applies again after Play/Stop or after other steps were undone.
#include <algorithm>
#include <functional>
#include <unordered_set>

#include "engine/core/log.h"
#include "engine/editor/edit_context.h"
#include "engine/editor/editor.h"

namespace engine {

// Commands change the live scene and then hand record() two closures, one that undoes the change
// and one that redoes it. The closures keep file ids, component places and saved values instead of
// object pointers, because undo and redo may destroy an object and build it anew; each run looks
// its target up again. Small edits save one field or an ObjectState, while adding, duplicating,
// deleting and calling component commands save a whole Subtree as JSON. Steps rely on running in
// history order: a snapshot fits only the scene state its step left or found.
struct Editor::ObjectState {
  std::string name, tag;
  int layer = 0;
  bool active = true;
  Vec3 position;
  Quat rotation;
  Vec3 scale{1, 1, 1};
};

// An object and everything under it, as a scene document's objects with their file ids, with
// where it stood and the fields elsewhere that referred into it.
struct Editor::FieldValue {
  // The file id and the place together stand for a component, since components carry no id of
  // their own here; component_at turns the pair back into a pointer.
  Json obj_id;
  int index = 0;  // of the component on its object
  std::string field;
  Json value;
};

// Holds all that restore_subtree needs to rebuild a destroyed tree in its old place. The parent id
// is null for a root object, and the incoming fields lie outside the tree, so the saved objects do
// not contain them.
struct Editor::Subtree {
  Json objects;  // a list of one
  Json parent_id;
  int index = 0;
  std::vector<Json> ids;  // the root's first
  std::vector<FieldValue> incoming;
};

namespace {

std::string what(const Json& id) { return "#" + (id.is_string() ? id.get<std::string>() : id.dump()); }

// Searches a saved value at any depth for a reference to one of the ids. With the key 7, {"ref":
// 7} matches only when components_only is false, while {"ref": 7, "type": "Light"} matches either
// way. An object that does not match is still searched inside, so references in lists and nested
// values are found too.
bool mentions(const Json& v, const std::unordered_set<std::string>& keys, bool components_only) {
  if (v.is_object()) {
    if (v.contains("ref") && keys.count(v["ref"].dump()) && (!components_only || v.contains("type")))
      return true;
    for (const auto& e : v) if (mentions(e, keys, components_only)) return true;
  } else if (v.is_array()) {
    for (const auto& e : v) if (mentions(e, keys, components_only)) return true;
  }
  return false;
}

}  // namespace

// Adds the interaction number to a non-empty merge key. The key "pose 12" becomes "pose 12 @3"
// during one drag; when the drag ends the counter goes to 4, so a later drag of the same object
// gets a different key and stays a separate step.
void Editor::record(EditStep step) {
  // Only steps of the same interaction (one drag) join.
  if (!step.merge_key.empty()) step.merge_key += " @" + std::to_string(interaction_);
  history_.push(std::move(step), interacting_);
}

// Writes into the existing Material instead of replacing the pointer, so whatever shares that
// Material sees the new values. Only the four values copied in the lambda change; anything else in
// the argument is ignored. An unknown name or a null entry does nothing and records nothing.
void Editor::set_material(const std::string& name, const Material& values) {
  auto it = materials_.find(name);
  if (it == materials_.end() || !it->second) return;
  Material before = *it->second;
  auto apply = [this, name](const Material& v) {
    // Looked up by name on each run, so the closures hold no iterator or pointer into the map
    // between undo steps.
    auto m = materials_.find(name);
    if (m == materials_.end() || !m->second) return;
    m->second->color = v.color;
    m->second->emission = v.emission;
    m->second->main_texture = v.main_texture;
    m->second->transparent = v.transparent;
  };
  apply(values);
  Material after = *it->second;
  record({"Material " + name, "material " + name, [apply, before] { apply(before); },
          [apply, after] { apply(after); }});
}

// Refused while playing, because the steps describe the edited scene and not the running copy. The
// can_undo test comes first since the returned step is dereferenced for its label. An exception
// from the step's closure ends here as a status line.
bool Editor::undo() {
  if (playing_) {
    set_status("Stop playing to undo");
    return false;
  }
  if (!history_.can_undo()) {
    set_status("Nothing to undo");
    return false;
  }
  try {
    const EditStep* s = history_.undo();
    set_status("Undid: " + s->label);
  } catch (const std::exception& e) {
    set_status(std::string("Undo failed: ") + e.what());
    return false;
  }
  return true;
}

// Mirror of undo(), with the same refusal while playing and the same test before the returned step
// is used.
bool Editor::redo() {
  if (playing_) {
    set_status("Stop playing to redo");
    return false;
  }
  if (!history_.can_redo()) {
    set_status("Nothing to redo");
    return false;
  }
  try {
    const EditStep* s = history_.redo();
    set_status("Redid: " + s->label);
  } catch (const std::exception& e) {
    set_status(std::string("Redo failed: ") + e.what());
    return false;
  }
  return true;
}

// --- fields -----------------------------------------------------------------------------------

int Editor::component_index(const Component& c) {
  // Counts only components that are not destroyed, and must count the same way as component_at.
  // With A, a destroyed B and then C, the place of C is 1 in both functions. A component not found
  // on its object gives -1.
  int i = 0;
  for (const auto& other : c.game_object().components()) {
    if (other.get() == &c) return i;
    if (!other->destroyed()) ++i;
  }
  return -1;
}

Component* Editor::component_at(const Json& obj_id, int index) const {
  GameObject* obj = find_by_file_id(obj_id);
  if (!obj) return nullptr;
  int i = 0;
  for (const auto& c : obj->components()) {
    // Skipped without advancing the count, to agree with component_index.
    if (c->destroyed()) continue;
    if (i++ == index) return c.get();
  }
  return nullptr;
}

// Gives JSON null when the component's type is not registered or has no such field. References
// come out as file ids through the save context, which lets the value be kept in a step and loaded
// after the objects were rebuilt.
Json Editor::field_value(const Component& c, std::string_view field) const {
  const TypeInfo* info = registry().type_of(c);
  const FieldInfo* f = info ? info->find_field(field) : nullptr;
  if (!f) return nullptr;
  EditSaveContext ctx(ids_);
  return f->save(c, ctx);
}

// The one path by which set_field, its undo and redo, and restore_references write a field. False
// means the field is unknown or the value did not load.
bool Editor::apply_field(Component& c, const std::string& field, const Json& value) {
  const TypeInfo* info = registry().type_of(c);
  const FieldInfo* f = info ? info->find_field(field) : nullptr;
  std::string where = c.game_object().path() + ": " + (info ? info->name : "?") + "." + field;
  if (!f) {
    set_status(where + ": no such field");
    return false;
  }
  EditLoadContext ctx(ids_, materials_);
  try {
    f->load(c, value, ctx);
  } catch (const std::exception& e) {
    set_status(where + ": " + e.what());
    return false;
  }
  try {
    // A throw from on_validate is reported but still counts as success: the value is already in
    // the component, so set_field must go on and record it.
    c.on_validate();
  } catch (const std::exception& e) {
    set_status(where + ": on_validate failed: " + e.what());
  }
  return true;
}

bool Editor::set_field(Component& c, std::string_view field, const Json& value) {
  std::string name(field);
  Json before = field_value(c, field);
  if (!apply_field(c, name, value)) return false;
  // Read back instead of using the argument, because loading or on_validate may have altered the
  // value. If on_validate clamps to 3 and the field was already 3, setting 5 leaves before and
  // after equal, and no step is recorded.
  Json after = field_value(c, field);
  if (after == before) return true;
  Json id = file_id(c.game_object());
  int index = component_index(c);
  const TypeInfo* info = registry().type_of(c);
  std::string label = c.game_object().path() + ": " + (info ? info->name : "?") + "." + name;
  record({label, "field " + id.dump() + "/" + std::to_string(index) + "/" + name,
          [this, id, index, name, before] {
            if (Component* at = component_at(id, index)) apply_field(*at, name, before);
          },
          [this, id, index, name, after] {
            if (Component* at = component_at(id, index)) apply_field(*at, name, after);
          }});
  return true;
}

// An unchanged value returns early so that no empty step enters the history. Past that test the
// old value must be the opposite of the new one, so undo needs no snapshot.
void Editor::set_component_enabled(Component& c, bool enabled) {
  if (c.enabled() == enabled) return;
  c.set_enabled(enabled);
  Json id = file_id(c.game_object());
  int index = component_index(c);
  auto apply = [this, id, index](bool on) {
    if (Component* at = component_at(id, index)) at->set_enabled(on);
  };
  record({c.game_object().path() + ": " + (enabled ? "enable" : "disable") + " a component", "",
          [apply, enabled] { apply(!enabled); }, [apply, enabled] { apply(enabled); }});
}

// --- the object's own values ----------------------------------------------------------------

Editor::ObjectState Editor::state_of(const GameObject& obj) const {
  // Takes the local pose, not the world pose, so the snapshot depends on the parent the object has
  // at this moment.
  const Transform& t = obj.transform();
  return {obj.name(), obj.tag(), obj.layer(), obj.active_self(),
          t.local_position(), t.local_rotation(), t.local_scale()};
}

// Writes back every value of the snapshot, although a step usually changed just one. That is
// harmless in history order, since the other values are then the same as when the snapshot was
// taken.
void Editor::apply_state(const Json& id, const ObjectState& s) {
  GameObject* obj = find_by_file_id(id);
  if (!obj) return;
  obj->set_name(s.name);
  obj->set_tag(s.tag);
  obj->set_layer(s.layer);
  Transform& t = obj->transform();
  t.set_local_position(s.position);
  t.restore_local_rotation(s.rotation);
  t.set_local_scale(s.scale);
  // Tested first so that undoing a rename or a move makes no activation call.
  if (obj->active_self() != s.active) obj->set_active(s.active);
}

// Call it after the change, with a state taken before it: the new state is read here. The kind and
// the id form the merge key, so during one drag pose changes of an object join each other but not
// a rename of it.
void Editor::record_state_change(GameObject& obj, const ObjectState& before,
                                 const std::string& label, const std::string& kind) {
  ObjectState after = state_of(obj);
  Json id = file_id(obj);
  record({obj.path() + ": " + label, kind + " " + id.dump(),
          [this, id, before] { apply_state(id, before); },
          [this, id, after] { apply_state(id, after); }});
}

void Editor::rename_object(GameObject& obj, const std::string& name) {
  if (obj.name() == name) return;
  ObjectState before = state_of(obj);
  obj.set_name(name);
  record_state_change(obj, before, "rename", "name");
}

void Editor::set_object_active(GameObject& obj, bool active) {
  if (obj.active_self() == active) return;
  ObjectState before = state_of(obj);
  obj.set_active(active);
  record_state_change(obj, before, active ? "activate" : "deactivate", "active");
}

void Editor::set_tag(GameObject& obj, const std::string& tag) {
  if (obj.tag() == tag) return;
  ObjectState before = state_of(obj);
  obj.set_tag(tag);
  record_state_change(obj, before, "tag", "tag");
}

void Editor::set_layer(GameObject& obj, int layer) {
  if (obj.layer() == layer) return;
  ObjectState before = state_of(obj);
  obj.set_layer(layer);
  record_state_change(obj, before, "layer", "layer");
}

void Editor::set_local_transform(GameObject& obj, Vec3 position, Vec3 euler, Vec3 scale) {
  set_local_pose(obj, position, Quat::euler(euler), scale);
}

// Replaces all three parts at once, so a caller that changes one passes the current values of the
// others.
void Editor::set_local_pose(GameObject& obj, Vec3 position, Quat rotation, Vec3 scale) {
  ObjectState before = state_of(obj);
  Transform& t = obj.transform();
  t.set_local_position(position);
  t.set_local_rotation(rotation);
  t.set_local_scale(scale);
  // Compares what the transform now holds with what it held, not the arguments, so a drag that
  // ends up changing nothing adds no step.
  ObjectState after = state_of(obj);
  if (after.position == before.position && after.scale == before.scale &&
      after.rotation.x == before.rotation.x && after.rotation.y == before.rotation.y &&
      after.rotation.z == before.rotation.z && after.rotation.w == before.rotation.w)
    return;
  record_state_change(obj, before, "move", "pose");
}

// --- objects ------------------------------------------------------------------------------------

std::vector<Editor::FieldValue> Editor::references_into(const std::vector<Json>& ids,
                                                        GameObject* skip_tree,
                                                        bool components_only) const {
  std::unordered_set<std::string> keys;
  // Ids are compared as dumped JSON text, which keeps the number 7 and the string "7" apart.
  for (const Json& id : ids) keys.insert(id.dump());
  std::vector<FieldValue> out;
  EditSaveContext ctx(ids_);
  for (GameObject* obj : all_objects(runtime_)) {
    // References inside the skipped tree are left out because they are saved with the tree's own
    // objects.
    if (skip_tree && (obj == skip_tree || obj->transform().is_child_of(skip_tree->transform())))
      continue;
    int index = 0;
    for (const auto& c : obj->components()) {
      if (c->destroyed()) continue;
      const TypeInfo* info = registry().type_of(*c);
      if (info)
        for (const FieldInfo& f : info->fields) {
          // A read-only field is not collected, since these values are meant to be loaded back
          // later.
          if (f.read_only) continue;
          Json v;
          try {
            v = f.save(*c, ctx);
          } catch (const std::exception&) {
            // A field that cannot be saved is passed over, so one bad field does not stop the
            // whole capture.
            continue;
          }
          if (mentions(v, keys, components_only))
            out.push_back({file_id(*obj), index, f.name, std::move(v)});
        }
      // Advances for components of unregistered types too, because component_at counts them.
      ++index;
    }
  }
  return out;
}

// Puts back whole field values through apply_field, so on_validate runs for each one. Entries
// whose object or component cannot be found are skipped.
void Editor::restore_references(const std::vector<FieldValue>& refs) {
  for (const FieldValue& r : refs)
    if (Component* c = component_at(r.obj_id, r.index)) apply_field(*c, r.field, r.value);
}

// Call it while the tree is still alive and after its objects have file ids: the ids are what
// later finds, removes and rebuilds them.
Editor::Subtree Editor::capture_subtree(GameObject& obj) const {
  Subtree s;
  SaveOptions options;
  // Saves under the editor's ids, so that objects rebuilt from the snapshot can be given the same
  // ids and older steps still find them.
  options.file_id = [this](const GameObject& o) { return ids_.of(o); };
  s.objects = scenes_.save_roots({&obj}, options)["objects"];
  Transform* parent = obj.transform().parent();
  s.parent_id = parent ? file_id(parent->game_object()) : Json();
  s.index = obj.transform().sibling_index();
  // Visits a parent before its children, which puts the root's id first; remove_subtree depends on
  // that.
  std::function<void(const GameObject&)> walk = [&](const GameObject& o) {
    s.ids.push_back(file_id(o));
    for (Transform* ch : o.transform().children()) walk(ch->game_object());
  };
  walk(obj);
  s.incoming = references_into(s.ids, &obj, false);
  return s;
}

// Finds the tree by its root's id and does nothing when it is gone. The selection is dropped first
// if it is the root or lies below it, so the tree is not destroyed while selected.
void Editor::remove_subtree(const Subtree& s) {
  GameObject* obj = find_by_file_id(s.ids.front());
  if (!obj) return;
  if (GameObject* sel = selected();
      sel && (sel == obj || sel->transform().is_child_of(obj->transform())))
    select(nullptr);
  runtime_.destroy_immediate(obj);
}

// Rebuilds the tree under its old parent, or as a root when there was none or it cannot be found.
void Editor::restore_subtree(const Subtree& s) {
  GameObject* parent = s.parent_id.is_null() ? nullptr : find_by_file_id(s.parent_id);
  FileIdList ids;
  std::vector<GameObject*> roots = scenes_.load_objects(
      s.objects, parent ? &parent->transform() : nullptr, true,
      [this](const Json& id) { return find_by_file_id(id); }, &ids);
  // Must come before restore_references, which resolves the incoming fields by these ids.
  for (auto& [o, id] : ids) ids_.assign(*o, id);
  if (roots.empty()) return;
  // Loading does not know the old place among the siblings, so it is set here from the snapshot.
  roots.front()->transform().set_sibling_index(s.index);
  start_edit_mode_components(roots);
  restore_references(s.incoming);
  select(roots.front());
}

GameObject* Editor::add_object(const std::string& name, GameObject* parent) {
  GameObject* obj = runtime_.create_object(name, parent ? &parent->transform() : nullptr);
  // The id has to exist before capture_subtree, or the snapshot would have nothing by which to
  // find the object again.
  ids_.fresh(*obj);
  select(obj);
  // Both closures share one snapshot through the shared_ptr, so copying a closure does not copy
  // the JSON. Edits made later are steps of their own and are redone after this one.
  auto s = std::make_shared<Subtree>(capture_subtree(*obj));
  record({"Add " + obj->path(), "", [this, s] { remove_subtree(*s); },
          [this, s] { restore_subtree(*s); }});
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
  // Gives the copy exactly the original's name, whatever instantiate called it.
  copy->set_name(obj.name());
  // Gives ids to the copied objects before the capture below reads them.
  ids_.fill(*copy);
  if (!playing_) {
    for (auto* c : copy->get_components_in_children<Component>(true)) {
      const TypeInfo* info = registry().type_of(*c);
      if (info && info->runs_in_editor && c->game_object().active_in_hierarchy()) c->start();
    }
  }
  select(copy);
  auto s = std::make_shared<Subtree>(capture_subtree(*copy));
  record({"Duplicate " + obj.path(), "", [this, s] { remove_subtree(*s); },
          [this, s] { restore_subtree(*s); }});
  return copy;
}

void Editor::delete_object(GameObject& obj) {
  // Read before the removal, because obj is destroyed by then and must not be touched again, here
  // or by the caller.
  std::string path = obj.path();
  auto s = std::make_shared<Subtree>(capture_subtree(obj));
  remove_subtree(*s);
  record({"Delete " + path, "", [this, s] { restore_subtree(*s); },
          [this, s] { remove_subtree(*s); }});
}

bool Editor::reparent(GameObject& obj, GameObject* parent, int index) {
  // Placing an object under itself or a descendant would make a loop in the tree, so it is refused
  // before anything changes.
  if (parent && (parent == &obj || parent->transform().is_child_of(obj.transform()))) {
    set_status(obj.path() + " cannot go under itself");
    return false;
  }
  // The local state belongs to the place, since keeping the world position rewrites the local one.
  // An object at x 12 moved under a plain parent at x 10 gets local x 2, and undo has to bring
  // back 12.
  struct Place {
    Json parent_id;
    int index;
    ObjectState state;
  };
  Transform* old_parent = obj.transform().parent();
  Place before{old_parent ? file_id(old_parent->game_object()) : Json(),
               obj.transform().sibling_index(), state_of(obj)};
  obj.transform().set_parent(parent ? &parent->transform() : nullptr, true);
  // Comes after set_parent because the index counts among the new siblings.
  if (index >= 0) obj.transform().set_sibling_index(index);
  Place after{parent ? file_id(*parent) : Json(), obj.transform().sibling_index(), state_of(obj)};
  Json id = file_id(obj);
  auto apply = [this, id](const Place& p) {
    GameObject* o = find_by_file_id(id);
    GameObject* to = p.parent_id.is_null() ? nullptr : find_by_file_id(p.parent_id);
    if (!o) return;
    // World position is not kept here, as apply_state overwrites the local values just below.
    o->transform().set_parent(to ? &to->transform() : nullptr, false);
    o->transform().set_sibling_index(p.index);
    apply_state(id, p.state);  // exactly the local values it had, not ones worked back
  };
  record({"Move " + obj.path() + " in the tree", "", [apply, before] { apply(before); },
          [apply, after] { apply(after); }});
  return true;
}

// --- components -------------------------------------------------------------------------------

Component* Editor::add_component(GameObject& obj, std::string_view type) {
  const TypeInfo* info = registry().find(type);
  std::unique_ptr<Component> made = info && info->create ? info->create() : nullptr;
  if (!made) {
    set_status("No component type '" + std::string(type) + "'");
    return nullptr;
  }
  Component* c = obj.add_component(std::move(made));
  // Shared by the first run and redo. A throw is reported, but the component stays on its object
  // and the step is still recorded.
  auto started = [this, info](Component& comp) {
    try {
      comp.on_validate();
      if (info->runs_in_editor && comp.game_object().active_in_hierarchy() && !playing_)
        comp.start();
    } catch (const std::exception& e) {
      set_status(comp.game_object().path() + ": new " + info->name + " failed: " + e.what());
    }
  };
  started(*c);
  Json id = file_id(obj);
  int index = component_index(*c);
  record({obj.path() + ": add " + info->name, "",
          [this, id, index] {
            if (Component* at = component_at(id, index)) runtime_.destroy_immediate(at);
          },
          [this, id, index, info, started] {
            if (GameObject* o = find_by_file_id(id)) {
              Component* again = o->add_component(info->create());
              // A new component need not land in its old place, and later steps find it by place,
              // so the index is set explicitly.
              o->set_component_index(*again, index);
              started(*again);
            }
          }});
  return c;
}

void Editor::remove_component(Component& c) {
  const TypeInfo* info = registry().type_of(c);
  GameObject& obj = c.game_object();
  Json id = file_id(obj);
  int index = component_index(c);
  if (!info || !info->create) {  // made by code: nothing to bring back
    runtime_.destroy_immediate(&c);
    return;
  }
  bool enabled = c.enabled();
  // Saved before the component is destroyed; undo makes a new component and loads these values
  // into it.
  Json fields = Json::object();
  EditSaveContext ctx(ids_);
  for (const FieldInfo& f : info->fields)
    if (!f.read_only) fields[f.name] = f.save(c, ctx);
  std::vector<FieldValue> incoming;
  for (FieldValue& r : references_into({id}, nullptr, true))
    if (!(r.obj_id == id && r.index == index)) incoming.push_back(std::move(r));
  // Places after the removed one move down by one.
  for (FieldValue& r : incoming)
    if (r.obj_id == id && r.index > index) --r.index;
  runtime_.destroy_immediate(&c);
  record({obj.path() + ": remove " + info->name, "",
          [this, id, index, info, enabled, fields, incoming] {
            GameObject* o = find_by_file_id(id);
            if (!o) return;
            Component* again = o->add_component(info->create());
            o->set_component_index(*again, index);
            again->set_enabled(enabled);
            EditLoadContext load(ids_, materials_);
            for (auto it = fields.begin(); it != fields.end(); ++it)
              if (const FieldInfo* f = info->find_field(it.key())) {
                // Caught for each field separately, so one value that no longer loads is reported
                // and the rest are still restored.
                try {
                  f->load(*again, it.value(), load);
                } catch (const std::exception& e) {
                  set_status(o->path() + ": " + info->name + "." + it.key() + ": " + e.what());
                }
              }
            try {
              again->on_validate();
              if (info->runs_in_editor && o->active_in_hierarchy() && enabled) again->start();
            } catch (const std::exception& e) {
              set_status(o->path() + ": " + info->name + ": " + e.what());
            }
            restore_references(incoming);
          },
          [this, id, index] {
            if (Component* at = component_at(id, index)) runtime_.destroy_immediate(at);
          }});
}

bool Editor::call_method(Component& c, std::string_view method, std::optional<int> arg) {
  // A command may change anything under its object's root: that tree before and after is the
  // step.
  GameObject* root = &c.game_object();
  while (root->transform().parent()) root = &root->transform().parent()->game_object();
  std::shared_ptr<Subtree> before;
  if (!playing_) before = std::make_shared<Subtree>(capture_subtree(*root));
  Json root_id = file_id(*root);
  // Taken before the call, since the command may destroy the component or its object.
  std::string where = c.game_object().path();
  bool ok = false, threw = false;
  try {
    ok = runtime_.call_method(c, method, arg);
  } catch (const std::exception& e) {
    set_status(where + ": " + std::string(method) + " failed: " + e.what());
    threw = true;
  }
  // Skipped after a throw, so the exception's message stays in the status.
  if (!ok && !threw) set_status(where + ": no command '" + std::string(method) + "'");
  if (playing_ || !before) return ok;
  GameObject* now = find_by_file_id(root_id);
  if (!now) return ok;
  // The command may have created objects without ids; they need ids before the second capture.
  ids_.fill(*now);
  auto after = std::make_shared<Subtree>(capture_subtree(*now));
  // A command that left the saved objects unchanged adds no step. One that threw halfway still
  // does if it changed something, so its partial work can be undone.
  if (after->objects == before->objects) return ok;
  // Removes the present tree first, because both versions use the same file ids and must not exist
  // together.
  auto swap_to = [this](const Subtree& from, const Subtree& to) {
    remove_subtree(from);
    restore_subtree(to);
  };
  record({where + ": " + std::string(method), "",
          [swap_to, before, after] { swap_to(*after, *before); },
          [swap_to, before, after] { swap_to(*before, *after); }});
  return ok;
}

}  // namespace engine
