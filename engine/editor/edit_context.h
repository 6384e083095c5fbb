#pragma once
// How the editor names objects: by the id each has in the scene file ("id"), kept from the
// file as it was opened, so that a save keeps every id, references are written as the file
// writes them, and the undo history finds its objects again after Play/Stop or after an
// undone delete built them anew. Field values pass through the registry with references as
// {"ref": file id}, materials by name.
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/object.h"
#include "engine/scene/scene_system.h"

namespace engine {

class FileIds {
 public:
  // The object's id in the file; null for one that has none yet.
  Json of(const GameObject& obj) const;
  GameObject* find(const Json& id) const;
  void assign(GameObject& obj, const Json& id);
  // A new id (one more than the largest number seen) for an object made in the editor.
  Json fresh(GameObject& obj);
  // Every object of the tree that has none gets a fresh one.
  void fill(GameObject& root);
  void clear();

 private:
  static std::string key(const Json& id) { return id.dump(); }
  std::unordered_map<const GameObject*, Json> id_of_;
  std::unordered_map<std::string, Ref<GameObject>> by_key_;
  long long next_ = 1;
};

class EditSaveContext : public SaveContext {
 public:
  explicit EditSaveContext(const FileIds& ids) : ids_(ids) {}
  Json object_id(const GameObject* obj) override;
  std::string material_name(const std::shared_ptr<Material>& m) override;

 private:
  const FileIds& ids_;
};

class EditLoadContext : public LoadContext {
 public:
  EditLoadContext(const FileIds& ids,
                  const std::map<std::string, std::shared_ptr<Material>>& materials)
      : ids_(ids), materials_(materials) {}
  GameObject* object(const Json& id) override;
  std::shared_ptr<Material> material(const std::string& name) override;

 private:
  const FileIds& ids_;
  const std::map<std::string, std::shared_ptr<Material>>& materials_;
};

// Every object of the runtime, inactive ones too, in hierarchy order.
std::vector<GameObject*> all_objects(const Runtime& runtime);

}  // namespace engine
