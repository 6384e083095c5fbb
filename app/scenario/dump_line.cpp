/*
 * Turns the description SceneSystem makes of a live object into one line of JSON text. The braces
 * and keys are put together by hand and the values go through json_line, because a json object
 * would sort its keys by name and lose the order written here.
 */
#include "app/scenario/dump_line.h"

#include <algorithm>
#include <vector>

#include "app/scenario/json_line.h"
#include "engine/physics/rigidbody.h"

namespace app::scenario {

using Json = nlohmann::json;

std::string dump_line(const engine::SceneSystem& scenes, const engine::GameObject& obj) {
  const engine::Registry& registry = scenes.registry();
  Json d = scenes.describe(obj);
  std::string s = "{\"path\": " + json_line(d["path"]) + ", \"active\": " + json_line(d["active"]) +
                  ", \"position\": " + json_line(d["position"]) +
                  ", \"rotation\": " + json_line(d["rotation"]);
  if (auto* rb = obj.get_component<engine::Rigidbody>()) {
    engine::Vec3 v = rb->velocity();
    s += ", \"velocity\": " + json_line(Json::array({v.x, v.y, v.z}));
  }
  s += ", \"components\": [";
  bool first = true;
  // cj is const, so reading a key it lacks would not insert a null: describe has to give each
  // component its type, enabled and fields.
  for (const Json& cj : d["components"]) {
    if (!first) s += ", ";
    first = false;
    s += "{\"type\": " + json_line(cj["type"]) + ", \"enabled\": " + json_line(cj["enabled"]) +
         ", \"fields\": {";
    // Fields in the order the type registers them, as the editor shows them.
    const engine::TypeInfo* info =
        cj["type"].is_string() ? registry.find(cj["type"].get<std::string>()) : nullptr;
    const Json& fields = cj["fields"];
    std::vector<std::string> names;
    if (info)
      for (const engine::FieldInfo& f : info->fields)
        if (fields.contains(f.name) && std::find(names.begin(), names.end(), f.name) == names.end())
          names.push_back(f.name);
    // Keys the type does not register, or all keys when the type is unknown, follow in the json
    // object's own order, so no field drops out. With b, a registered and a, b, c saved, the line
    // shows b, a, c.
    for (auto it = fields.begin(); it != fields.end(); ++it)
      if (std::find(names.begin(), names.end(), it.key()) == names.end()) names.push_back(it.key());
    bool first_field = true;
    for (const std::string& n : names) {
      if (!first_field) s += ", ";
      first_field = false;
      s += json_line(Json(n)) + ": " + json_line(fields[n]);
    }
    s += "}}";
  }
  s += "]}";
  return s;
}

}  // namespace app::scenario
