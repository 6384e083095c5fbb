/*
 * Translates references between live objects and the editor's JSON: an object pointer becomes its
 * id under "ref" and a material its name. Loading goes the other way and throws FieldError when
 * the value has the wrong shape or nothing matches, which the editor turns into a status line.
 */
#include "engine/editor/edit_context.h"

#include "engine/scene/json_limits.h"

namespace engine {

Json EditSaveContext::object_id(const GameObject* obj) {
  if (!obj) return nullptr;
  return Json{{"ref", obj->id()}};
}

std::string EditSaveContext::material_name(const std::shared_ptr<Material>& m) {
  return m ? m->name : "";
}

GameObject* EditLoadContext::object(const Json& j) {
  if (j.is_null()) return nullptr;
  if (!j.is_object() || !j.contains("ref") || !j["ref"].is_number_integer())
    throw FieldError("expected a reference {\"ref\": ID} or null, got " + brief(j));
  auto id = j["ref"].get<uint64_t>();
  GameObject* found = nullptr;
  // The search walks every object, inactive ones included, and goes on after a match, so its cost
  // grows with the scene.
  runtime_.for_each_object(
      [&](GameObject& o) {
        if (o.id() == id) found = &o;
      },
      true);
  if (!found) throw FieldError("no object with id " + std::to_string(id));
  return found;
}

std::shared_ptr<Material> EditLoadContext::material(const std::string& name) {
  auto it = materials_.find(name);
  if (it == materials_.end()) throw FieldError("no material named '" + name + "'");
  return it->second;
}

std::vector<GameObject*> all_objects(const Runtime& runtime) {
  std::vector<GameObject*> out;
  runtime.for_each_object([&](GameObject& o) { out.push_back(&o); }, true);
  return out;
}

}  // namespace engine
