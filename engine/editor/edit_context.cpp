/*
 * Keeps a two-way table between live objects and their scene file ids, and uses it to turn
 * references into JSON and back. FileIds holds the table; the save context asks it for an object's
 * id, the load context for an id's object. Ids from the file have to be assigned before fill()
 * hands out fresh ones, or the two could collide.
 */
#include "engine/editor/edit_context.h"

#include "engine/scene/json_limits.h"

namespace engine {

Json FileIds::of(const GameObject& obj) const {
  auto it = id_of_.find(&obj);
  if (it == id_of_.end()) return nullptr;
  // The address may belong to a newer object than the one the id was given to.
  auto found = by_key_.find(key(it->second));
  if (found == by_key_.end() || found->second.get() != &obj) return nullptr;
  return it->second;
}

GameObject* FileIds::find(const Json& id) const {
  auto it = by_key_.find(key(id));
  return it == by_key_.end() ? nullptr : it->second.get();
}

void FileIds::assign(GameObject& obj, const Json& id) {
  id_of_[&obj] = id;
  by_key_[key(id)] = &obj;
  // Assigning 7 makes the next fresh id at least 8; ids that are not integers leave the counter
  // alone.
  if (id.is_number_integer()) next_ = std::max(next_, id.get<long long>() + 1);
}

Json FileIds::fresh(GameObject& obj) {
  Json id = next_;
  assign(obj, id);
  return id;
}

void FileIds::fill(GameObject& root) {
  if (of(root).is_null()) fresh(root);
  for (Transform* ch : root.transform().children()) fill(ch->game_object());
}

// next_ is not reset, so later fresh ids continue above the numbers already seen.
void FileIds::clear() {
  id_of_.clear();
  by_key_.clear();
}

Json EditSaveContext::object_id(const GameObject* obj) {
  if (!obj) return nullptr;
  Json id = ids_.of(*obj);
  // An object without an id is written by its path, a form EditLoadContext::object() rejects.
  if (id.is_null()) return Json{{"path", obj->path()}};
  return Json{{"ref", id}};
}

std::string EditSaveContext::material_name(const std::shared_ptr<Material>& m) {
  return m ? m->name : "";
}

GameObject* EditLoadContext::object(const Json& j) {
  if (j.is_null()) return nullptr;
  if (!j.is_object() || !j.contains("ref"))
    throw FieldError("expected a reference {\"ref\": ID} or null, got " + brief(j));
  GameObject* found = ids_.find(j["ref"]);
  if (!found) throw FieldError("no object with id " + brief(j["ref"]));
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
