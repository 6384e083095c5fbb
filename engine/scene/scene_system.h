#pragma once
// Scene files: JSON trees of objects, each with id, name, tag, active, transform, components
// and children; a component is a type name plus field values. The scene system loads them
// (parsing on a worker thread for background loads), builds the objects through the registry,
// copies objects, saves trees back to JSON, and calls handlers by name.
//
// File format:
//   {"name": "menu", "materials": {"rider": {"color": [1,1,1,1], "texture": "textures/a.png"}},
//    "objects": [{"id": 1, "name": "Canvas", "tag": "Untagged", "active": true,
//                 "position": [0,0,0], "rotation": [0,0,0] (Euler degrees) or [x,y,z,w],
//                 "scale": [1,1,1], "layer": 0, "persistent": false,
//                 "components": [{"type": "Text", "enabled": true, "fields": {"text": "Hi"}}],
//                 "children": [ ... ]}]}
// Field references: {"ref": ID} for an object, {"ref": ID, "type": "Text"} for a component.
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/runtime.h"
#include "engine/scene/registry.h"

namespace engine {

// A scene file that cannot be loaded: the message names file, object path and field.
struct SceneError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The file id ("id") each object built by a load was given, in the order built.
using FileIdList = std::vector<std::pair<GameObject*, Json>>;

// How a tree is saved. By default objects are numbered 1, 2, ... in tree order and references
// to objects outside the saved tree are named by path.
struct SaveOptions {
  // An object's id in the file (null: numbered after the largest id given). References to
  // objects outside the tree that have one are written {"ref": ID}.
  std::function<Json(const GameObject&)> file_id;
  // Every object key written, defaults too (tag, layer, persistent, children), so a writer that
  // keeps a file's layout can tell a default from a key the file never had.
  bool every_key = false;
};

class SceneSystem : public SceneBackend {
 public:
  // build_list[i] is the file of the scene with build index i.
  SceneSystem(Runtime& runtime, std::vector<std::filesystem::path> build_list,
              Registry& registry = Registry::global());
  ~SceneSystem() override;

  // Reads assets/scenes/build.json: ["menu.json", "level.json"] relative to its folder.
  static std::vector<std::filesystem::path> read_build_list(const std::filesystem::path& file);

  std::unique_ptr<PreparedScene> prepare(int build_index, std::atomic<float>& progress) override;
  // A scene file outside the build list, read and checked the same way; it has build index -1.
  std::unique_ptr<PreparedScene> prepare_file(const std::filesystem::path& file) const;
  std::vector<GameObject*> build(PreparedScene& scene) override;
  // A copy made directly, field by field through the registry (see Copier in the source).
  GameObject* clone(const GameObject& original, Transform* parent) override;
  GameObject* clone_pooled(const GameObject& original, Transform* parent,
                           PooledTree& tree) override;
  bool fits(const GameObject& original, const PooledTree& tree) const override;
  bool reserve(const GameObject& original, PooledTree& tree) override;
  // The same copy made by saving the tree to JSON and building it again: the reference the
  // direct copy is tested against (tests only; slower by two orders of magnitude).
  GameObject* clone_through_json(const GameObject& original, Transform* parent);
  bool has_method(const Component& c, std::string_view method) const override;
  bool call_method(Component& c, std::string_view method, std::optional<int> arg) override;
  int scene_count() const override { return static_cast<int>(build_list_.size()); }

  // Loads a file's objects into the running scene (editor, tests). Awake/on_enable run as for
  // any new active object unless edit_mode is set.
  // ids, when given, receives the file id of every object built.
  std::vector<GameObject*> load_file(const std::filesystem::path& file, bool edit_mode = false,
                                     FileIdList* ids = nullptr);
  std::vector<GameObject*> load_json(const Json& doc, const std::string& source_name,
                                     bool edit_mode = false, FileIdList* ids = nullptr);
  // Objects of a scene document's "objects" list built under parent (null: as roots), the
  // editor's way back to a deleted subtree: references to ids outside the list are looked up
  // with `outside` (null when it finds none). Materials are the scene's.
  std::vector<GameObject*> load_objects(const Json& objects, Transform* parent, bool edit_mode,
                                        const std::function<GameObject*(const Json&)>& outside,
                                        FileIdList* ids = nullptr);
  // The whole tree under the given roots as a scene document.
  Json save_roots(const std::vector<GameObject*>& roots, const SaveOptions& options = {}) const;
  void save_file(const std::filesystem::path& file, const std::vector<GameObject*>& roots) const;
  // One object (and its children) as JSON, references named by object path (scenario dump).
  Json describe(const GameObject& obj) const;

  Registry& registry() const { return registry_; }
  const std::vector<std::filesystem::path>& build_list() const { return build_list_; }
  // Materials defined by the scenes loaded so far, by name.
  std::shared_ptr<Material> material(const std::string& name) const;

 private:
  struct Builder;
  struct Copier;
  Runtime& runtime_;
  std::vector<std::filesystem::path> build_list_;
  Registry& registry_;
  std::map<std::string, std::shared_ptr<Material>> materials_;
};

// Registers the engine's own component types (UI, audio, rendering data, Time, ...) that live in
// the scene module's reach. Each engine module adds its own through its register function.
void register_scene_types(Registry& registry);

}  // namespace engine
