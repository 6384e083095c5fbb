#pragma once
// How the editor reads and writes field values through the registry: object references by
// the runtime's object ids (so references survive renames), materials by name.
#include <map>
#include <memory>
#include <string>

#include "engine/scene/scene_system.h"

namespace engine {

class EditSaveContext : public SaveContext {
 public:
  Json object_id(const GameObject* obj) override;
  std::string material_name(const std::shared_ptr<Material>& m) override;
};

class EditLoadContext : public LoadContext {
 public:
  EditLoadContext(Runtime& runtime,
                  const std::map<std::string, std::shared_ptr<Material>>& materials)
      : runtime_(runtime), materials_(materials) {}
  GameObject* object(const Json& id) override;
  std::shared_ptr<Material> material(const std::string& name) override;

 private:
  Runtime& runtime_;
  const std::map<std::string, std::shared_ptr<Material>>& materials_;
};

// Every object of the runtime, inactive ones too, in hierarchy order.
std::vector<GameObject*> all_objects(const Runtime& runtime);

}  // namespace engine
