/*
 * Turns JSON scene documents into live object trees, writes trees back to JSON, and copies trees
 * in memory. A load parses the document, validates it against the registry, reads its materials,
 * and then builds in two passes: objects and components first, field values second, so references
 * can resolve to objects that appear later. Saving numbers the whole tree before writing any
 * object, for the same reason. Copies follow the two-pass pattern without JSON and can record a
 * tree's shape so that its objects and memory are built into again. The registry describes the
 * component types throughout, and the material table is shared between loads and saves.
 */
#include "engine/scene/scene_system.h"

#include <algorithm>
#include <utility>
#include <fstream>
#include <sstream>
#include <unordered_map>
#include <unordered_set>

#include "engine/core/log.h"
#include "engine/core/whole_file.h"
#include "engine/scene/json_limits.h"

namespace engine {
namespace {

// Carries the parsed document from prepare_file() to build(). It must outlive the build, because
// pending field values are kept as pointers into `doc`.
struct ParsedScene : PreparedScene {
  Json doc;
  std::string source;  // file name for messages
};

// Rethrows runtime errors from reading as SceneError, so callers of a load have one type to catch
// for an unreadable file and for a bad scene.
Json read_json_file(const std::filesystem::path& file) {
  try {
    return read_json_file_checked(file, "scene file");
  } catch (const std::runtime_error& e) {
    throw SceneError(e.what());
  }
}

// A field or transform value nested too deep to be a value of any field.
void check_value_depth(const Json& value, const std::string& where) {
  if (nests_deeper_than(value, kMaxValueDepth))
    throw SceneError(where + ": value nested more than " + std::to_string(kMaxValueDepth) +
                     " levels deep");
}

// Has to cope with malformed input, since validate() asks for the path before it has checked the
// object; "?" then stands in for the name. With parent "" and name "Canvas" the result is
// "/Canvas", and a child "Text" under that gives "/Canvas/Text".
std::string child_path(const std::string& parent, const Json& obj) {
  std::string name = obj.is_object() && obj.contains("name") && obj["name"].is_string()
                         ? obj["name"].get<std::string>()
                         : "?";
  return parent + "/" + name;
}

// Checks what can be checked without building: structure, types and field names.
void validate(const Json& objects, const std::string& source, const std::string& parent,
              const Registry& registry, int depth = 1) {
  // The top list has depth 1 and each "children" list adds one. Checking on entry stops the
  // recursion here, and also bounds the recursion of Builder::create(), which walks the same tree
  // later.
  if (depth > kMaxObjectDepth)
    throw SceneError(source + ": " + parent + ": objects nested more than " +
                     std::to_string(kMaxObjectDepth) + " levels deep");
  // The top list has an empty parent path, so it is shown as "/".
  if (!objects.is_array()) throw SceneError(source + ": " + (parent.empty() ? "/" : parent) +
                                            ": \"objects\"/\"children\" must be a list");
  for (const Json& obj : objects) {
    std::string path = child_path(parent, obj);
    if (!obj.is_object()) throw SceneError(source + ": " + path + ": an object must be a JSON object");
    if (!obj.contains("name") || !obj["name"].is_string())
      throw SceneError(source + ": " + path + ": object needs a \"name\" text");
    // Built once and shared by later calls. A new object key has to be added here as well as in
    // create(), or files that use it are refused.
    static const std::unordered_set<std::string> keys = {
        "id", "name", "tag", "active", "position", "rotation", "scale", "layer", "persistent",
        "components", "children"};
    for (auto it = obj.begin(); it != obj.end(); ++it)
      if (!keys.count(it.key()))
        throw SceneError(source + ": " + path + ": unknown object key '" + it.key() + "'");
    // "id" is included because it may be any JSON value, and id_key() dumps a non-text id whole.
    for (const char* key : {"id", "position", "rotation", "scale"})
      if (obj.contains(key)) check_value_depth(obj[key], source + ": " + path + ": '" + key + "'");
    if (obj.contains("components")) {
      if (!obj["components"].is_array())
        throw SceneError(source + ": " + path + ": \"components\" must be a list");
      for (const Json& comp : obj["components"]) {
        if (!comp.is_object() || !comp.contains("type") || !comp["type"].is_string())
          throw SceneError(source + ": " + path + ": a component needs a \"type\" text");
        std::string type = comp["type"].get<std::string>();
        const TypeInfo* info = registry.find(type);
        // A registered type with no create function cannot be built from a file, so it is reported
        // like an unknown one.
        if (!info || !info->create)
          throw SceneError(source + ": " + path + ": unknown component type '" + type + "'");
        if (comp.contains("fields")) {
          if (!comp["fields"].is_object())
            throw SceneError(source + ": " + path + ": " + type + ": \"fields\" must be an object");
          for (auto f = comp["fields"].begin(); f != comp["fields"].end(); ++f) {
            if (!info->find_field(f.key()))
              throw SceneError(source + ": " + path + ": " + type + ": unknown field '" +
                               f.key() + "'");
            check_value_depth(f.value(),
                              source + ": " + path + ": " + type + ": field '" + f.key() + "'");
          }
        }
      }
    }
    // The path of this object becomes the parent path, so messages about deeper objects name the
    // whole chain.
    if (obj.contains("children")) validate(obj["children"], source, path, registry, depth + 1);
  }
}

}  // namespace

// Builds objects from a document: pass one creates every object and component, pass two reads
// field values, so that references may point forward in the file.
struct SceneSystem::Builder : LoadContext {
  Runtime& runtime;
  const Registry& registry;
  std::string source;
  // Keyed by id_key(). Complete only when pass one has finished, which is why nothing may resolve
  // references before load_fields().
  std::unordered_map<std::string, GameObject*> by_id;
  std::map<std::string, std::shared_ptr<Material>> materials;
  // For copies: references outside the copied tree, and materials, by position.
  std::vector<GameObject*> external;
  // Indexed by the N of a "#N" name; filled by clone_through_json() and empty for scene files.
  std::vector<std::shared_ptr<Material>> external_materials;
  struct Pending {
    Component* comp;
    const TypeInfo* info;
    // Points into the document being built, not to a copy: the document must stay alive and
    // unchanged until load_fields() returns.
    const Json* fields;
    std::string path;
  };
  std::vector<Pending> pending;
  // Serves both as the result of build() and as the list of what discard() destroys.
  std::vector<GameObject*> roots;
  // Asked only after `by_id` has no match, so an id inside the document wins over the same id
  // outside it.
  std::function<GameObject*(const Json&)> outside;  // references to ids not in the document
  FileIdList* ids_out = nullptr;

  Builder(Runtime& r, const Registry& reg, std::string src)
      : runtime(r), registry(reg), source(std::move(src)) {}

  // A text id is used as it is and other values by their JSON text, so 7 and "7" both give the key
  // 7 and count as the same id.
  static std::string id_key(const Json& id) { return id.is_string() ? id.get<std::string>() : id.dump(); }

  // Resolves the forms TreeSaver::object_id() writes for copies and files: null, {"ext": N} as an
  // index into `external`, and {"ref": ID}. For a scene file `external` is empty, so an "ext"
  // reference is refused there.
  GameObject* object(const Json& j) override {
    if (j.is_null()) return nullptr;
    if (j.is_object() && j.contains("ext")) {
      size_t i = j["ext"].get<size_t>();
      if (i >= external.size()) throw FieldError("bad outside reference");
      return external[i];
    }
    if (!j.is_object() || !j.contains("ref"))
      throw FieldError("expected a reference {\"ref\": ID} or null, got " + brief(j));
    auto it = by_id.find(id_key(j["ref"]));
    if (it != by_id.end()) return it->second;
    // A null answer from `outside` falls through to the error below, so an id found nowhere fails
    // the load instead of becoming a null reference.
    if (outside)
      if (GameObject* o = outside(j["ref"])) return o;
    throw FieldError("no object with id " + brief(j["ref"]));
  }

  std::shared_ptr<Material> material(const std::string& name) override {
    // "#N": the Nth material of the copied tree (object copies only).
    if (name.size() > 1 && name[0] == '#' &&
        name.find_first_not_of("0123456789", 1) == std::string::npos && name.size() < 10) {
      // The length test leaves at most eight digits after '#', so stoul cannot overflow. An index
      // past the end falls through to the lookup by name, so a scene material that is really
      // called "#3" can still be found.
      size_t i = std::stoul(name.substr(1));
      if (i < external_materials.size()) return external_materials[i];
    }
    auto it = materials.find(name);
    if (it == materials.end()) throw FieldError("no material named '" + name + "'");
    return it->second;
  }

  // Must run before build(), because load_fields() looks material names up in the map filled here.
  // The section is optional; keys left out keep the Material's own defaults.
  void read_materials(const Json& doc) {
    if (!doc.contains("materials")) return;
    if (!doc["materials"].is_object()) throw SceneError(source + ": \"materials\" must be an object");
    for (auto it = doc["materials"].begin(); it != doc["materials"].end(); ++it) {
      auto m = std::make_shared<Material>();
      m->name = it.key();
      const Json& d = it.value();
      // Type errors from the JSON getters and errors from the codecs both arrive as
      // std::exception, and are given the file and material name here.
      try {
        if (d.contains("color")) FieldCodec<Color>::load(m->color, d["color"], *this);
        if (d.contains("emission")) FieldCodec<Color>::load(m->emission, d["emission"], *this);
        if (d.contains("texture") && !d["texture"].is_null())
          m->main_texture = texture(d["texture"].get<std::string>());
        if (d.contains("transparent")) m->transparent = d["transparent"].get<bool>();
      } catch (const std::exception& e) {
        throw SceneError(source + ": material '" + it.key() + "': " + e.what());
      }
      materials[it.key()] = m;
    }
  }

  // A top-level object joins `roots` at once, so a failure anywhere in it is discarded.
  GameObject* create(const Json& obj, Transform* parent, const std::string& parent_path,
                     bool top_level) {
    // Reads "name" without checking it: validate() has done so for loaded documents, and
    // save_object() writes it for copies.
    std::string path = child_path(parent_path, obj);
    GameObject* go = runtime.create_object(obj["name"].get<std::string>(), parent);
    if (top_level) roots.push_back(go);
    try {
      if (obj.contains("id")) {
        std::string key = id_key(obj["id"]);
        // emplace() leaves an existing entry alone and reports it, so a repeated id fails the load
        // rather than silently redirecting earlier references.
        if (!by_id.emplace(key, go).second) throw FieldError("id " + key + " is used twice");
        if (ids_out) ids_out->emplace_back(go, obj["id"]);
      }
      if (obj.contains("tag")) go->set_tag(obj["tag"].get<std::string>());
      if (obj.contains("layer")) go->set_layer(obj["layer"].get<int>());
      // Position, rotation and scale are local to the parent, matching what save_object() writes.
      Transform& t = go->transform();
      if (obj.contains("position")) {
        Vec3 p;
        FieldCodec<Vec3>::load(p, obj["position"], *this);
        t.set_local_position(p);
      }
      if (obj.contains("rotation")) {
        Quat q;
        FieldCodec<Quat>::load(q, obj["rotation"], *this);
        t.set_local_rotation(q);
      }
      if (obj.contains("scale")) {
        Vec3 s;
        FieldCodec<Vec3>::load(s, obj["scale"], *this);
        t.set_local_scale(s);
      }
      if (obj.contains("active")) go->set_active(obj["active"].get<bool>());
      if (obj.value("persistent", false)) go->dont_destroy_on_load();
    } catch (const std::exception& e) {
      throw SceneError(source + ": " + path + ": " + e.what());
    }
    if (obj.contains("components")) {
      for (const Json& cj : obj["components"]) {
        std::string type = cj["type"].get<std::string>();
        const TypeInfo* info = registry.find(type);
        // Checked again although validate() did so, because clone_through_json() builds a document
        // that was not validated.
        if (!info || !info->create)
          throw SceneError(source + ": " + path + ": unknown component type '" + type + "'");
        Component* c = go->add_component(info->create());
        if (cj.contains("enabled")) {
          if (!cj["enabled"].is_boolean())
            throw SceneError(source + ": " + path + ": " + type + ": \"enabled\" must be bool");
          c->set_enabled(cj["enabled"].get<bool>());
        }
        // Only recorded here: a field may refer to an object further down the document that does
        // not exist yet.
        if (cj.contains("fields")) pending.push_back({c, info, &cj["fields"], path});
      }
    }
    // Children are made after their parent's components and are not added to `roots`, as they are
    // reached through their top-level object.
    if (obj.contains("children"))
      for (const Json& ch : obj["children"]) create(ch, &go->transform(), path, false);
    return go;
  }

  // Pass two. Runs once after all top-level objects exist, in the order the components were
  // created. Each loader gets this builder as its context and comes back through object() and
  // material() to resolve references.
  void load_fields() {
    for (const Pending& p : pending) {
      for (auto it = p.fields->begin(); it != p.fields->end(); ++it) {
        // Covers documents that skip validate(), as clone_through_json() does.
        const FieldInfo* f = p.info->find_field(it.key());
        if (!f)
          throw SceneError(source + ": " + p.path + ": " + p.info->name + ": unknown field '" +
                           it.key() + "'");
        try {
          f->load(*p.comp, it.value(), *this);
        } catch (const std::exception& e) {
          throw SceneError(source + ": " + p.path + ": " + p.info->name + ": field '" + it.key() +
                           "': " + e.what());
        }
      }
    }
  }

  // A failed build leaves nothing half-made behind.
  void discard() {
    // Clearing the list afterwards leaves no pointers to the destroyed objects in it.
    for (GameObject* r : roots) runtime.destroy_immediate(r);
    roots.clear();
  }

  // Runs both passes as one step: an exception of any type, from either pass, destroys the
  // top-level objects made so far and is passed on. The caller's `objects` must be a list and must
  // outlive the call.
  std::vector<GameObject*> build(const Json& objects, Transform* parent) {
    try {
      for (const Json& obj : objects)
        create(obj, parent, parent ? parent->game_object().path() : "", true);
      load_fields();
    } catch (...) {
      discard();
      throw;
    }
    return roots;
  }
};

// Names objects for saving: ids inside the saved tree, paths or outside slots for the rest.
class TreeSaver : public SaveContext {
 public:
  // Path describes an outside object in text, for documents that are kept or read. Slot writes a
  // position in `external` or `materials`, which has a meaning only together with this saver.
  enum class Outside { Path, Slot };
  TreeSaver(Outside mode, std::function<Json(const GameObject&)> file_id = nullptr)
      : mode_(mode), file_id_(std::move(file_id)) {}
  // Numbers the trees: their objects' file ids where given, the rest after the largest.
  void number(const std::vector<const GameObject*>& roots) {
    // Objects without a file id wait until the walk is over, when the largest given id is known,
    // so a new number cannot clash with a given integer id. With given ids 3 and 7 and one object
    // without, `next_` reaches 8 and that object gets 8. With no given ids the tree is numbered 1,
    // 2, 3 from the parent down.
    std::vector<const GameObject*> missing;
    std::function<void(const GameObject&)> walk = [&](const GameObject& o) {
      Json id = file_id_ ? file_id_(o) : Json();
      if (id.is_null()) {
        missing.push_back(&o);
      } else {
        // Ids that are not integers are kept but do not move the counter.
        if (id.is_number_integer()) next_ = std::max(next_, id.get<long long>() + 1);
        ids_[&o] = std::move(id);
      }
      for (Transform* ch : o.transform().children()) walk(ch->game_object());
    };
    for (const GameObject* r : roots) walk(*r);
    for (const GameObject* o : missing) ids_[o] = next_++;
  }
  void number(const GameObject& root) { number(std::vector<const GameObject*>{&root}); }
  // Tries the numbered tree first, then the slot list, then the file id of an outside object, and
  // falls back to its path. An object not yet numbered would be taken for an outside one, so
  // number() must come first.
  Json object_id(const GameObject* obj) override {
    if (!obj) return nullptr;
    auto it = ids_.find(obj);
    if (it != ids_.end()) return Json{{"ref", it->second}};
    if (mode_ == Outside::Slot) {
      // Each call adds a slot, even for an object seen before: two references to the same outside
      // object become {"ext": 0} and {"ext": 1}, and both resolve to it.
      external.push_back(const_cast<GameObject*>(obj));
      return Json{{"ext", external.size() - 1}};
    }
    if (file_id_)
      if (Json id = file_id_(*obj); !id.is_null()) return Json{{"ref", std::move(id)}};
    return Json{{"path", obj->path()}};
  }
  // Not a plain lookup: in Slot mode it appends to `materials`, and in Path mode it may add to
  // `named`, so the caller must collect the materials after the fields have been saved.
  std::string material_name(const std::shared_ptr<Material>& m) override {
    if (!m) return "";
    if (mode_ == Outside::Slot) {
      materials.push_back(m);
      return "#" + std::to_string(materials.size() - 1);
    }
    // Every material a saved field uses is written with the file, under a name of its own:
    // a renderer's private copy ("X (Instance)") is not among the scene's materials, and two
    // copies may share a name.
    for (const auto& [name, seen] : named)
      if (seen == m) return name;
    std::string name = m->name.empty() ? "material" : m->name;
    // Counts up until the name is free. Two different materials both called "X (Instance)" are
    // saved as "X (Instance)" and "X (Instance) 2".
    for (int n = 2; named.count(name) && named[name] != m; ++n)
      name = (m->name.empty() ? "material" : m->name) + " " + std::to_string(n);
    // Recorded so that the next field using this material gets the same name from the loop above.
    named[name] = m;
    return name;
  }
  // Materials by the names they were saved under.
  std::map<std::string, std::shared_ptr<Material>> named;
  // at() throws for an object that was not numbered, so number() must have covered the tree before
  // save_object() is called on it.
  const Json& id(const GameObject& o) const { return ids_.at(&o); }

  // Filled while fields are saved; the index in a written slot is the position here, so the order
  // must be kept for the builder.
  std::vector<GameObject*> external;
  std::vector<std::shared_ptr<Material>> materials;

 private:
  Outside mode_;
  std::function<Json(const GameObject&)> file_id_;
  std::unordered_map<const GameObject*, Json> ids_;
  long long next_ = 1;
};

namespace {

// Writes one object and recurses into its children. Tag, layer, persistent, enabled and children
// are left out at their default values unless `every_key` is set. Saving fields calls back into
// `saver`, which collects outside objects and materials as it goes.
Json save_object(const GameObject& o, TreeSaver& saver, const Registry& registry,
                 bool every_key = false) {
  Json j;
  j["id"] = saver.id(o);
  j["name"] = o.name();
  if (every_key || o.tag() != "Untagged") j["tag"] = o.tag();
  j["active"] = o.active_self();
  if (every_key || o.layer() != 0) j["layer"] = o.layer();
  if (every_key || o.persistent()) j["persistent"] = o.persistent();
  const Transform& t = o.transform();
  j["position"] = FieldCodec<Vec3>::save(t.local_position(), saver);
  j["rotation"] = FieldCodec<Quat>::save(t.local_rotation(), saver);
  j["scale"] = FieldCodec<Vec3>::save(t.local_scale(), saver);
  Json comps = Json::array();
  for (const auto& c : o.components()) {
    // Components and children marked destroyed may still be in the lists, and would come back to
    // life in a loaded file if they were written.
    if (c->destroyed()) continue;
    const TypeInfo* info = registry.type_of(*c);
    if (!info) continue;  // helper components made by code are not part of the scene
    Json cj;
    cj["type"] = info->name;
    if (every_key || !c->enabled()) cj["enabled"] = c->enabled();
    Json fields = Json::object();
    for (const FieldInfo& f : info->fields)
      if (!f.read_only) fields[f.name] = f.save(*c, saver);  // a loader refuses read-only ones
    // Moved, not copied: a copy here and at each level above copied every subtree again.
    cj["fields"] = std::move(fields);
    comps.push_back(std::move(cj));
  }
  j["components"] = std::move(comps);
  Json children = Json::array();
  for (Transform* ch : t.children())
    if (!ch->game_object().destroyed())
      children.push_back(save_object(ch->game_object(), saver, registry, every_key));
  if (every_key || !children.empty()) j["children"] = std::move(children);
  return j;
}

}  // namespace

SceneSystem::SceneSystem(Runtime& runtime, std::vector<std::filesystem::path> build_list,
                         Registry& registry)
    : runtime_(runtime), build_list_(std::move(build_list)), registry_(registry) {
  // The runtime now holds a pointer to this object, which the destructor takes back.
  runtime_.set_scene_backend(this);
}

SceneSystem::~SceneSystem() {
  // A worker may still be reading one of our files: wait for it before going away.
  runtime_.abandon_scene_loads();
  // Another scene system may have registered itself since; its registration must be left in place.
  if (runtime_.scene_backend() == this) runtime_.set_scene_backend(nullptr);
}

// Position in the result is the build index, so the order of the file matters. Entries are joined
// to the list's own folder: "menu.json" in assets/scenes/build.json becomes
// assets/scenes/menu.json.
std::vector<std::filesystem::path> SceneSystem::read_build_list(const std::filesystem::path& file) {
  Json j = read_json_file(file);
  if (!j.is_array()) throw SceneError(file.string() + ": the build list must be a list of files");
  std::vector<std::filesystem::path> out;
  for (const Json& e : j) {
    if (!e.is_string()) throw SceneError(file.string() + ": the build list must be a list of files");
    out.push_back(file.parent_path() / e.get<std::string>());
  }
  return out;
}

// Does the reading and checking that can be done off the main thread: it uses the build list and
// the registry but creates no objects in the runtime. The range test comes before the cast to
// size_t, which would turn -1 into a huge index. If reading fails, `progress` stays at 0.1.
std::unique_ptr<PreparedScene> SceneSystem::prepare(int build_index, std::atomic<float>& progress) {
  if (build_index < 0 || build_index >= scene_count())
    throw SceneError("no scene with build index " + std::to_string(build_index));
  progress = 0.1f;
  auto scene = prepare_file(build_list_[static_cast<size_t>(build_index)]);
  scene->build_index = build_index;
  progress = 0.9f;
  return scene;
}

std::unique_ptr<PreparedScene> SceneSystem::prepare_file(const std::filesystem::path& file) const {
  auto scene = std::make_unique<ParsedScene>();
  scene->source = file.string();
  scene->doc = read_json_file(file);
  if (!scene->doc.is_object() || !scene->doc.contains("objects"))
    throw SceneError(scene->source + ": a scene needs an \"objects\" list");
  // An invalid scene is refused here, before build() creates its first object.
  validate(scene->doc["objects"], scene->source, "", registry_);
  return scene;
}

// Accepts only scenes made by prepare() or prepare_file(), since the cast to ParsedScene is not
// checked. Unlike load_json() it does not call begin_building() and end_building(), which is left
// to the caller.
std::vector<GameObject*> SceneSystem::build(PreparedScene& prepared) {
  auto& scene = static_cast<ParsedScene&>(prepared);
  Builder b(runtime_, registry_, scene.source);
  b.read_materials(scene.doc);
  auto roots = b.build(scene.doc["objects"], nullptr);
  // Replaces the table instead of merging into it, and only after the build has succeeded, so a
  // failed load keeps the previous materials.
  materials_ = b.materials;
  return roots;
}

std::vector<GameObject*> SceneSystem::load_json(const Json& doc, const std::string& source_name,
                                                bool edit_mode, FileIdList* ids) {
  if (!doc.is_object() || !doc.contains("objects"))
    throw SceneError(source_name + ": a scene needs an \"objects\" list");
  validate(doc["objects"], source_name, "", registry_);
  Builder b(runtime_, registry_, source_name);
  b.ids_out = ids;
  // Done before begin_building(), so that an error in the materials needs no matching
  // end_building().
  b.read_materials(doc);
  runtime_.begin_building();
  std::vector<GameObject*> roots;
  try {
    roots = b.build(doc["objects"], nullptr);
  } catch (...) {
    // Each begin_building() needs its end even when the build throws; the builder has already
    // destroyed its objects, so there are no roots to hand over.
    runtime_.end_building({}, false);
    throw;
  }
  // Merged, unlike in build(): other names stay, and a name already present now means the new
  // material. Objects built earlier keep the one they share.
  for (auto& [n, m] : b.materials) materials_[n] = m;
  runtime_.end_building(roots, !edit_mode);
  return roots;
}

std::vector<GameObject*> SceneSystem::load_file(const std::filesystem::path& file, bool edit_mode,
                                                FileIdList* ids) {
  return load_json(read_json_file(file), file.string(), edit_mode, ids);
}

std::vector<GameObject*> SceneSystem::load_objects(
    const Json& objects, Transform* parent, bool edit_mode,
    const std::function<GameObject*(const Json&)>& outside, FileIdList* ids) {
  std::string source = "objects under " + (parent ? parent->game_object().path() : "/");
  // Passing the parent's path makes messages name an object by its full place in the scene, not
  // just its place in the list.
  validate(objects, source, parent ? parent->game_object().path() : "", registry_);
  Builder b(runtime_, registry_, source);
  b.ids_out = ids;
  b.outside = outside;
  // The list has no materials section of its own, so names in its fields are resolved against the
  // scene's table.
  b.materials = materials_;
  runtime_.begin_building();
  std::vector<GameObject*> roots;
  try {
    roots = b.build(objects, parent);
  } catch (...) {
    runtime_.end_building({}, false);
    throw;
  }
  runtime_.end_building(roots, !edit_mode);
  return roots;
}

// Copies an object tree directly, field by field through the registry: the same objects,
// components and values that saving the tree to JSON and building it again gives, without
// the JSON. Pass one creates the objects and components (so references may point anywhere in
// the copy), pass two copies the fields.
struct SceneSystem::Copier : CopyContext {
  Runtime& runtime;
  const Registry& registry;
  const GameObject& original;
  // Originals and their copies, sorted by the original's address once pass one is done.
  std::vector<std::pair<const GameObject*, GameObject*>> copies;
  struct Pending {
    // Both pointers refer to components owned by their objects, so neither tree may lose a
    // component between the two passes.
    const Component* from;
    Component* to;
    const TypeInfo* info;
  };
  std::vector<Pending> pending;
  // The first object made. Known from the start of pass one, so that a failure can destroy the
  // partial copy.
  GameObject* root = nullptr;
  // A pooled copy: the tree whose shape this copy records (a new one), or whose objects and
  // component memory it is built into (one taken back, of the original's shape).
  PooledTree* pooled = nullptr;
  // Decides the meaning of `pooled`: false records a shape into it, true takes objects and memory
  // out of it.
  bool reusing = false;
  bool poolable = true;  // every component's memory can be built into again
  // Positions in the pooled lists. They advance in creation order, parent before children, which
  // must be the order in which the lists were filled.
  size_t next_object = 0, next_component = 0;

  Copier(Runtime& r, const Registry& reg, const GameObject& o)
      : runtime(r), registry(reg), original(o) {
    // Room for a car's tree at once (the spawner copies several a frame), not one growth each.
    copies.reserve(8);
    pending.reserve(16);
  }

  // Valid only once build() has sorted `copies`, as it is a binary search. A reference into the
  // copied tree becomes the matching copy; one to an object outside it stays on that same object.
  GameObject* map(const GameObject* obj) override {
    if (!obj) return nullptr;
    auto it = std::lower_bound(copies.begin(), copies.end(), obj,
                               [](const auto& e, const GameObject* o) { return e.first < o; });
    if (it != copies.end() && it->first == obj) return it->second;
    return const_cast<GameObject*>(obj);
  }

  std::string where(const GameObject& from) const {
    // The copy's path as a load of its JSON would name it: under the parent, by the original
    // names.
    std::string path;
    // Climbs by parents until it meets `original`, so `from` must belong to the copied tree. For
    // Wheel under Car, copied below /Track, the path comes out as /Track/Car/Wheel.
    for (const GameObject* o = &from;; o = &o->transform().parent()->game_object()) {
      path = "/" + o->name() + path;
      if (o == &original) break;
    }
    Transform* parent = root ? root->transform().parent() : nullptr;
    return "copy of " + original.path() + ": " + (parent ? parent->game_object().path() : "") +
           path;
  }

  GameObject* new_object(const GameObject& from, Transform* parent) {
    if (reusing) return runtime.revive_object(pooled->objects[next_object++], from.name(), parent);
    return runtime.create_object(from.name(), parent);
  }
  std::unique_ptr<Component> new_component(const TypeInfo& info) {
    if (reusing)
      return std::unique_ptr<Component>(
          info.construct_at(std::exchange(pooled->component_memory[next_component++], nullptr)));
    return info.create();
  }

  void create(const GameObject& from, Transform* parent) {
    GameObject* go = new_object(from, parent);
    if (!root) root = go;
    // An index rather than a reference, because the recursion below grows the same vectors and may
    // move their contents.
    const size_t shape_index = pooled && !reusing ? pooled->child_counts.size() : 0;
    if (pooled && !reusing) {
      pooled->child_counts.push_back(0);
      pooled->component_counts.push_back(0);
    }
    copies.emplace_back(&from, go);
    go->set_tag(from.tag());
    go->set_layer(from.layer());
    const Transform& ft = from.transform();
    Transform& t = go->transform();
    t.set_local_position(ft.local_position());
    t.set_local_rotation(normalize(ft.local_rotation()));  // as read back from JSON
    t.set_local_scale(ft.local_scale());
    go->set_active(from.active_self());
    if (from.persistent()) go->dont_destroy_on_load();
    for (const auto& c : from.components()) {
      if (c->destroyed()) continue;
      const TypeInfo* info = registry.type_of(*c);
      if (!info) continue;  // helper components made by code are not part of the scene
      if (!info->create)
        throw SceneError(where(from) + ": unknown component type '" + info->name + "'");
      Component* copy = go->add_component(new_component(*info));
      if (!c->enabled()) copy->set_enabled(false);
      pending.push_back({c.get(), copy, info});
      if (pooled && !reusing) {
        // Counts are kept per object and types in one flat list. A Car with two components and one
        // child Wheel with one component gives child counts {1, 0}, component counts {2, 1} and
        // three types. reserve() and fits() depend on this layout.
        ++pooled->component_counts[shape_index];
        pooled->component_types.push_back(info);
        poolable = poolable && info->construct_at;
      }
    }
    for (Transform* ch : ft.children()) {
      // Skipped before it is counted, so that the recorded shape describes the copy and not the
      // original's leftovers.
      if (ch->game_object().destroyed()) continue;
      if (pooled && !reusing) ++pooled->child_counts[shape_index];
      create(ch->game_object(), &t);
    }
  }

  // Pass two, run after `copies` is sorted, because copying a reference calls map().
  void copy_fields() {
    for (const Pending& p : pending) {
      for (const FieldInfo* f : p.info->copy_order()) {
        try {
          // A field with no direct copy function goes through a JSON value instead, with this
          // copier as the context for both saving and loading.
          if (f->copy)
            f->copy(*p.from, *p.to, *this);
          else
            f->load(*p.to, f->save(*p.from, *this), *this);
        } catch (const std::exception& e) {
          throw SceneError(where(p.from->game_object()) + ": " + p.info->name + ": field '" +
                           f->name + "': " + e.what());
        }
      }
    }
  }

  GameObject* build(Transform* parent) {
    try {
      create(original, parent);
      // create() appends in tree order, while map() searches by address, so the sort has to sit
      // between the two passes.
      std::sort(copies.begin(), copies.end());
      copy_fields();
    } catch (...) {
      // `root` is still null if making the very first object failed.
      if (root) runtime.destroy_immediate(root);
      throw;
    }
    return root;
  }
};

GameObject* SceneSystem::clone(const GameObject& original, Transform* parent) {
  Copier copier(runtime_, registry_, original);
  GameObject* copy = copier.build(parent);
  // Only the top object gets the suffix: Car becomes Car(Clone), while its children keep their
  // names.
  copy->set_name(original.name() + "(Clone)");
  return copy;
}

// An empty `tree.objects` means a first copy, whose shape is recorded into `tree`; otherwise the
// copy is built from the tree's objects and memory. The shape is not compared here, so for reuse
// the caller must have a true result from fits() for this original.
GameObject* SceneSystem::clone_pooled(const GameObject& original, Transform* parent,
                                      PooledTree& tree) {
  Copier copier(runtime_, registry_, original);
  copier.pooled = &tree;
  copier.reusing = !tree.objects.empty();
  if (!copier.reusing) {
    // create() appends to these lists, so entries from an earlier shape would shift the new ones.
    tree.child_counts.clear();
    tree.component_counts.clear();
    tree.component_types.clear();
  }
  GameObject* copy = copier.build(parent);
  copy->set_name(original.name() + "(Clone)");
  // With empty lists fits() fails at its first object, so this tree is not chosen for reuse.
  if (!copier.poolable) {  // no shape: the copy is freed as any other when destroyed
    tree.child_counts.clear();
    tree.component_counts.clear();
    tree.component_types.clear();
  }
  return copy;
}

// Records the shape that create() would record and allocates a block per component, without making
// any object. `tree` should start empty, since entries are appended. On false, at the first type
// without `construct_at`, what was recorded and allocated so far remains in `tree`.
bool SceneSystem::reserve(const GameObject& original, PooledTree& tree) {
  auto walk = [&](auto& self, const GameObject& o) -> bool {
    const size_t index = tree.child_counts.size();
    tree.child_counts.push_back(0);
    tree.component_counts.push_back(0);
    for (const auto& c : o.components()) {
      if (c->destroyed()) continue;
      const TypeInfo* info = registry_.type_of(*c);
      if (!info) continue;
      if (!info->construct_at) return false;
      ++tree.component_counts[index];
      tree.component_types.push_back(info);
      // Raw memory with no constructor run; new_component() later builds the component in it.
      tree.component_memory.push_back(::operator new(info->size));
    }
    for (const Transform* ch : o.transform().children()) {
      if (ch->game_object().destroyed()) continue;
      ++tree.child_counts[index];
      if (!self(self, ch->game_object())) return false;
    }
    return true;
  };
  return walk(walk, original);
}

// The copy create() would make has the tree's shape: the same live children, the same
// registered components in the same order, each of a type whose memory can be reused.
bool SceneSystem::fits(const GameObject& original, const PooledTree& tree) const {
  // Running positions in the recorded lists, advanced in the same parent-first order in which they
  // were filled.
  size_t object = 0, type = 0;
  auto walk = [&](auto& self, const GameObject& o) -> bool {
    // The original has more objects than the recorded shape. With child counts {1, 0}, a second
    // child would be object 2 of 2 and is refused here.
    if (object >= tree.child_counts.size()) return false;
    const size_t index = object++;
    uint32_t components = 0;
    for (const auto& c : o.components()) {
      if (c->destroyed()) continue;
      const TypeInfo* info = registry_.type_of(*c);
      if (!info) continue;
      // The bounds tests come first so that the type list is not read past its end. Comparing
      // TypeInfo pointers works because both come from the registry.
      if (components >= tree.component_counts[index] || type >= tree.component_types.size() ||
          tree.component_types[type] != info || !info->construct_at)
        return false;
      ++components;
      ++type;
    }
    // Catches an original that has lost a component; extra ones were refused inside the loop.
    if (components != tree.component_counts[index]) return false;
    uint32_t children = 0;
    for (const Transform* ch : o.transform().children()) {
      if (ch->game_object().destroyed()) continue;
      ++children;
      if (!self(self, ch->game_object())) return false;
    }
    return children == tree.child_counts[index];
  };
  // The walk can succeed while the tree still lacks parts, so there must also be one object and
  // one memory block for each recorded entry, with none left over.
  return walk(walk, original) && object == tree.objects.size() &&
         type == tree.component_memory.size() && object == tree.child_counts.size();
}

GameObject* SceneSystem::clone_through_json(const GameObject& original, Transform* parent) {
  TreeSaver saver(TreeSaver::Outside::Slot);
  saver.number(original);
  Json doc = save_object(original, saver, registry_);
  Builder b(runtime_, registry_, "copy of " + original.path());
  // Taken after save_object(), which fills both lists while it saves fields; the slot numbers in
  // the document are positions in them.
  b.external = saver.external;
  b.external_materials = saver.materials;
  Json list = Json::array();
  list.push_back(std::move(doc));  // an initializer list would copy the whole tree
  auto roots = b.build(list, parent);
  GameObject* copy = roots.front();
  copy->set_name(original.name() + "(Clone)");
  return copy;
}

bool SceneSystem::has_method(const Component& c, std::string_view method) const {
  const TypeInfo* info = registry_.type_of(c);
  return info && info->find_method(method);
}

// Returns false when the component's type is not registered or has no such method, so the caller
// can tell an absent handler from one that ran. A missing argument is passed as 0.
bool SceneSystem::call_method(Component& c, std::string_view method, std::optional<int> arg) {
  const TypeInfo* info = registry_.type_of(c);
  const MethodInfo* m = info ? info->find_method(method) : nullptr;
  if (!m) return false;
  m->call(c, arg.value_or(0));
  return true;
}

Json SceneSystem::save_roots(const std::vector<GameObject*>& roots,
                             const SaveOptions& options) const {
  TreeSaver saver(TreeSaver::Outside::Path, options.file_id);
  saver.number(std::vector<const GameObject*>(roots.begin(), roots.end()));
  // The scene's own materials keep their names; others are named as fields meet them.
  for (const auto& [name, m] : materials_) saver.named[name] = m;
  Json objects = Json::array();
  // Objects are saved before the materials section is made, because saving their fields can add
  // names to `saver.named`. Materials of the scene that no object uses are written as well.
  for (GameObject* r : roots) objects.push_back(save_object(*r, saver, registry_, options.every_key));
  Json doc;
  Json mats = Json::object();
  for (const auto& [name, m] : saver.named) {
    Json mj;
    mj["color"] = FieldCodec<Color>::save(m->color, saver);
    mj["emission"] = FieldCodec<Color>::save(m->emission, saver);
    // Stored by path, which read_materials() passes to texture(); the key is left out when there
    // is none.
    if (m->main_texture) mj["texture"] = m->main_texture->path;
    if (options.every_key || m->transparent) mj["transparent"] = m->transparent;
    mats[name] = mj;
  }
  if (!mats.empty()) doc["materials"] = mats;
  doc["objects"] = std::move(objects);
  return doc;
}

void SceneSystem::save_file(const std::filesystem::path& file,
                            const std::vector<GameObject*>& roots) const {
  // Saved with default options, so ids are numbered afresh from 1 rather than taken from the file
  // the objects came from.
  Json doc = save_roots(roots);
  // Written whole: a failed save leaves the file as it was and says why.
  if (WriteResult r = write_whole_file(file, doc.dump(1) + "\n"); !r)
    throw SceneError(r.error);
}

// Describes this one object without its children. Position and rotation are in world space and
// `active` takes the parents into account, unlike the local values save_object() writes. The saver
// is not given any numbers, so references come out as paths, even one to the object itself.
Json SceneSystem::describe(const GameObject& obj) const {
  TreeSaver saver(TreeSaver::Outside::Path);
  Json j;
  j["path"] = obj.path();
  j["active"] = obj.active_in_hierarchy();
  j["position"] = FieldCodec<Vec3>::save(obj.transform().position(), saver);
  j["rotation"] = FieldCodec<Quat>::save(obj.transform().rotation(), saver);
  Json comps = Json::array();
  for (const auto& c : obj.components()) {
    if (c->destroyed()) continue;
    const TypeInfo* info = registry_.type_of(*c);
    Json cj;
    // A component without a registered type is still listed, with empty fields, whereas
    // save_object() leaves it out.
    cj["type"] = info ? info->name : "(unregistered)";
    cj["enabled"] = c->enabled();
    Json fields = Json::object();
    if (info)
      for (const FieldInfo& f : info->fields) fields[f.name] = f.save(*c, saver);
    // Moved, not copied: a copy here and at each level above copied every subtree again.
    cj["fields"] = std::move(fields);
    comps.push_back(std::move(cj));
  }
  j["components"] = std::move(comps);
  return j;
}

// An unknown name gives null, while the builder's lookup of the same kind throws.
std::shared_ptr<Material> SceneSystem::material(const std::string& name) const {
  auto it = materials_.find(name);
  return it == materials_.end() ? nullptr : it->second;
}

}  // namespace engine
